// ostrevan-bench: renders frames headless with "speed" on "full" for each shading model and
// prints one line per model: model M "NAME" triangles T median_ms X fps Y min_ms Z, and for the
// banded models (shadingModelBanded) setup_ms S setup_mtri_per_s R (the conversion, bounding and binning of the
// triangles, in millions of triangles per second). The first line names the viewport, the
// threads and the look model 16 draws (file, checker or plain); then comes clear_ms C, what
// clearing the two buffers takes on one thread.
// Model 16 is the file's own look; --look-texture gives it, for objects without a look of their
// own, a white material under a 512 x 512 checkerboard with a gradient at u = x * 0.5 + 0.5,
// v = y * 0.5 + 0.5 of the prepared positions (llvmpipe's anchor draws the same in its texture
// mode); an object with a look of its own keeps it.
// With --output SIZE it times instead whole runs of the picture path of `ostrevan --output X.png
// --size SIZE` (resources, open, fit, render, PNG, written into a temporary folder), the same
// code in this process, start-up of the program aside: picture SIZE runs N median_ms X min_ms Z.
#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/picture_run.h"
#include "platform/threads.h"
#include "render/bands.h"
#include "render/setup.h"
#include "scene/mesh_look.h"

namespace {

using namespace ostrevan;

struct BenchOptions {
    std::string screen = "1280x1024";
    bool frameOptions = false;  // --screen, --models or --look-texture given: they have no meaning for pictures
    std::string threads;  // empty: the program's default
    int frames = 60;
    int warmup = 5;
    std::vector<int> models;
    std::string object;
    bool lookTexture = false;
    std::string output;  // --output SIZE: time pictures of SIZE instead of frames
};

bool parseCount(const std::string& text, int& value) {
    try {
        std::size_t used = 0;
        value = std::stoi(text, &used);
        return used == text.size() && value >= 0;
    } catch (...) {
        return false;
    }
}

bool parseModels(const std::string& text, std::vector<int>& models) {
    std::stringstream list(text);
    for (std::string item; std::getline(list, item, ',');) {
        int model = 0;
        if (!parseCount(item, model) || model > kFileLook) return false;
        models.push_back(model);
    }
    return !models.empty();
}

bool parseArguments(int argc, char** argv, BenchOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--screen" && hasValue) {
            options.screen = argv[++i];
            options.frameOptions = true;
        } else if (argument == "--threads" && hasValue) {
            options.threads = argv[++i];
        } else if (argument == "--frames" && hasValue) {
            if (!parseCount(argv[++i], options.frames) || options.frames == 0) return false;
        } else if (argument == "--warmup" && hasValue) {
            if (!parseCount(argv[++i], options.warmup)) return false;
        } else if (argument == "--output" && hasValue) {
            options.output = argv[++i];
        } else if (argument == "--look-texture") {
            options.lookTexture = options.frameOptions = true;
        } else if (argument == "--models" && hasValue) {
            if (!parseModels(argv[++i], options.models)) return false;
            options.frameOptions = true;
        } else if (argument.starts_with("-") || !options.object.empty()) {
            return false;
        } else {
            options.object = argument;
        }
    }
    if (!options.output.empty() && options.frameOptions) return false;
    if (options.models.empty())
        for (int m = 0; m < kShadingModelCount; ++m) options.models.push_back(m);
    return !options.object.empty();
}

// The checkerboard look described at the top, for the prepared mesh.
MeshLook checkerLook(const Mesh& mesh) {
    auto image = std::make_shared<LookImage>();
    image->widthLog2 = image->heightLog2 = 9;
    image->texels.resize(512 * 512);
    for (std::uint32_t y = 0; y < 512; ++y)
        for (std::uint32_t x = 0; x < 512; ++x)
            image->texels[y * 512 + x] = ((x / 32 + y / 32) % 2 ? 0x00ffffffu : 0x00202020u) & (x / 2 << 16 | y / 2 << 8 | 0xff);
    float extent = 0;
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i)
        extent = std::max({extent, std::abs(mesh.vertices[i].x), std::abs(mesh.vertices[i].y), std::abs(mesh.vertices[i].z)});
    MeshLook look;
    look.images = {image};
    look.materials = {Material{1, 1, 1, 0}};
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i)
        look.vertexUVs.push_back({mesh.vertices[i].x / extent * 0.5f + 0.5f, mesh.vertices[i].y / extent * 0.5f + 0.5f});
    return look;
}

