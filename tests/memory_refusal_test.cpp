// When memory runs out: a save fails and says so, an open is refused, a change goes ahead without
// its undo step, a frame or a resize is given up whole, and the program goes on. This test
// binary's operator new refuses every request of at least a set size while a RefusedAllocations
// scope lives; the page allocator behind the mesh arrays and the pixel buffers refuses through
// refusePagesFrom.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/history.h"
#include "app/layout.h"
#include "app/window_procedure.h"
#include "mesh_fixture.h"
#include "platform/pages.h"
#include "render/setup.h"
#include "scene/object_file.h"
#include "temp_folder.h"

namespace {

std::atomic<std::size_t> refusedFrom{SIZE_MAX};

// As the standard operator new does when malloc fails, the new handler gets its turn (the worker
// processes of the importer set one under their memory limit).
void* allocate(std::size_t size) {
    if (size >= refusedFrom.load(std::memory_order_relaxed)) throw std::bad_alloc();
    for (;;) {
        if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void* allocateOrNull(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Requests of `bytes` or more are refused until the scope ends.
struct RefusedAllocations {
    explicit RefusedAllocations(std::size_t bytes) { refusedFrom = bytes; }
    RefusedAllocations(const RefusedAllocations&) = delete;
    RefusedAllocations& operator=(const RefusedAllocations&) = delete;
    ~RefusedAllocations() { refusedFrom = SIZE_MAX; }
};

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace ostrevan {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRefusedFrom = 64 * 1024;

// An n x n grid of vertices in the plane z = 0, two triangles per cell, its screen positions set
// as a frame would set them.
std::unique_ptr<TestMesh> gridMesh(int n) {
    std::vector<Vec3> vertices;
    std::vector<Triangle> triangles;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) vertices.push_back({static_cast<float>(x), static_cast<float>(y), 0.0f});
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            const auto i = static_cast<std::uint32_t>(y * n + x), right = i + 1, down = i + n;
            triangles.push_back({{i, right, down}});
            triangles.push_back({{right, down + 1, down}});
        }
    auto test = std::make_unique<TestMesh>(vertices, triangles);
    for (std::size_t i = 0; i < vertices.size(); ++i) test->mesh.screenVertices[i] = vertices[i];
    return test;
}

// The grid as an ASC file (its text is larger than kRefusedFrom).
std::string gridAscText(int n) {
    std::string text = "Named Object: \"grid\"\nTri-mesh, Vertices: " + std::to_string(n * n) +
                       "  Faces: " + std::to_string(2 * (n - 1) * (n - 1)) + "\nVertex list:\n";
    for (int i = 0; i < n * n; ++i)
        text += "Vertex " + std::to_string(i) + ": X: " + std::to_string(i % n) + " Y: " + std::to_string(i / n) +
                " Z: 0\n";
    text += "Face list:\n";
    int face = 0;
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            const int i = y * n + x;
            text += "Face " + std::to_string(face++) + ": A:" + std::to_string(i) + " B:" + std::to_string(i + 1) +
                    " C:" + std::to_string(i + n) + " AB:1 BC:1 CA:1\n";
            text += "Face " + std::to_string(face++) + ": A:" + std::to_string(i + 1) + " B:" +
                    std::to_string(i + n + 1) + " C:" + std::to_string(i + n) + " AB:1 BC:1 CA:1\n";
        }
    return text;
}

TEST(MemoryRefusal, SavesFailAndSayWhyAndLeaveNoFile) {
    const std::unique_ptr<TestMesh> grid = gridMesh(60);
    const TempFolder folder;
    const std::vector<std::string> names{"grid.asc", "grid.3ds", "grid.obj", "grid.stl", "grid.glb"};
    std::vector<bool> saved;
    std::vector<std::string> reasons;
    SaveResult both;
    {
        const RefusedAllocations refused(kRefusedFrom);
        for (const std::string& name : names) {
            std::string reason;
            saved.push_back(saveObjectAs(grid->mesh, MeshLook{}, (folder.path / name).string(), reason));
            reasons.push_back(reason);
        }
        both = saveObjectFiles(grid->mesh, folder.path.string());
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_FALSE(saved[i]) << names[i];
        EXPECT_FALSE(reasons[i].empty()) << names[i];
        EXPECT_FALSE(fs::exists(folder.path / names[i])) << names[i];
    }
    EXPECT_EQ(reasons[0], kSaveMemoryReason);
    EXPECT_EQ(reasons[1], kSaveMemoryReason);
    EXPECT_FALSE(both.ascWritten);
    EXPECT_FALSE(both.threeDsWritten);
    EXPECT_TRUE(fs::is_empty(folder.path));

    // With the memory back the same saves succeed.
    std::string reason;
    EXPECT_TRUE(saveObjectAs(grid->mesh, MeshLook{}, (folder.path / "grid.obj").string(), reason)) << reason;
}

TEST(MemoryRefusal, AnOpenIsRefusedAndKeepsTheObject) {
    const TempFolder folder;
    const std::string path = folder.write("grid.asc", gridAscText(60));
    const std::unique_ptr<TestMesh> kept = gridMesh(3);
    ObjectImage image;
    image.kind = kObjectKindAsc;
    std::string reason;
    bool opened = false;
    {
        const RefusedAllocations refused(kRefusedFrom);
        opened = openObject(path, image, kept->mesh, reason);
    }
    EXPECT_FALSE(opened);
    EXPECT_EQ(reason, kMeshMemoryReason);
    EXPECT_EQ(kept->mesh.vertexCount, 9u);
    EXPECT_EQ(image.kind, kObjectKindAsc);
    EXPECT_TRUE(image.bytes.empty());

    EXPECT_TRUE(openObject(path, image, kept->mesh, reason)) << reason;
    EXPECT_EQ(kept->mesh.vertexCount, 3600u);
}

// A change whose undo step finds no memory still happens; the step is missing, and the redo
// steps (which followed another past) are gone.
TEST(MemoryRefusal, AChangeGoesAheadWithoutItsUndoStep) {
    const TempFolder folder;
    const std::string path = folder.write("grid.asc", gridAscText(60));
    auto app = std::make_unique<App>();
    std::string error;
    ASSERT_TRUE(parseCommandLine({"--headless", "--screen", "800x600", path}, app->options, error)) << error;
    ASSERT_EQ(startUp(*app), -1);
    const auto key = [&](std::uint16_t code, bool ctrl = false) {
        Message message{MessageKind::KeyDown, code};
        message.ctrl = ctrl;
        windowProcedure(*app, message);
    };
    key(vk::F1 + 1);  // F2: "cur object" to the heart, recorded
    const std::uint32_t heartVertices = app->mesh.vertexCount;
    key('Z', true);   // back to the grid; the heart waits as a redo step
    ASSERT_EQ(app->mesh.vertexCount, 3600u);
    ASSERT_EQ(app->history.redo.size(), 1u);
    std::string notice;
    {
        const RefusedAllocations refused(kRefusedFrom);
        key(vk::F1 + 1);  // the grid's 82 KiB of face normals cannot be copied
        notice = app->status.notice;
    }
    EXPECT_EQ(app->mesh.vertexCount, heartVertices);
    EXPECT_EQ(notice, kUndoMemoryNotice);
    EXPECT_TRUE(app->history.undo.empty());
    EXPECT_TRUE(app->history.redo.empty());
    key('Y', true);
    EXPECT_EQ(app->status.notice, "nothing to redo");
    shutDown(*app);
}

std::unique_ptr<App> startedApp(const std::string& object) {
    auto app = std::make_unique<App>();
    std::string error;
    EXPECT_TRUE(parseCommandLine({"--headless", "--screen", "800x600", object}, app->options, error)) << error;
    EXPECT_EQ(startUp(*app), -1);
    return app;
}

std::vector<std::uint32_t> framePixels(const App& app) {
    return {app.buffers.frame.data(), app.buffers.frame + app.buffers.pixelCount};
}

// A frame whose bins cannot grow (in the job, on whichever participant bins: the banded raster's
// under model 15, the shadow pass's under model 0) and one whose records cannot grow before the
// job both end without drawing and free the records; with the memory back the same frame comes
// out as it would have.
TEST(MemoryRefusal, ARefusedFrameFreesItsRecordsAndTheNextOneDraws) {
    auto app = startedApp(std::string(OSTREVAN_SOURCE_DIR) + "/samples/teapot.3ds");
    ASSERT_GT(app->mesh.triangleCount, 4000u);
    for (const int model : {kPhong, kSpotLight}) {
        panelButton(app->panel, ButtonId::DrawModel).state = static_cast<std::uint8_t>(model);
        const FrameSettings settings = frameSettings(*app);
        ASSERT_TRUE(renderFrame(*app, settings)) << model;
        const std::vector<std::uint32_t> drawn = framePixels(*app);
        for (const bool binsOnly : {true, false}) {
            if (binsOnly) {
                for (std::vector<std::uint32_t>& bin : app->bands.bins) std::vector<std::uint32_t>().swap(bin);
                for (std::vector<std::uint32_t>& bin : app->shadowWork.bins) std::vector<std::uint32_t>().swap(bin);
            } else {
                app->bands = BandWork{};
                app->shadowWork = ShadowWork{};
            }
            bool refusedFrameDrawn = true;
            {
                const RefusedAllocations refused(64);
                refusedFrameDrawn = renderFrame(*app, settings);
            }
            EXPECT_FALSE(refusedFrameDrawn) << model << " " << binsOnly;
            EXPECT_TRUE((model == kSpotLight ? app->shadowWork.bins : app->bands.bins).empty()) << model;
            ASSERT_TRUE(renderFrame(*app, settings)) << model << " " << binsOnly;
            EXPECT_EQ(framePixels(*app), drawn) << model << " " << binsOnly;
        }
    }
    shutDown(*app);
}

// A resize whose buffers (page memory) or composed client area (the heap) is refused keeps the
// layout and the composition it had, and says so; the same resize goes through once the memory
// is back.
TEST(MemoryRefusal, ARefusedResizeKeepsTheLayout) {
    auto app = startedApp(std::string(OSTREVAN_SOURCE_DIR) + "/samples/cube.3ds");
    const Viewport before = app->viewport;
    for (const bool pages : {true, false}) {
        {
            const RefusedAllocations refused(pages ? SIZE_MAX : std::size_t{1} << 20);
            if (pages) refusePagesFrom(std::size_t{1} << 20);
            resizeClientArea(*app, 3000, 2000);
            refusePagesFrom(SIZE_MAX);
        }
        int width = 0, height = 0;
        app->window->clientSize(width, height);
        EXPECT_EQ(width, 800) << pages;
        EXPECT_EQ(height, 630) << pages;
        EXPECT_EQ(app->viewport.VW, before.VW) << pages;
        EXPECT_EQ(app->buffers.pixelCount, std::size_t{before.VW} * before.VH) << pages;
        EXPECT_EQ(app->status.notice, "not enough memory for a 3000 x 2000 window") << pages;
        EXPECT_TRUE(renderFrame(*app, frameSettings(*app))) << pages;
    }
    resizeClientArea(*app, 3000, 2000);
    EXPECT_EQ(app->viewport.VW, 2600);
    shutDown(*app);
}

}  // namespace
}  // namespace ostrevan
