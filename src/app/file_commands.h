#pragma once
// The commands that read and write files: opening an object and taking it over, "cur object"
// rebuilding, saving, "save obj." and the texture.
#include <string>

#include "app/app.h"

namespace ostrevan {

// The title of the object chooser.
inline constexpr char kOpenObjectTitle[] = "Open a 3D object";

// The notice shown when memory for a new object is refused and the current one stays.
inline constexpr char kMeshMemoryNotice[] = "not enough memory: the object is unchanged";

// O, a drop, a script's `drop` line, a chooser's answer: starts opening the file at path beside
// the loop (startObjectOpen); the next chooser starts in its folder. False when it could not
// start.
bool openObjectFrom(App& app, const std::string& path, bool startup = false);

// Takes over a freshly opened object (its image and the mesh built from it, which is moved out):
// it becomes the "file" object, "cur object" shows "file" and "bezier sr." shows "main", the
// object is prepared, the view starts anew (startView, the "cust" rotation at 0) and a notice
// names the path; the change can be undone. A start-up open only takes the object over,
// prepares it and starts the view (a notice names what the importer skipped, if anything).
void installOpenedObject(App& app, const std::string& path, ObjectImage&& image, Mesh& mesh, bool startup);

// A file that could not be opened: the notice "could not open NAME: REASON" and, on standard
// error, "Not an 3d object file or read error." with a line naming the file and the reason.
void reportOpenFailure(App& app, const std::string& path, const std::string& reason);

// The words for a refused write of path: reason, then "; the old file is kept" when a file is
// there (a refused write never touches it).
std::string refusedWriteText(const std::string& path, const std::string& reason);

// A file dropped onto the window: an image or a raw texture becomes the texture, anything else
// opens as the object.
void dropFile(App& app, const std::string& path);

// Saves the object as path, in the format its extension names, replacing a file only by a
// complete write; a notice names the path. A failure is shown with its reason.
bool saveObjectTo(App& app, const std::string& path);

// The look of the object just built: the file's own (lookOfImage) when fromFile, shown when it
// brings colours of its own (lookHasOwnColours); none otherwise, with the shading model shown.
void takeObjectLook(App& app, bool fromFile);

// "cur object": builds the object of the button's current state and prepares it. When memory is
// refused the current object stays and kMeshMemoryNotice is shown.
void buildCurrentObject(App& app);

// Y: turns the object to the next up axis (its drags and edits kept), as an undoable change; the
// "file" object is rebuilt with it from then on. A notice names the axis.
void stepUpAxis(App& app);

// "save obj.": writes "object.asc" then "object.3ds" atomically; each failure is shown.
void saveObjectFiles(App& app);

// X's chooser, a drop, --texture: starts loading an image (resampled to 512 x 512) or a raw
// 512 x 512 file as the texture beside the loop (startTextureLoad). False when it could not start.
bool loadTextureFrom(App& app, const std::string& path, bool startup = false);

// Takes over a loaded texture; a notice names its file.
void installLoadedTexture(App& app, const std::string& path, const TextureMap& texture);

// A texture that could not be loaded: the notice "could not load the texture NAME: REASON" and,
// on standard error, "Not an RAW 512X512 file or read error." with a line naming the file and
// the reason. The texture stays.
void reportTextureFailure(App& app, const std::string& path, const std::string& reason);

}  // namespace ostrevan