double medianOf(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Times options.warmup + options.frames whole runs of `ostrevan --output FOLDER/picture.png
// --size SIZE [--threads N] OBJECT`, parsed and run by the program's own routines, into a
// temporary folder removed at the end; the first options.warmup runs are not counted. Returns
// the exit status: 0, 1 when a picture failed (the object named on standard error), 2 for a bad
// size.
int benchPictures(const BenchOptions& options) {
    std::string folder = (std::filesystem::temp_directory_path() / "ostrevan-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        std::perror("ostrevan-bench: a temporary folder");
        return 1;
    }
    const std::string picture = folder + "/picture.png";
    std::vector<std::string> arguments = {"--output", picture, "--size", options.output, options.object};
    if (!options.threads.empty()) arguments.insert(arguments.begin(), {"--threads", options.threads});
    Options parsed;
    std::string error;
    int status = 0;
    if (!parseCommandLine(arguments, parsed, error) || !checkPictureNames(parsed, error)) {
        std::fprintf(stderr, "ostrevan-bench: %s\n", error.c_str());
        status = 2;
    }
    std::vector<double> times;
    for (int run = 0; status == 0 && run < options.warmup + options.frames; ++run) {
        const auto start = std::chrono::steady_clock::now();
        status = runPictures(parsed);
        const auto end = std::chrono::steady_clock::now();
        if (run >= options.warmup) times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::error_code sizeError;
    const auto bytes = status == 0 ? std::filesystem::file_size(picture, sizeError) : 0;
    std::filesystem::remove_all(folder, sizeError);
    if (status != 0) return status;
    std::printf("picture %s threads %d object %s png_bytes %ju\n", options.output.c_str(),
                parsed.threads ? *parsed.threads : defaultThreadCount(), options.object.c_str(),
                static_cast<std::uintmax_t>(bytes));
    std::printf("picture %s runs %zu median_ms %.3f min_ms %.3f\n", options.output.c_str(), times.size(),
                medianOf(times), *std::min_element(times.begin(), times.end()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    BenchOptions options;
    if (!parseArguments(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: ostrevan-bench [--screen WxH] [--threads N] [--frames N] [--warmup N] [--models LIST] "
                     "[--look-texture] OBJECT-FILE\n"
                     "       ostrevan-bench --output WxH|N [--threads N] [--frames N] [--warmup N] OBJECT-FILE\n");
        return 2;
    }
    if (!options.output.empty()) return benchPictures(options);
    auto app = std::make_unique<App>();
    std::string error;
    std::vector<std::string> arguments = {"--headless", "--screen", options.screen, options.object};
    if (!options.threads.empty()) arguments.insert(arguments.begin(), {"--threads", options.threads});
    if (!parseCommandLine(arguments, app->options, error)) {
        std::fprintf(stderr, "ostrevan-bench: %s\n", error.c_str());
        return 2;
    }
    if (const int status = startUp(*app); status >= 0) return status == 0 ? 1 : status;
    panelButton(app->panel, ButtonId::Speed).state = kSpeedFull;
    const bool ownLook = lookHasOwnColours(app->look);
    if (options.lookTexture && !ownLook) app->look = checkerLook(app->mesh);

    std::printf("screen %s viewport %dx%d threads %d object %s look %s\n", options.screen.c_str(), app->viewport.VW,
                app->viewport.VH, app->pool->participants(), options.object.c_str(),
                ownLook ? "file" : options.lookTexture ? "checker" : "plain");
    // What clearing the colour and depth buffers costs on one thread, the floor of any frame.
    std::vector<double> clears;
    for (int i = 0; i < 50; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const auto pixels = static_cast<std::uint32_t>(app->buffers.pixelCount);
        fillWords(app->buffers.frame, pixels, 0);
        fillWords(reinterpret_cast<std::uint32_t*>(app->buffers.depth.data()), pixels, kIntegerDepthClear);
        clears.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("clear_ms %.3f\n", medianOf(clears));
    for (const int model : options.models) {
        std::string name = shadingModelName(model);
        name.erase(name.find_last_not_of(' ') + 1);
        if (!shadingModelDrawn(model)) {
            std::printf("model %d \"%s\" not built yet\n", model, name.c_str());
            continue;
        }
        app->fileLook = model == kFileLook;
        if (model != kFileLook) panelButton(app->panel, ButtonId::DrawModel).state = static_cast<std::uint8_t>(model);
        const FrameSettings settings = frameSettings(*app);
        std::vector<double> times, setups;
        for (int frame = 0; frame < options.warmup + options.frames; ++frame) {
            const auto start = std::chrono::steady_clock::now();
            renderFrame(*app, settings);
            const auto end = std::chrono::steady_clock::now();
            app->rotation.angleY = (app->rotation.angleY + 1) % 256;
            if (frame >= options.warmup) {
                times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
                setups.push_back(app->bands.setupMilliseconds);
            }
        }
        const double median = medianOf(times);
        std::printf("model %d \"%s\" triangles %u median_ms %.3f fps %.1f min_ms %.3f", model, name.c_str(),
                    app->mesh.triangleCount, median, 1000.0 / median, *std::min_element(times.begin(), times.end()));
        // The banded models convert, bound and bin every triangle once per frame.
        if (shadingModelBanded(model)) {
            const double setup = medianOf(setups);
            std::printf(" setup_ms %.3f setup_mtri_per_s %.1f", setup, app->mesh.triangleCount / setup / 1000.0);
        }
        std::printf("\n");
    }
    shutDown(*app);
    return 0;
}
