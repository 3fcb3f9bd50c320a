#include "app/file_commands.h"

#include <filesystem>

#include "app/application.h"
#include "app/status.h"
#include "modelling/solids.h"
#include "modelling/sweep_commands.h"
#include "scene/object_file.h"
#include "shading/textures.h"

namespace ostrevan {

namespace {

// The strip's name for the object of a "cur object" state: the file's name for "file".
std::string objectNameFor(const App& app, int curObjectState) {
    static const char* const names[] = {"", "heart", "tetrahedron", "revolution solid", "pipe",
                                        "revolution pipe"};
    if (curObjectState <= 0 || curObjectState > 5) return fileNameOf(app.objectFile);
    return names[curObjectState];
}

}  // namespace

ObjectOpenResult openObjectFile(App& app) {
    const std::optional<std::string> path = openFileDialog(app.dialogs, "", objectFileFilters());
    if (!path) return ObjectOpenResult::Cancelled;
    std::string reason;
    if (!openObject(*path, app.image, app.mesh, reason)) {
        messageBox(app.dialogs, objectErrorMessage(*path, reason), true);
        return ObjectOpenResult::Failed;
    }
    app.objectFile = *path;
    app.status.objectName = fileNameOf(*path);
    return ObjectOpenResult::Loaded;
}

void buildCurrentObject(App& app) {
    const int state = buttonState(app.panel, ButtonId::CurrentObject);
    const SweptObject swept = sweptObjectOf(state);
    bool built = false;
    if (swept != SweptObject::none) {
        built = chooseSweptObject(swept, app.profile, app.profilePanel, app.sweep, app.mesh, textureMapping(app));
    } else {
        // The image was accepted once, so rebuilding it only fails when memory is refused; the
        // previous mesh is then kept, as after every refused allocation.
        switch (state) {
            case 0: built = buildMeshFromImage(app.image, app.mesh); break;
            case 1: built = loadHeartSolid(app.mesh); break;
            case 2: built = loadTetraSolid(app.mesh); break;
        }
        if (built) refreshCurrentObject(app);
    }
    if (built)
        app.status.objectName = objectNameFor(app, state);
    else
        postNotice(app, kMeshMemoryNotice);
}

void saveObjectFiles(App& app) {
    const SaveResult result = saveObjectFiles(app.mesh);
    if (!result.ascWritten) messageBox(app.dialogs, kAscWriteError, true);
    if (!result.threeDsWritten) messageBox(app.dialogs, k3dsWriteError, true);
    std::error_code error;
    const std::string folder = std::filesystem::current_path(error).string();
    std::string notice;
    if (result.ascWritten && result.threeDsWritten)
        notice = std::string("wrote ") + kAscFileName + " and " + k3dsFileName;
    else if (result.ascWritten || result.threeDsWritten)
        notice = std::string("wrote ") + (result.ascWritten ? kAscFileName : k3dsFileName) + ", could not write " +
                 (result.ascWritten ? k3dsFileName : kAscFileName);
    else
        notice = std::string("could not write ") + kAscFileName + " or " + k3dsFileName;
    postNotice(app, notice + " in " + folder);
}

void loadRawTexture(App& app) {
    const std::optional<std::string> path = openFileDialog(app.dialogs, "", kRawTextureFilters);
    if (!path) return;
    if (!loadRawTextureFile(*path, app.shading.textureMap)) {
        messageBox(app.dialogs, kRawTextureError, false);
        postNotice(app, "could not load the texture " + *path);
    } else {
        postNotice(app, "texture loaded from " + *path);
    }
}

}  // namespace ostrevan
