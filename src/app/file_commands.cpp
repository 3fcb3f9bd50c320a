/*
 * Carries out the commands that open, save, rebuild and turn the object or load a texture, and
 * brings the rest of the application into line with the result. Opening and loading are in two
 * halves: one remembers the folder and starts the work, and an install or report function takes
 * the outcome. Commands that change the mesh under undo take a snapshot first and commit it last.
 * The state shared by all is App: its image, mesh, look, panel, status and the mark for unsaved
 * changes.
 */
#include "app/file_commands.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "app/application.h"
#include "app/background.h"
#include "app/camera.h"
#include "app/history.h"
#include "app/window_procedure.h"
#include "app/status.h"
#include "modelling/solids.h"
#include "modelling/patch_model.h"
#include "modelling/sweep_commands.h"
#include "render/perspective.h"
#include "scene/object_file.h"
#include "scene/placement.h"
#include "shading/textures.h"

namespace ostrevan {

namespace {

// The strip's name for the object of a "cur object" state: the file's name for "file".
std::string objectNameFor(const App& app, int curObjectState) {
    static const char* const names[] = {"", "heart", "tetrahedron", "revolution solid", "pipe",
                                        "revolution pipe"};
    // States outside the table's range fall back to the file's name, which keeps the index below
    // within the array. The order of the names must match the numbers of the object states.
    if (curObjectState <= kObjectFile || curObjectState > kObjectRevolutionPipe) return fileNameOf(app.objectFile);
    return names[curObjectState];
}

// The folder of a path, where the next chooser starts: absolute, so that a bare file name gives
// the current folder (a chooser told no folder starts wherever it likes).
std::string folderOf(const std::string& path) {
    // With the error code, a failing lookup does not throw; the folder is then taken from the path
    // as it was given.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return (error ? std::filesystem::path(path) : absolute).parent_path().string();
}

// Runs `save` while the screenVertices hold the last frame's positions as the orthographic view
// shows them: a file saved from the perspective view holds the object, not its foreshortened
// picture. The perspective positions come back afterwards.
template <class Save>
auto withOrthographicPositions(App& app, Save save) {
    Mesh& mesh = app.mesh;
    // Without perspective the positions are already the orthographic ones, so nothing is copied.
    if (app.rotation.perspective <= 0) return save();
    // The full copy serves twice: as the source of the conversion and to bring back the same
    // values afterwards, without the rounding that a reverse calculation would add.
    const std::vector<Vec3> shown(mesh.screenVertices.data(), mesh.screenVertices + mesh.vertexCount);
    const PerspectiveView view = perspectiveView(app.rotation.perspective, app.viewport);
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i) mesh.screenVertices[i] = orthographicPoint(shown[i], view);
    // The result is held so that the positions can be put back before returning; save must
    // therefore return a value.
    const auto result = save();
    std::ranges::copy(shown, mesh.screenVertices.data());
    return result;
}

}  // namespace

// The folder is remembered before the open starts, so the next chooser begins there even if the
// file is refused.
bool openObjectFrom(App& app, const std::string& path, bool startup) {
    app.lastFolder = folderOf(path);
    return startObjectOpen(app, path, startup);
}

// Takes over image and mesh. The snapshot must come before the first change, and the old image
// must move into it before the new one replaces it. If no snapshot could be had, the open goes on
// without an undo step.
void installOpenedObject(App& app, const std::string& path, ObjectImage&& image, Mesh& mesh, bool startup) {
    std::optional<MeshSnapshot> before;
    if (!startup) before = takeSnapshot(app, "opening " + fileNameOf(path));
    // The image before the open goes with the undo step.
    if (before) before->image = std::move(app.image);
    app.image = std::move(image);
    releaseMeshArrays(app.mesh, false);
    // The caller is left with an empty mesh, so the arrays have a single owner.
    app.mesh = std::exchange(mesh, Mesh{});
    app.objectFile = path;
    app.status.objectName = fileNameOf(path);
    refreshCurrentObject(app);
    // The look is read from app.image and the start view from the new mesh, so both have to follow
    // the replacement above.
    takeObjectLook(app, true);
    startView(app.rotation, app.mesh, app.viewport, app.pool.get());
    // At start-up there is no undo step, and the panel and the mark for unsaved changes are left
    // alone.
    if (startup) {
        if (!app.image.imported.notice.empty()) postNotice(app, "opened with " + app.image.imported.notice);
        return;
    }
    clearCustomRotation(app);
    panelButton(app.panel, ButtonId::CurrentObject).state = kObjectFile;
    panelButton(app.panel, ButtonId::BezierSurface).state = kBezierMain;
    drawControlPanel(app.panel, app.drawTarget);
    copyControlPanel(app);
    const std::string& skipped = app.image.imported.notice;
    postNotice(app, "opened " + path + (skipped.empty() ? "" : " (" + skipped + ")"));
    if (before) commitIfChanged(app, std::move(*before));
    // Follows the commit so that the mark ends cleared: the object is the same as its file.
    app.unsavedChanges = false;
    endPressOnChangedObject(app);
}

