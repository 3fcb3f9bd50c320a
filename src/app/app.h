#pragma once
// The one App record: every other record of the running program lives inside it. main creates
// it on the heap (it holds several megabytes of maps and bitmaps).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/background.h"
#include "app/command_line.h"
#include "app/history.h"
#include "app/panel.h"
#include "app/script.h"
#include "app/status.h"
#include "modelling/displacement.h"
#include "modelling/editing.h"
#include "modelling/patch_model.h"
#include "modelling/pick_buffer.h"
#include "modelling/texture_area.h"
#include "modelling/profile.h"
#include "modelling/sweeps.h"
#include "platform/dialogs.h"
#include "platform/pages.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "raster/draw_target.h"
#include "render/frame.h"
#include "render/shadow.h"
#include "render/viewport.h"
#include "scene/mesh.h"
#include "scene/mesh_look.h"
#include "scene/object_file.h"
#include "shading/random.h"
#include "shading/resources.h"

namespace ostrevan {

// The per-pixel buffers, VW x VH each, allocated once at start-up from page memory.
struct PixelBuffers {
    PageArray<std::uint32_t> frame;
    PageArray<std::int32_t> depth;     // 24.8 integers or floats, by shading model
    PageArray<std::uint8_t> pick;      // 6 bytes per pixel
    PageArray<std::uint8_t> shadowMask;
    std::size_t pixelCount = 0;
};

// Scripted input and where it has got to.
struct ScriptState {
    std::vector<ScriptLine> lines;
    std::size_t next = 0;
    int framesLeft = 0;
    bool active = false;
    bool finished = false;      // the end (or quit) has closed the window
    bool lastPeekEmpty = true;  // the queue was empty at the loop's last look
};

// The key overlay while H has it open: the box drawn for the present viewport.
struct HelpOverlay {
    bool shown = false;
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
};

// Mouse and command state of the window procedure (main thread only).
struct InputState {
    std::int16_t rotationAnchorX = 0, rotationAnchorY = 0;  // anchor x 0: no rotation drag
    std::uint16_t customRotation[2] = {0, 0};               // horizontal, vertical
    std::uint16_t customBase[2] = {0, 0};  // customRotation when the present drag began
    bool middleDrag = false;               // the middle button orbits the view
    bool middlePans = false;               // Shift was held at the press: the drag pans instead
    int middleLastX = 0, middleLastY = 0;
    int textureAreaDrag = kNoCornerDrag;  // a CornerDrag
    bool rightDrag = false;
    std::int16_t rightLastX = 0, rightLastY = 0;
    std::int32_t displacementDivisor = kInitialDisplacementDivisor;
    std::uint32_t skipColour = 0x00ffffff;
    bool nameStripBlack = false;  // "dr. model" has painted the name strip black
};

struct App {
    Options options;
    Viewport viewport{};
    PixelBuffers buffers;
    std::unique_ptr<Window> window;
    std::unique_ptr<WorkerPool> pool;  // started once; every frame's workers
    BandWork bands;                    // the banded raster path's records, kept between frames
    ShadowWork shadowWork;             // model 0's shadow points and rows, kept between frames
    DialogAnswers dialogs;
    Mesh mesh;
    MeshLook look;          // the current object's look, beside the mesh
    bool fileLook = false;  // M: the look is drawn instead of the shading model
    ObjectImage image;
    RotationState rotation;
    ShadingResources shading{};
    DrawTarget drawTarget;
    ControlPanel panel{};
    InputState input;
    PickBuffer pick{};       // over buffers.pick
    EditDrag editDrag;
    TextureArea textureArea{};
    PatchSets patches{};
    ProfileEditor profile{};
    SweepScratch sweep{};
    std::uint32_t profilePanel[kProfilePanelSize * kProfilePanelSize]{};  // top row first
    bool profilePanelShown = false;  // the last frame copied the profile panel to the window
    RandomGenerator random{};
    ShadowState shadow;
    ScriptState script;
    StatusState status;
    HelpOverlay help;
    History history;
    std::unique_ptr<BackgroundTask> task;  // the work beside the loop; null: none
    ObjectOpener objectOpener = openObject;  // what an open calls beside the loop
    std::string objectFile;  // the path of the file held in the ObjectImage
    std::string lastFolder;  // of the last file chosen, opened or saved: where choosers start
    bool unsavedChanges = false;  // the mesh changed since the object was opened or last saved
    double nextFrameAt = 0;  // monotonic seconds: when speed "idle" lets a window draw again
    bool perspectiveShown = false;  // key 5: the perspective view instead of the orthographic one
    bool panelsHidden = false;  // F10: the viewport takes the panels' room
    bool pictureChanging = true;         // the next frame may differ from the last one drawn
    std::vector<std::uint32_t> lastFrame;  // the last frame drawn with motion blur on
    std::vector<std::uint32_t> shownFrame;  // the frame as shown over a --background colour
    int exitCode = 0;     // carried by the quit message
    bool failed = false;  // something the user asked for failed: the run ends with status 1
};

}  // namespace ostrevan
