#pragma once
// The commands that read and write files through dialogs and message boxes: the start-up
// object, "cur object" rebuilding, "save obj." and the raw texture.
#include "app/app.h"

namespace ostrevan {

enum class ObjectOpenResult { Loaded, Cancelled, Failed };

// The notice shown when memory for a new object is refused and the current one stays.
inline constexpr char kMeshMemoryNotice[] = "not enough memory: the object is unchanged";

// Asks for the object file, reads it into the ObjectImage and builds the Mesh from it. On a bad
// file the message "Not an 3d object file or read error." is shown and the result is Failed.
ObjectOpenResult openObjectFile(App& app);

// "cur object": builds the object of the button's current state and prepares it. When memory is
// refused the current object stays and kMeshMemoryNotice is shown.
void buildCurrentObject(App& app);

// "save obj.": writes "object.asc" then "object.3ds" atomically; each failure is shown.
void saveObjectFiles(App& app);

// The X key: asks for a raw 512 x 512 texture; a bad file is reported and changes nothing.
void loadRawTexture(App& app);

}  // namespace ostrevan
