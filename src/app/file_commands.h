#pragma once
// The commands that read and write files through dialogs and message boxes: the start-up
// object, "cur object" rebuilding, "save obj." and the raw texture.
#include <string>

#include "app/app.h"

namespace ostrevan {

enum class ObjectOpenResult { Loaded, Cancelled, Failed };

// The notice shown when memory for a new object is refused and the current one stays.
inline constexpr char kMeshMemoryNotice[] = "not enough memory: the object is unchanged";

// Start-up: asks for the object file, reads it into the ObjectImage and builds the Mesh from it.
// On a bad file the message "Not an 3d object file or read error." is shown with a second line
// naming the file and the reason, and the result is Failed.
ObjectOpenResult openObjectFile(App& app);

// O: asks for an object file (the chooser starts in the folder of the last file) and opens it
// with openObjectFrom.
void openObjectCommand(App& app);

// Opens the file at path as the "file" object: "cur object" shows "file" and "bezier sr." shows
// "main", the object is prepared, the view starts anew (startView, the "cust" rotation at 0) and
// a notice names the path; the change can be undone. A bad
// file is shown (the message of openObjectFile, and a notice) and the current object stays.
bool openObjectFrom(App& app, const std::string& path);

// The words for a refused write of path: reason, then "; the old file is kept" when a file is
// there (a refused write never touches it).
std::string refusedWriteText(const std::string& path, const std::string& reason);

// A file dropped onto the window: an image or a raw texture becomes the texture, anything else
// opens as the object.
void dropFile(App& app, const std::string& path);

// S: asks for a file name (a save chooser that asks before replacing a file) and saves with
// saveObjectTo.
void saveObjectAsCommand(App& app);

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

// X: asks for a texture file and loads it with loadTextureFrom.
void loadTexture(App& app);

// Loads an image (resampled to 512 x 512) or a raw 512 x 512 file as the texture; a notice names
// it. A bad file is shown ("Not an RAW 512X512 file or read error." and a line naming the file
// and the reason) and changes nothing.
bool loadTextureFrom(App& app, const std::string& path);

}  // namespace ostrevan
