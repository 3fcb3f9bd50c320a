#include "app/picture_run.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "app/picture.h"
#include "app/shown_text.h"
#include "platform/files.h"
#include "platform/threads.h"
#include "platform/window.h"

namespace ostrevan {

namespace fs = std::filesystem;

namespace {

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Replaces every `key` in text by value.
void fillIn(std::string& text, const std::string& key, const std::string& value) {
    for (std::size_t at = 0; (at = text.find(key, at)) != std::string::npos; at += value.size())
        text.replace(at, key.size(), value);
}

// The same file for two names (both resolved as far as they exist).
std::string resolvedPath(const std::string& path) {
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? path : resolved.string();
}

// Writes one picture to `path` ("-": standard output), making the folders it needs. False with
// a reason.
bool writePicture(const std::string& path, const Picture& picture, std::string& reason) {
    std::vector<std::uint8_t> encoded;
    if (!encodePng(picture.width, picture.height, picture.rgba.data(), picture.alpha, encoded)) {
        reason = "could not encode the PNG";
        return false;
    }
    if (path == "-") {
        if (std::fwrite(encoded.data(), 1, encoded.size(), stdout) != encoded.size() || std::fflush(stdout) != 0) {
            reason = "could not write to standard output";
            return false;
        }
        return true;
    }
    const fs::path folder = fs::path(path).parent_path();
    std::error_code error;
    if (!folder.empty() && !fs::exists(folder, error)) fs::create_directories(folder, error);
    if (error) {
        reason = "could not make the folder " + shownText(folder.string()) + ": " + error.message();
        return false;
    }
    std::string why;
    if (!writeWholeFile(path, encoded.data(), encoded.size(), &why)) {
        reason = "could not write " + shownText(path) + ": " + why;
        return false;
    }
    return true;
}

// What the threads of a run share: the next object to take, the count of pictures done and
// the terminal's progress line.
struct RunState {
    RunState(const Options& o, const PictureResources& r) : options(o), resources(r) {}
    const Options& options;
    const PictureResources& resources;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;  // guards what follows and standard error
    int done = 0, total = 0;
    bool failed = false;
    bool progress = false;  // a progress line is shown on the terminal

    // Prints a failure on its own line and redraws the progress line under it, `pictures` more
    // counted as done (those of an object that could not be rendered).
    void fail(const std::string& message, int pictures) {
        std::lock_guard lock(mutex);
        failed = true;
        done += pictures;
        std::fprintf(stderr, "%sostrevan: %s\n", progress ? "\r\x1b[K" : "", message.c_str());
        showProgress();
    }
    void pictureDone() {
        std::lock_guard lock(mutex);
        ++done;
        showProgress();
    }
    void showProgress() {
        if (progress) std::fprintf(stderr, "\r\x1b[Krendered %d of %d pictures", done, total);
    }
};

// One thread of the run: takes objects until none is left, rendering with its own pool.
void renderObjects(RunState& state, int participants) {
    WorkerPool pool(participants);
    const std::vector<std::string>& objects = state.options.objectPaths;
    const PictureOptions& picture = state.options.picture;
    for (std::size_t i; (i = state.next.fetch_add(1)) < objects.size();) {
        const std::string& object = objects[i];
        std::string reason;
        int frames = 0;
        const bool rendered = renderObjectPictures(
            object, state.options.up, picture, state.resources, pool,
            [&](int frame, const Picture& result) {
                ++frames;
                const std::string path = pictureFileName(picture.output, object, static_cast<int>(i) + 1, frame);
                std::string problem;
                if (writePicture(path, result, problem))
                    state.pictureDone();
                else
                    state.fail(shownText(object) + ": " + problem, 1);
            },
            reason);
        // The pictures it did not render count as done, so that the progress ends at the total.
        if (!rendered) state.fail(shownText(object) + ": " + reason, std::max(1, picture.turntable) - frames);
    }
}

}  // namespace

std::string pictureFileName(const std::string& pattern, const std::string& objectPath, int index, int frame) {
    std::string name = pattern;
    fillIn(name, "{name}", fs::path(objectPath).stem().string());
    fillIn(name, "{index}", std::to_string(index));
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", frame);
    fillIn(name, "{frame}", digits);
    return name;
}

bool checkPictureNames(const Options& options, std::string& error) {
    const PictureOptions& picture = options.picture;
    const std::string& pattern = picture.output;
    const bool turntable = picture.turntable > 0;
    if (contains(pattern, "{frame}") != turntable) {
        error = turntable ? "--turntable needs {frame} in the --output name (e.g. 'turn-{frame}.png')"
                          : "{frame} in the --output name goes with --turntable";
        return false;
    }
    const std::vector<std::string>& objects = options.objectPaths;
    if (pattern == "-" && (objects.size() > 1 || turntable)) {
        error = "--output - writes one picture: name one object and no --turntable";
        return false;
    }
    if (objects.size() > 1 && !contains(pattern, "{name}") && !contains(pattern, "{index}")) {
        error = "several objects need {name} or {index} in the --output name (e.g. 'pictures/{name}.png')";
        return false;
    }
    if (pattern == "-") return true;
    std::set<std::string> inputs;
    for (const std::string& object : objects) inputs.insert(resolvedPath(object));
    // Every frame of a turntable has its own name once {frame} is in it, so frame 0 stands for all.
    std::set<std::string> outputs;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const std::string name = pictureFileName(pattern, objects[i], static_cast<int>(i) + 1, 0);
        const std::string resolved = resolvedPath(name);
        if (inputs.count(resolved)) {
            error = "the picture " + shownText(name) + " would replace an object file";
            return false;
        }
        if (!outputs.insert(resolved).second) {
            error = "two objects would both be written to " + shownText(name) + ": add {index} to the --output name";
            return false;
        }
    }
    return true;
}

int runPictures(const Options& options) {
    // Default-initialised: every map is written whole by preparePictureResources.
    std::unique_ptr<PictureResources> resources(new PictureResources);
    std::string reason;
    if (!preparePictureResources(options.texturePath, *resources, reason)) {
        std::fprintf(stderr, "ostrevan: could not load the texture %s: %s\n", shownText(options.texturePath).c_str(),
                     reason.c_str());
        return 1;
    }
    RunState state(options, *resources);
    const int objects = static_cast<int>(options.objectPaths.size());
    state.total = objects * std::max(1, options.picture.turntable);
    state.progress = state.total > 1 && options.picture.output != "-" && isatty(STDERR_FILENO);
    // Each thread renders whole objects; the processors left over go to the threads' pools.
    const int processors = options.threads ? *options.threads : defaultThreadCount();
    const int threads = std::min(processors, objects);
    std::vector<std::thread> others;
    for (int t = 1; t < threads; ++t)
        others.emplace_back(renderObjects, std::ref(state), std::max(1, processors / threads));
    renderObjects(state, std::max(1, processors / threads));
    for (std::thread& thread : others) thread.join();
    if (state.progress) std::fputc('\n', stderr);
    return state.failed ? 1 : 0;
}

}  // namespace ostrevan
