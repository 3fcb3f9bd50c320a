#include "app/picture_run.h"

#include <fcntl.h>
#include <signal.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "app/picture.h"
#include "app/shown_text.h"
#include "platform/files.h"
#include "platform/isolated.h"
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

// A worker process's report to the parent, one line each on the shared pipe (a line is written
// whole, and lines of at most PIPE_BUF bytes from several writers never mix): "W T I" worker W
// took object I, "W D" it wrote a picture, "W F N TEXT" a failure, N pictures counted with it,
// "W E" it finished the object it took.
void report(int pipe, int worker, const std::string& event) {
    std::string line = std::to_string(worker) + " " + event;
    if (line.size() > PIPE_BUF - 1) line.resize(PIPE_BUF - 1);
    line += '\n';
    while (write(pipe, line.data(), line.size()) < 0 && errno == EINTR) {
    }
}

// What the parent shares with its workers: the counter of the objects taken, and the maps and the
// shadow to draw with, which the parent makes while the workers open their first objects.
struct Shared {
    std::atomic<std::size_t> next{0};
    PictureResources resources;  // default-initialised: written whole by preparePictureResources
};

// One worker process: takes objects from the shared counter until none is left, reporting on
// `pipe`, then ends the process. It draws once a byte on `ready` says that the parent has made
// the resources; without it (the parent could not make them) the worker ends there.
[[noreturn]] void renderObjects(const Options& options, Shared& shared, int ready, int worker, int participants,
                                int pipe) {
    bool made = false;
    const auto resources = [&]() -> const PictureResources& {
        if (!made) {
            std::uint8_t byte = 0;
            ssize_t got;
            while ((got = read(ready, &byte, 1)) < 0 && errno == EINTR) {
            }
            if (got != 1) _exit(0);
            made = true;
        }
        return shared.resources;
    };
    std::atomic<std::size_t>& next = shared.next;
    WorkerPool pool(participants);
    const std::vector<std::string>& objects = options.objectPaths;
    const PictureOptions& picture = options.picture;
    for (std::size_t i; (i = next.fetch_add(1)) < objects.size();) {
        const std::string& object = objects[i];
        report(pipe, worker, "T " + std::to_string(i));
        std::string reason;
        int frames = 0;
        const bool rendered = renderObjectPictures(
            object, options.up, picture, resources, pool,
            [&](int frame, const Picture& result) {
                ++frames;
                const std::string path = pictureFileName(picture.output, object, static_cast<int>(i) + 1, frame);
                std::string problem;
                if (writePicture(path, result, problem))
                    report(pipe, worker, "D");
                else
                    report(pipe, worker, "F 1 " + shownText(object) + ": " + problem);
            },
            reason);
        // The pictures it did not render count as done, so that the progress ends at the total.
        if (!rendered)
            report(pipe, worker,
                   "F " + std::to_string(std::max(1, picture.turntable) - frames) + " " + shownText(object) + ": " +
                       reason);
        report(pipe, worker, "E");
    }
    std::fflush(stdout);
    _exit(0);
}

// The parent's side: the progress line on a terminal, each failure on its own line.
struct Progress {
    int done = 0, total = 0;
    bool shown = false;  // a progress line is kept on the terminal
    bool failed = false;

