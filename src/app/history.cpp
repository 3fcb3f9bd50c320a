/*
 * Keeps two stacks of whole-object copies and moves the present object between them. A change
 * takes its snapshot first and hands it to commitIfChanged afterwards, which puts it on the undo
 * stack if the mesh differs. Undo and redo share step, which copies the present object, restores
 * the newest entry of one stack and pushes the copy onto the other. History::bytes is a running
 * sum over both stacks, so whatever adds or removes an entry must adjust it by that entry's
 * bytes().
 */
#include "app/history.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/application.h"
#include "app/status.h"
#include "app/window_procedure.h"
#include "scene/preparation.h"

namespace ostrevan {

namespace {

template <typename T>
std::vector<T> copyOf(const T* data, std::size_t count) {
    // Null data gives an empty vector whatever the count, so a missing array is recorded as empty.
    return data ? std::vector<T>(data, data + count) : std::vector<T>();
}

// Compares bytes, so values that are equal but stored differently count as a change. The test for
// a zero count keeps null pointers away from memcmp.
template <typename T>
bool same(const std::vector<T>& kept, const T* data, std::size_t count) {
    return kept.size() == count && (count == 0 || std::memcmp(kept.data(), data, count * sizeof(T)) == 0);
}

// Needs at least one undo step. The loop in commitIfChanged sees to that: it calls this only with
// more than kHistorySteps entries, or with more than one when over the budget, so the newest step
// stays even if it exceeds the budget alone.
void dropOldest(History& h) {
    h.bytes -= h.undo.front().bytes();
    h.undo.pop_front();
}

// The present object as takeSnapshot records it; throws std::bad_alloc when memory is refused.
MeshSnapshot snapshotOf(const App& app, std::string what) {
    const Mesh& mesh = app.mesh;
    MeshSnapshot s;
    s.what = std::move(what);
    s.vertices = copyOf(mesh.vertices.data(), mesh.vertexCount);
    s.vertexNormals = copyOf(mesh.vertexNormals.data(), mesh.vertexCount);
    s.textureCoords = copyOf(mesh.textureCoords.data(), mesh.vertexCount);
    s.faceNormals = copyOf(mesh.faceNormals.data(), mesh.triangleCount);
    s.triangles = copyOf(mesh.triangles.data(), mesh.triangleCount);
    s.placement = mesh.placement;
    s.look = app.look;
    s.fileLook = app.fileLook;
    s.objectName = app.status.objectName;
    s.objectFile = app.objectFile;
    // Kept so that restore can tell whether the saved texture coordinates still fit the mapping in
    // use by then.
    s.textureMapping = textureMapping(app);
    s.curObject = buttonState(app.panel, ButtonId::CurrentObject);
    s.bezier = buttonState(app.panel, ButtonId::BezierSurface);
    s.patchModel = app.patches.current;
    s.profile = app.profile;
    s.segmentVertexCount = app.sweep.segmentVertexCount;
    // The image stays empty here; step moves one in when the entry being restored carries one.
    return s;
}

// Makes `snapshot` the present object. False, with nothing changed, when memory is refused.
bool restore(App& app, const MeshSnapshot& snapshot) {
    Mesh& mesh = app.mesh;
    // Copying the look can run out of memory, so it is done before the mesh is touched and moved
    // into place later.
    MeshLook look;
    try {
        look = snapshot.look;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // allocateMeshArrays is given only the mesh, so the new counts must be in it before the call;
    // the old ones are kept to put back if it fails.
    const auto oldVertices = mesh.vertexCount;
    const auto oldTriangles = mesh.triangleCount;
    mesh.vertexCount = static_cast<decltype(mesh.vertexCount)>(snapshot.vertices.size());
    mesh.triangleCount = static_cast<decltype(mesh.triangleCount)>(snapshot.triangles.size());
    if (!allocateMeshArrays(mesh, false)) {
        mesh.vertexCount = oldVertices;
        mesh.triangleCount = oldTriangles;
        return false;
    }
    std::ranges::copy(snapshot.vertices, mesh.vertices.data());
    std::ranges::copy(snapshot.faceNormals, mesh.faceNormals.data());
    std::ranges::copy(snapshot.vertexNormals, mesh.vertexNormals.data());
    std::ranges::copy(snapshot.triangles, mesh.triangles.data());
    std::ranges::copy(snapshot.textureCoords, mesh.textureCoords.data());
    mesh.placement = snapshot.placement;
    // An open's step brings its own image back; otherwise the kept image follows the up axis.
    if (!snapshot.image && snapshot.placement.source != kBuiltInObject) app.image.up = snapshot.placement.up;
    // The mapping may have changed since: the coordinates then follow the present one.
    if (snapshot.textureMapping != textureMapping(app)) computeTextureCoords(mesh, textureMapping(app));
    app.look = std::move(look);
    app.fileLook = snapshot.fileLook;
    app.status.objectName = snapshot.objectName;
    app.objectFile = snapshot.objectFile;
    panelButton(app.panel, ButtonId::CurrentObject).state = static_cast<std::uint8_t>(snapshot.curObject);
    panelButton(app.panel, ButtonId::BezierSurface).state = static_cast<std::uint8_t>(snapshot.bezier);
    app.patches.current = snapshot.patchModel;
    // Only these three profile fields are put back; anything else in the editor keeps its present
    // value.
    ProfileEditor& profile = app.profile;
    profile.curve = snapshot.profile.curve;
    profile.currentSegment = snapshot.profile.currentSegment;
    std::ranges::copy(snapshot.profile.orientation, profile.orientation);
    app.sweep.segmentVertexCount = snapshot.segmentVertexCount;
    // A drag begun on the replaced object must not go on in the restored one.
    endEditDrag(app.editDrag);
    // The button states above were written directly, so the panel has to be drawn again to show
    // them.
    drawControlPanel(app.panel, app.drawTarget);
    copyControlPanel(app);
    return true;
}

// Moves the newest step of `from` to the present object, the present object to `to`.
void step(App& app, std::deque<MeshSnapshot>& from, std::deque<MeshSnapshot>& to, const char* done,
          const char* none) {
    History& h = app.history;
    // A snapshot waiting from a left press describes the object this step is about to replace.
    h.pending.reset();
    if (from.empty()) {
        postNotice(app, none);
        return;
    }
    // The copy takes the name of the step being undone or redone: undoing "subdivision" leaves a
    // redo step also called "subdivision".
    std::optional<MeshSnapshot> present;
    try {
        present = snapshotOf(app, from.back().what);
    } catch (const std::bad_alloc&) {
    }
    if (!present || !restore(app, from.back())) {
        // The first letter tells the two callers apart: "undone" gives "undo", "redone" gives
        // "redo".
        postNotice(app, std::string("not enough memory to ") + (done[0] == 'u' ? "undo" : "redo"));
        return;
    }
    postNotice(app, std::string(done) + ": " + from.back().what);
    // Subtracted while the entry still holds its image, because bytes() counts it; after the move
    // below the figure would be too small and the total would stay too high.
    h.bytes -= from.back().bytes();
    // The step of an open swaps the "file" object's image too, so that "cur object" on "file"
    // rebuilds the file the strip names.
    if (from.back().image) {
        present->image = std::move(app.image);
        app.image = std::move(*from.back().image);
    }
    from.pop_back();
    app.unsavedChanges = true;
    // Measured after the image has moved in, so that the later removal subtracts the same figure.
    h.bytes += present->bytes();
    to.push_back(std::move(*present));
}

}  // namespace

// The bytes a look's arrays hold.
std::size_t lookBytes(const MeshLook& look) {
    std::size_t bytes = look.materials.size() * sizeof(Material) + look.triangleMaterials.size() * 4 +
                        look.vertexColours.size() * 4 + look.vertexUVs.size() * sizeof(TextureCoord2);
    // The images are shared with the present look, not copied.
    return bytes + look.images.size() * sizeof(look.images[0]);
}

// Counts elements in use, not reserved capacity. An entry must not change size while it is on a
// stack, or the running total drifts.
std::size_t MeshSnapshot::bytes() const {
    return sizeof(MeshSnapshot) + lookBytes(look) + (vertices.size() + faceNormals.size() + vertexNormals.size()) * sizeof(Vec3) +
           triangles.size() * sizeof(Triangle) + textureCoords.size() * sizeof(TexCoord) + what.size() +
           objectName.size() + objectFile.size() +
           (image ? image->bytes.size() + image->imported.vertices.size() * sizeof(Vec3) +
                        image->imported.triangles.size() * sizeof(Triangle)
                  : 0);
}

std::optional<MeshSnapshot> takeSnapshot(App& app, std::string what) {
    try {
        return snapshotOf(app, std::move(what));
    } catch (const std::bad_alloc&) {
        History& h = app.history;
        // The undo steps can stay: each is a whole copy and does not depend on the change that
        // goes unrecorded.
        for (const MeshSnapshot& s : h.redo) h.bytes -= s.bytes();
        h.redo.clear();
        postNotice(app, kUndoMemoryNotice);
        return std::nullopt;
    }
}

void commitIfChanged(App& app, MeshSnapshot&& before) {
    const Mesh& mesh = app.mesh;
    // Returning before the redo steps are cleared lets a change that did nothing leave them
    // usable.
    if (same(before.vertices, mesh.vertices.data(), mesh.vertexCount) &&
        same(before.triangles, mesh.triangles.data(), mesh.triangleCount))
        return;
    History& h = app.history;
    for (const MeshSnapshot& s : h.redo) h.bytes -= s.bytes();
    h.redo.clear();
    // Measured before the move on the next line empties the arrays.
    h.bytes += before.bytes();
    h.undo.push_back(std::move(before));
    app.unsavedChanges = true;
    while (h.undo.size() > kHistorySteps || (h.bytes > h.byteBudget && h.undo.size() > 1)) dropOldest(h);
}

void undoMeshChange(App& app) { step(app, app.history.undo, app.history.redo, "undone", "nothing to undo"); }

void redoMeshChange(App& app) { step(app, app.history.redo, app.history.undo, "redone", "nothing to redo"); }

}  // namespace ostrevan
