#pragma once
// Undo and redo of mesh changes: whole snapshots of the object (its arrays and what names and
// rebuilds it), kept within a step count and a memory budget.
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "modelling/profile.h"
#include "scene/mesh.h"
#include "scene/mesh_look.h"

namespace ostrevan {

struct App;

inline constexpr std::size_t kHistorySteps = 100;                 // undo steps kept at most
inline constexpr std::size_t kHistoryBytes = std::size_t{384} << 20;  // undo and redo together

// The object as it was: the mesh arrays that outlive a frame, and the settings and editor state
// that say which object it is and rebuild it.
struct MeshSnapshot {
    std::string what;  // the change that followed, for the notice ("subdivision", ...)
    std::vector<Vec3> vertices, faceNormals, vertexNormals;
    std::vector<Triangle> triangles;
    std::vector<TexCoord> textureCoords;
    MeshPlacement placement;
    MeshLook look;          // the object's look and whether it showed
    bool fileLook = false;
    std::string objectName;
    std::string objectFile;  // the file named in the title
    // An open replaced the "file" object's image: the image before it, which undo brings back
    // (and the opened one, which redo brings back). Other changes leave the image alone.
    std::optional<ObjectImage> image;
    int curObject = 0, bezier = 0, patchModel = -1;
    int textureMapping = 0;  // the "tex. mapp." state the texture coordinates were made for
    ProfileEditor profile;
    std::uint32_t segmentVertexCount = 0;

    std::size_t bytes() const;
};

struct History {
    std::deque<MeshSnapshot> undo, redo;   // oldest first
    std::size_t bytes = 0;                 // held by both
    std::size_t byteBudget = kHistoryBytes;  // the most both may hold
    std::optional<MeshSnapshot> pending;   // taken at a left press that may start a change
};

// The notice when the memory for an undo step is refused.
inline constexpr char kUndoMemoryNotice[] = "not enough memory to keep an undo step";

// The present object, to be recorded once the change named `what` has been made. When the
// memory for the copy is refused: nullopt, the redo steps are dropped (the change that follows
// goes unrecorded) and kUndoMemoryNotice is posted; the change itself goes ahead.
std::optional<MeshSnapshot> takeSnapshot(App& app, std::string what);

// Records `before` as an undo step when the mesh now differs from it (counts, positions or
// triangles); the redo steps are then dropped, and the oldest undo steps go while more than
// kHistorySteps or byteBudget bytes are held. An unchanged mesh records nothing.
void commitIfChanged(App& app, MeshSnapshot&& before);

// Ctrl+Z: the present object goes to the redo steps and the newest undo step comes back; a
// notice names it ("undone: subdivision", or "nothing to undo"). A refused allocation keeps
// both the object and the steps as they were and says so.
void undoMeshChange(App& app);

// Ctrl+Y, Ctrl+Shift+Z: the reverse of undoMeshChange ("redone: ...", "nothing to redo").
void redoMeshChange(App& app);

}  // namespace ostrevan