    void fail(const std::string& message, int pictures) {
        failed = true;
        done += pictures;
        std::fprintf(stderr, "%sostrevan: %s\n", shown ? "\r\x1b[K" : "", message.c_str());
        draw();
    }
    void pictureDone() {
        ++done;
        draw();
    }
    void draw() const {
        if (shown) std::fprintf(stderr, "\r\x1b[Krendered %d of %d pictures", done, total);
    }
};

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
    const std::vector<std::string>& objects = options.objectPaths;
    const int pictures = std::max(1, options.picture.turntable);
    Progress progress;
    progress.total = static_cast<int>(objects.size()) * pictures;
    progress.shown = progress.total > 1 && options.picture.output != "-" && isatty(STDERR_FILENO);

    // The objects are shared out among worker processes, each rendering whole objects with a
    // pool of its own (the processors divided among them). The importer forks, and a fork while
    // another thread renders can hand the child an allocator lock that thread holds; a worker's
    // only other threads are its pool's, parked whenever it imports. A file that brings a worker
    // down takes no other picture with it.
    const int processors = options.threads ? *options.threads : defaultThreadCount();
    const int workers = std::min(processors, static_cast<int>(objects.size()));
    void* room = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    int channel[2], ready[2];
    if (room == MAP_FAILED || pipe2(channel, O_CLOEXEC) != 0) {
        if (room != MAP_FAILED) munmap(room, sizeof(Shared));
        std::fprintf(stderr, "ostrevan: no worker process could be started\n");
        return 1;
    }
    if (pipe2(ready, O_CLOEXEC) != 0) {
        close(channel[0]);
        close(channel[1]);
        munmap(room, sizeof(Shared));
        std::fprintf(stderr, "ostrevan: no worker process could be started\n");
        return 1;
    }
    auto* shared = new (room) Shared;
    // Nothing buffered may be written twice, once by a worker.
    std::fflush(stdout);
    std::fflush(stderr);
    std::vector<std::pair<pid_t, int>> children;  // process and worker number
    for (int w = 0; w < workers; ++w) {
        const pid_t child = fork();
        if (child == 0) {
            close(channel[0]);
            close(ready[1]);
            renderObjects(options, *shared, ready[0], w, std::max(1, processors / workers), channel[1]);
        }
        if (child > 0) children.emplace_back(child, w);
    }
    close(channel[1]);
    close(ready[0]);
    // The workers open their first objects meanwhile; they draw once the resources are made.
    std::string reason;
    if (!preparePictureResources(options.texturePath, shared->resources, reason)) {
        for (const auto& [child, w] : children) {
            kill(child, SIGKILL);
            while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        close(ready[1]);
        close(channel[0]);
        munmap(room, sizeof(Shared));
        std::fprintf(stderr, "ostrevan: could not load the texture %s: %s\n", shownText(options.texturePath).c_str(),
                     reason.c_str());
        return 1;
    }
    const std::vector<std::uint8_t> go(children.size(), 1);
    const bool told = go.empty() || write(ready[1], go.data(), go.size()) == static_cast<ssize_t>(go.size());
    close(ready[1]);
    if (!told) {
        for (const auto& [child, w] : children) kill(child, SIGKILL);
    }
    if (children.empty()) std::fprintf(stderr, "ostrevan: no worker process could be started\n");

    std::vector<long> taken(workers, -1);  // the object each worker is on, -1 for none
    std::vector<int> written(workers, 0);  // the pictures of that object reported so far
    auto handle = [&](const std::string& text) {
        const std::size_t space = text.find(' ');
        if (space == std::string::npos || space + 1 >= text.size()) return;
        const int w = std::atoi(text.c_str());
        if (w < 0 || w >= workers) return;
        const char kind = text[space + 1];
        const std::string rest = text.size() > space + 3 ? text.substr(space + 3) : "";
        if (kind == 'T') {
            taken[w] = std::atol(rest.c_str());
            written[w] = 0;
        } else if (kind == 'D') {
            ++written[w];
            progress.pictureDone();
        } else if (kind == 'F') {
            const std::size_t gap = rest.find(' ');
            const int counted = std::atoi(rest.c_str());
            written[w] += counted;
            progress.fail(gap == std::string::npos ? rest : rest.substr(gap + 1), counted);
        } else if (kind == 'E') {
            taken[w] = -1;
        }
    };
    std::string pending;
    char buffer[4096];
    // Until every picture is written or failed (the workers then only give their memory back,
    // which nobody needs to wait for), or all workers are gone.
    while (progress.done < progress.total) {
        const ssize_t got = read(channel[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            handle(pending.substr(0, end));
    }
    const bool accounted = progress.done >= progress.total;
    close(channel[0]);
    for (const auto& [child, w] : children) {
        if (accounted) {
            reapWhenEnded(child);
            continue;
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        // A worker that died on an object: that object's pictures failed, the others stand.
        if ((!WIFEXITED(status) || WEXITSTATUS(status) != 0) && taken[w] >= 0) {
            const std::string how = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                        : "status " + std::to_string(WEXITSTATUS(status));
            progress.fail(shownText(objects[taken[w]]) + ": the renderer stopped (" + how + ")",
                          pictures - written[w]);
        }
    }
    munmap(room, sizeof(Shared));
    if (progress.shown) std::fputc('\n', stderr);
    return progress.failed || children.empty() ? 1 : 0;
}

}  // namespace ostrevan
