#include "app/file_commands.h"

#include <filesystem>

#include "app/application.h"
#include "app/history.h"
#include "app/window_procedure.h"
#include "app/status.h"
#include "modelling/solids.h"
#include "modelling/patch_model.h"
#include "modelling/sweep_commands.h"
#include "scene/object_file.h"
#include "shading/textures.h"

namespace ostrevan {

namespace {

// The strip's name for the object of a "cur object" state: the file's name for "file".
std::string objectNameFor(const App& app, int curObjectState) {
    static const char* const names[] = {"", "heart", "tetrahedron", "revolution solid", "pipe",
                                        "revolution pipe"};
    if (curObjectState <= kObjectFile || curObjectState > kObjectRevolutionPipe) return fileNameOf(app.objectFile);
    return names[curObjectState];
}

constexpr char kOpenObjectTitle[] = "Open a 3D object";

// The folder of a path, where the next chooser starts: absolute, so that a bare file name gives
// the current folder (a chooser told no folder starts wherever it likes).
std::string folderOf(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return (error ? std::filesystem::path(path) : absolute).parent_path().string();
}

}  // namespace

ObjectOpenResult openObjectFile(App& app) {
    const std::optional<std::string> path =
        openFileDialog(app.dialogs, kOpenObjectTitle, objectFileFilters(), app.lastFolder);
    if (!path) return ObjectOpenResult::Cancelled;
    app.lastFolder = folderOf(*path);
    std::string reason;
    if (!openObject(*path, app.image, app.mesh, reason)) {
        messageBox(app.dialogs, objectErrorMessage(*path, reason), true);
        return ObjectOpenResult::Failed;
    }
    app.objectFile = *path;
    app.status.objectName = fileNameOf(*path);
    takeObjectLook(app, true);
    if (!app.image.imported.lookNotice.empty()) postNotice(app, app.image.imported.lookNotice);
    return ObjectOpenResult::Loaded;
}

void openObjectCommand(App& app) {
    const std::optional<std::string> path =
        openFileDialog(app.dialogs, kOpenObjectTitle, objectFileFilters(), app.lastFolder);
    if (path) openObjectFrom(app, *path);
}

bool openObjectFrom(App& app, const std::string& path) {
    app.lastFolder = folderOf(path);
    std::optional<MeshSnapshot> before = takeSnapshot(app, "opening " + fileNameOf(path));
    std::string reason;
    ObjectImage opened;
    if (!openObject(path, opened, app.mesh, reason)) {
        messageBox(app.dialogs, objectErrorMessage(path, reason), true);
        postNotice(app, "could not open " + fileNameOf(path) + ": " + reason);
        return false;
    }
    // The image before the open goes with the undo step.
    if (before) before->image = std::move(app.image);
    app.image = std::move(opened);
    app.objectFile = path;
    panelButton(app.panel, ButtonId::CurrentObject).state = kObjectFile;
    panelButton(app.panel, ButtonId::BezierSurface).state = kBezierMain;
    drawControlPanel(app.panel, app.drawTarget);
    copyControlPanel(app);
    refreshCurrentObject(app);
    takeObjectLook(app, true);
    app.status.objectName = fileNameOf(path);
    const std::string& lookNotice = app.image.imported.lookNotice;
    postNotice(app, "opened " + path + (lookNotice.empty() ? "" : "; " + lookNotice));
    if (before) commitIfChanged(app, std::move(*before));
    endPressOnChangedObject(app);
    return true;
}

void dropFile(App& app, const std::string& path) {
    if (isTextureFile(path))
        loadTextureFrom(app, path);
    else
        openObjectFrom(app, path);
}

void saveObjectAsCommand(App& app) {
    const std::optional<std::string> path =
        saveFileDialog(app.dialogs, "Save the object as", saveFileFilters(), app.lastFolder);
    if (path) saveObjectTo(app, *path);
}

bool saveObjectTo(App& app, const std::string& path) {
    app.lastFolder = folderOf(path);
    std::string reason;
    if (!saveObjectAs(app.mesh, app.look, path, reason)) {
        messageBox(app.dialogs, "Could not save " + path + ": " + reason, true);
        postNotice(app, "could not save " + fileNameOf(path) + ": " + reason);
        return false;
    }
    postNotice(app, "saved " + path);
    return true;
}

void takeObjectLook(App& app, bool fromFile) {
    app.look = fromFile ? lookOfImage(app.image) : MeshLook{};
    app.fileLook = fromFile && lookHasOwnColours(app.look);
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
            case kObjectFile: built = buildMeshFromImage(app.image, app.mesh); break;
            case kObjectHeart: built = loadHeartSolid(app.mesh); break;
            case kObjectTetrahedron: built = loadTetraSolid(app.mesh); break;
        }
        if (built) refreshCurrentObject(app);
    }
    if (built) {
        app.status.objectName = objectNameFor(app, state);
        takeObjectLook(app, state == 0);
    } else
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

void loadTexture(App& app) {
    const std::optional<std::string> path =
        openFileDialog(app.dialogs, "Open a texture", kTextureFilters, app.lastFolder);
    if (path) loadTextureFrom(app, *path);
}

bool loadTextureFrom(App& app, const std::string& path) {
    app.lastFolder = folderOf(path);
    std::string reason;
    if (!loadTextureFile(path, app.shading.textureMap, reason)) {
        messageBox(app.dialogs, std::string(kRawTextureError) + "\n" + path + ": " + reason, false);
        postNotice(app, "could not load the texture " + fileNameOf(path) + ": " + reason);
        return false;
    }
    postNotice(app, "texture loaded from " + path);
    return true;
}

}  // namespace ostrevan
