#include "app/file_commands.h"

#include "app/application.h"
#include "modelling/solids.h"
#include "modelling/sweep_commands.h"
#include "scene/object_file.h"
#include "shading/textures.h"

namespace ostrevan {

namespace {

// Rebuilds the Mesh from the kept ObjectImage. The image was accepted once, so this only fails
// when memory is refused; the previous mesh is then kept.
void rebuildFromImage(App& app) {
    if (buildMeshFromImage(app.image, app.mesh)) refreshCurrentObject(app);
}

}  // namespace

ObjectOpenResult openObjectFile(App& app) {
    const std::optional<std::string> path = openFileDialog(app.dialogs, "", objectFileFilters());
    if (!path) return ObjectOpenResult::Cancelled;
    if (!loadObjectImage(*path, app.image) || !buildMeshFromImage(app.image, app.mesh)) {
        messageBox(app.dialogs, kObjectReadError, true);
        return ObjectOpenResult::Failed;
    }
    return ObjectOpenResult::Loaded;
}

void buildCurrentObject(App& app) {
    const int state = buttonState(app.panel, ButtonId::CurrentObject);
    const SweptObject swept = sweptObjectOf(state);
    if (swept != SweptObject::none) {
        chooseSweptObject(swept, app.profile, app.profilePanel, app.sweep, app.mesh, textureMapping(app));
        return;
    }
    switch (state) {
        case 0: rebuildFromImage(app); break;
        case 1:
            if (loadHeartSolid(app.mesh)) refreshCurrentObject(app);
            break;
        case 2:
            if (loadTetraSolid(app.mesh)) refreshCurrentObject(app);
            break;
    }
}

void saveObjectFiles(App& app) {
    const SaveResult result = saveObjectFiles(app.mesh);
    if (!result.ascWritten) messageBox(app.dialogs, kAscWriteError, true);
    if (!result.threeDsWritten) messageBox(app.dialogs, k3dsWriteError, true);
}

void loadRawTexture(App& app) {
    const std::optional<std::string> path = openFileDialog(app.dialogs, "", kRawTextureFilters);
    if (!path) return;
    if (!loadRawTextureFile(*path, app.shading.textureMap))
        messageBox(app.dialogs, kRawTextureError, false);
}

}  // namespace ostrevan