void reportOpenFailure(App& app, const std::string& path, const std::string& reason) {
    reportFailure(app, "could not open " + fileNameOf(path) + ": " + reason, objectErrorMessage(path, reason));
}

// Meant for use after a failed write: a file found at the path is taken to be the earlier one. If
// the lookup itself fails, exists returns false and the remark is left out.
std::string refusedWriteText(const std::string& path, const std::string& reason) {
    std::error_code error;
    return reason + (std::filesystem::exists(path, error) ? "; the old file is kept" : "");
}

// Whatever is not recognised as a texture goes to the object opener, which then reports unknown
// kinds.
void dropFile(App& app, const std::string& path) {
    if (isTextureFile(path))
        loadTextureFrom(app, path);
    else
        openObjectFrom(app, path);
}

// The lambda fills reason by reference. A failed save leaves the mark for unsaved changes as it
// was.
bool saveObjectTo(App& app, const std::string& path) {
    app.lastFolder = folderOf(path);
    std::string reason;
    if (!withOrthographicPositions(app, [&] { return saveObjectAs(app.mesh, app.look, path, reason); })) {
        reportFailure(app, "could not save " + path + ": " + refusedWriteText(path, reason));
        return false;
    }
    postNotice(app, "saved " + path);
    app.unsavedChanges = false;
    return true;
}

// For a file, app.image must already hold the object. fileLook becomes true only if that look
// brings its own colours; a built-in object gets the default look.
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
            case kObjectFile: built = buildMeshFromImage(app.image, app.mesh, nullptr, app.pool.get()); break;
            case kObjectHeart: built = loadHeartSolid(app.mesh); break;
            case kObjectTetrahedron: built = loadTetraSolid(app.mesh); break;
        }
        if (built) refreshCurrentObject(app);
    }
    // A built-in object must not keep the placement of the file shown before it. State 0 is the
    // file, whose mesh keeps the placement it was built with.
    if (built && state != 0) app.mesh.placement = MeshPlacement{};
    if (built) {
        app.status.objectName = objectNameFor(app, state);
        takeObjectLook(app, state == 0);
    } else
        postNotice(app, kMeshMemoryNotice);
}

void stepUpAxis(App& app) {
    std::optional<MeshSnapshot> before = takeSnapshot(app, "up axis");
    const int up = nextUpAxis(app.mesh.placement.up);
    turnMesh(app.mesh, up);
    // Keeps the image in step with the turned mesh, because buildCurrentObject builds the file's
    // object from the image again. Under a built-in object the image belongs to a file opened
    // earlier and is left alone.
    if (app.mesh.placement.source != kBuiltInObject) app.image.up = up;
    refreshCurrentObject(app);
    postNotice(app, std::string("up axis ") + upAxisName(up));
    if (before) commitIfChanged(app, std::move(*before));
    endPressOnChangedObject(app);
}

// The two files are written under fixed names in the current folder and can fail separately. Only
// when both are written is the object counted as saved.
void saveObjectFiles(App& app) {
    const SaveResult result = withOrthographicPositions(app, [&] { return saveObjectFiles(app.mesh); });
    std::error_code error;
    const std::string folder = std::filesystem::current_path(error).string();
    if (result.ascWritten && result.threeDsWritten) {
        postNotice(app, std::string("wrote ") + kAscFileName + " and " + k3dsFileName + " in " + folder);
        app.unsavedChanges = false;
        return;
    }
    // Each part ends in "; " so that the folder can follow any mix of results, as in "wrote A;
    // could not write B: reason; in FOLDER".
    std::string text = result.ascWritten ? std::string("wrote ") + kAscFileName + "; " : "";
    if (!result.ascWritten)
        text += std::string("could not write ") + kAscFileName + ": " + refusedWriteText(kAscFileName, result.ascReason) + "; ";
    if (result.threeDsWritten) text += std::string("wrote ") + k3dsFileName + "; ";
    else
        text += std::string("could not write ") + k3dsFileName + ": " +
                refusedWriteText(k3dsFileName, result.threeDsReason) + "; ";
    reportFailure(app, text + "in " + folder);
}

bool loadTextureFrom(App& app, const std::string& path, bool startup) {
    app.lastFolder = folderOf(path);
    return startTextureLoad(app, path, startup);
}

// Replaces the texture without an undo step and without marking the object as changed.
void installLoadedTexture(App& app, const std::string& path, const TextureMap& texture) {
    app.shading.textureMap = texture;
    postNotice(app, "texture loaded from " + path);
}

// The first text is one line with the bare file name; the second puts the full path and the reason
// on a line below the general message.
void reportTextureFailure(App& app, const std::string& path, const std::string& reason) {
    reportFailure(app, "could not load the texture " + fileNameOf(path) + ": " + reason,
                  std::string(kRawTextureError) + "\n" + path + ": " + reason);
}

}  // namespace ostrevan
