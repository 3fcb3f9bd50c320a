// Runs the SDL window backend against a private X server (Xvfb) started by the test itself.
#include <SDL.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/window.h"

// SDL's X11 backend loads libdbus, which keeps one buffer for the life of the process; that is
// the library's own bookkeeping, not a leak of ours, so the leak checker is told to skip it.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace ostrevan {
namespace {

std::string findProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string entries = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= entries.size()) {
        std::size_t end = entries.find(':', start);
        if (end == std::string::npos) end = entries.size();
        const std::string candidate = entries.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// Sets an environment variable (or removes it) for the life of the guard.
class EnvironmentGuard {
public:
    EnvironmentGuard(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = std::string(old);
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvironmentGuard() {
        if (old_) setenv(name_.c_str(), old_->c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

// An Xvfb that chooses a free display itself and reports it through -displayfd, so tests of
// several engineers on one machine never collide.
class Xvfb {
public:
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }

    // The display name (":N"), or "" with `error` set.
    std::string start(std::string& error) {
        const std::string program = findProgram("Xvfb");
        if (program.empty()) {
            error = "Xvfb was not found on PATH: install the xvfb package (apt-get install xvfb)";
            return {};
        }
        int report[2];
        if (pipe(report) != 0) {
            error = "pipe failed";
            return {};
        }
        fcntl(report[0], F_SETFD, FD_CLOEXEC);
        const std::string fd = std::to_string(report[1]);
        const int quiet = open("/dev/null", O_RDWR | O_CLOEXEC);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(quiet, STDIN_FILENO);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
            execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0",
                  "1280x1024x24", "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(report[1]);
        if (quiet >= 0) close(quiet);
        std::string number;
        pollfd wait{report[0], POLLIN, 0};
        while (number.find('\n') == std::string::npos && poll(&wait, 1, 30000) > 0) {
            char buffer[16];
            const ssize_t got = read(report[0], buffer, sizeof buffer);
            if (got <= 0) break;
            number.append(buffer, static_cast<std::size_t>(got));
        }
        close(report[0]);
        if (pid_ < 0 || number.empty() || number.back() != '\n') {
            error = "Xvfb did not start";
            return {};
        }
        number.pop_back();
        return ":" + number;
    }

private:
    pid_t pid_ = -1;
};

SDL_Window* findSdlWindow(const char* title) {
    for (Uint32 id = 1; id < 64; ++id)
        if (SDL_Window* window = SDL_GetWindowFromID(id); window && std::string(SDL_GetWindowTitle(window)) == title)
            return window;
    return nullptr;
}

void pushEvent(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

SDL_Event keyEvent(SDL_Keycode key, bool repeat) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = key;
    return event;
}

TEST(PlatformSdlWindow, RealWindowUnderXvfbPresentsTranslatesAndCloses) {
    Xvfb server;
    std::string error;
    const std::string display = server.start(error);
    ASSERT_FALSE(display.empty()) << error;
    EnvironmentGuard displayGuard("DISPLAY", display.c_str());
    EnvironmentGuard driverGuard("SDL_VIDEODRIVER", "x11");
    EnvironmentGuard waylandGuard("WAYLAND_DISPLAY", nullptr);

    // Without a window manager there are no decorations: a fitted window fills the screen.
    const char* caption = "Ostrevan SSE3";
    auto window = createSdlWindow(caption, 0, 0, error);
    ASSERT_NE(window, nullptr) << error;
    int width = 0, height = 0;
    window->clientSize(width, height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 1024);
    window.reset();

    window = createSdlWindow(caption, 480, 240, error);
    ASSERT_NE(window, nullptr) << error;
    SDL_Window* sdlWindow = findSdlWindow(caption);
    ASSERT_NE(sdlWindow, nullptr);
    SDL_GetWindowSize(sdlWindow, &width, &height);
    EXPECT_EQ(width, 480);
    EXPECT_EQ(height, 240);

    const std::vector<std::uint32_t> bitmap(4 * 3, 0x5a123456);
    window->copyBitmap(10, 20, 4, 3, bitmap.data());
    while (window->peekMessage()) window->getMessage();  // presents; drops start-up events

    // The composition reached the window's own surface, converted to its pixel format.
    SDL_Surface* surface = SDL_GetWindowSurface(sdlWindow);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->format->BytesPerPixel, 4);
    auto surfacePixel = [&](int x, int y) {
        return *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                                y * surface->pitch + x * 4);
    };
    EXPECT_EQ(surfacePixel(10, 20), SDL_MapRGB(surface->format, 0x12, 0x34, 0x56));
    EXPECT_EQ(surfacePixel(13, 22), SDL_MapRGB(surface->format, 0x12, 0x34, 0x56));
    EXPECT_EQ(surfacePixel(14, 22), SDL_MapRGB(surface->format, 0xc8, 0xc8, 0xc8));
    EXPECT_EQ(window->clientPixels(width, height)[20 * 480 + 10], 0x00123456u);

    // System events become our messages; keys the application ignores are dropped.
    pushEvent(keyEvent(SDLK_F5, false));
    pushEvent(keyEvent(SDLK_LSHIFT, false));
    pushEvent(keyEvent(SDLK_KP_PLUS, true));
    pushEvent(keyEvent(SDLK_KP_PLUS, true));
    pushEvent(keyEvent(SDLK_q, false));
    pushEvent(keyEvent(SDLK_EQUALS, false));  // the main keyboard's + and =: Plus
    pushEvent(keyEvent(SDLK_MINUS, false));
    pushEvent(keyEvent(SDLK_5, false));
    pushEvent(keyEvent(SDLK_RETURN, false));
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_RIGHT;
    button.button.state = SDL_PRESSED;
    button.button.x = 5;
    button.button.y = 7;
    pushEvent(button);
    button.type = SDL_MOUSEBUTTONUP;
    button.button.button = SDL_BUTTON_LEFT;
    button.button.state = SDL_RELEASED;
    pushEvent(button);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 300;
    motion.motion.y = 9;
    pushEvent(motion);
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_MIDDLE;
    pushEvent(button);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;
    wheel.wheel.mouseX = 40;
    wheel.wheel.mouseY = 50;
    pushEvent(wheel);
    SDL_Event undo = keyEvent(SDLK_z, false);
    undo.key.keysym.mod = KMOD_LCTRL | KMOD_RSHIFT;
    pushEvent(undo);
    // Sizes in a row come as the last one only.
    SDL_Event size{};
    size.type = SDL_WINDOWEVENT;
    size.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    size.window.windowID = SDL_GetWindowID(sdlWindow);
    size.window.data1 = 500;
    size.window.data2 = 300;
    pushEvent(size);
    size.window.data1 = 640;
    size.window.data2 = 400;
    pushEvent(size);
    ASSERT_TRUE(window->peekMessage());
    struct Expected {
        MessageKind kind;
        std::uint16_t key;
        int x, y;
        int notches = 0;
        bool ctrl = false, shift = false;
    };
    const Expected expected[] = {
        {MessageKind::KeyDown, 0x74, 0, 0},         {MessageKind::KeyDown, 0x6b, 0, 0},
        {MessageKind::KeyDown, 0x6b, 0, 0},         {MessageKind::KeyDown, 'Q', 0, 0},
        {MessageKind::KeyDown, 0xbb, 0, 0},         {MessageKind::KeyDown, 0xbd, 0, 0},
        {MessageKind::KeyDown, '5', 0, 0},
        {MessageKind::RightButtonDown, 0, 5, 7},    {MessageKind::LeftButtonUp, 0, 5, 7},
        {MessageKind::MouseMove, 0, 300, 9},        {MessageKind::MiddleButtonDown, 0, 5, 7},
        {MessageKind::Wheel, 0, 40, 50, -2},        {MessageKind::KeyDown, 'Z', 0, 0, 0, true, true},
        {MessageKind::Resize, 0, 640, 400},
    };
    for (const Expected& want : expected) {
        const Message got = window->getMessage();
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.key, want.key);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.notches, want.notches);
        EXPECT_EQ(got.ctrl, want.ctrl);
        EXPECT_EQ(got.shift, want.shift);
    }

    // A dropped file comes with its path (SDL's copy of it is freed by the translation).
    SDL_Event drop{};
    drop.type = SDL_DROPFILE;
    drop.drop.file = SDL_strdup("/models/a box.obj");
    drop.drop.windowID = SDL_GetWindowID(sdlWindow);
    pushEvent(drop);
    ASSERT_TRUE(window->peekMessage());
    const Message dropped = window->getMessage();
    EXPECT_EQ(dropped.kind, MessageKind::DropFile);
    EXPECT_EQ(dropped.path, "/models/a box.obj");

    // A new client size asks the system for it and starts the composition anew.
    window->resizeClient(600, 300);
    SDL_GetWindowSize(sdlWindow, &width, &height);
    EXPECT_EQ(width, 600);
    EXPECT_EQ(height, 300);
    window->clientSize(width, height);
    EXPECT_EQ(width, 600);
    EXPECT_EQ(window->clientPixels(width, height)[20 * 600 + 10], 0x00c8c8c8u);
    while (window->peekMessage()) window->getMessage();

    // Minimised, the window is not shown; restored, it is again.
    EXPECT_TRUE(window->shown());
    SDL_Event state{};
    state.type = SDL_WINDOWEVENT;
    state.window.windowID = SDL_GetWindowID(sdlWindow);
    state.window.event = SDL_WINDOWEVENT_MINIMIZED;
    pushEvent(state);
    EXPECT_FALSE(window->peekMessage());
    EXPECT_FALSE(window->shown());
    state.window.event = SDL_WINDOWEVENT_RESTORED;
    pushEvent(state);
    EXPECT_FALSE(window->peekMessage());
    EXPECT_TRUE(window->shown());

    // getMessage waits for the system when nothing is queued yet.
    pushEvent(keyEvent(SDLK_ESCAPE, false));
    const Message escape = window->getMessage();
    EXPECT_EQ(escape.kind, MessageKind::KeyDown);
    EXPECT_EQ(escape.key, vk::Escape);

    Message quit{MessageKind::Quit};
    quit.exitCode = 3;
    window->postMessage(quit);
    ASSERT_TRUE(window->peekMessage());
    const Message posted = window->getMessage();
    EXPECT_EQ(posted.kind, MessageKind::Quit);
    EXPECT_EQ(posted.exitCode, 3);

    window->destroy();
    EXPECT_EQ(findSdlWindow(caption), nullptr);
    ASSERT_TRUE(window->peekMessage());
    EXPECT_EQ(window->getMessage().kind, MessageKind::Destroy);
    window.reset();

    // The close button gives exactly one Close and leaves the window to the application.
    window = createSdlWindow(caption, 480, 240, error);
    ASSERT_NE(window, nullptr) << error;
    sdlWindow = findSdlWindow(caption);
    ASSERT_NE(sdlWindow, nullptr);
    while (window->peekMessage()) window->getMessage();
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(sdlWindow);
    pushEvent(close);
    ASSERT_TRUE(window->peekMessage());
    EXPECT_EQ(window->getMessage().kind, MessageKind::Close);
    EXPECT_FALSE(window->peekMessage());
    EXPECT_NE(findSdlWindow(caption), nullptr);
    window->destroy();
    EXPECT_EQ(findSdlWindow(caption), nullptr);
}

// The program in a window, waiting in its start-up chooser (a stand-in that sleeps), ends on
// SIGTERM and on SIGINT as on its close button, and the chooser's process ends with it.
TEST(PlatformSdlWindow, SignalsEndAWindowRunAndItsChooser) {
    Xvfb server;
    std::string error;
    const std::string display = server.start(error);
    ASSERT_FALSE(display.empty()) << error;
    std::string pattern = testing::TempDir() + "ostrevan-signal-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string folder = pattern;
    {
        std::ofstream chooser(folder + "/zenity");
        chooser << "#!/bin/sh\necho $$ > '" << folder << "/pid.new' && /bin/mv '" << folder << "/pid.new' '"
                << folder << "/pid'\nexec /bin/sleep 600\n";
    }
    chmod((folder + "/zenity").c_str(), 0755);
    const std::string path = folder + ":/usr/bin:/bin";
    for (const int signal : {SIGTERM, SIGINT}) {
        std::remove((folder + "/pid").c_str());
        const pid_t program = fork();
        if (program == 0) {
            setenv("DISPLAY", display.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            unsetenv("WAYLAND_DISPLAY");
            setenv("PATH", path.c_str(), 1);
            const int quiet = open("/dev/null", O_RDWR);
            dup2(quiet, STDIN_FILENO);
            dup2(quiet, STDOUT_FILENO);
            execl(OSTREVAN_BINARY, "ostrevan", "--screen", "800x600", static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(program, 0);
        // The chooser names itself once the window is up and asking; a run that ends first fails.
        int status = 0;
        bool ended = false;
        while (access((folder + "/pid").c_str(), F_OK) != 0 && !(ended = waitpid(program, &status, WNOHANG) == program))
            usleep(10000);
        ASSERT_FALSE(ended) << "the program ended before its chooser asked";
        std::ifstream pidFile(folder + "/pid");
        pid_t chooser = 0;
        pidFile >> chooser;
        ASSERT_GT(chooser, 0);
        kill(program, signal);
        ASSERT_EQ(waitpid(program, &status, 0), program);
        EXPECT_TRUE(WIFEXITED(status)) << signal;
        EXPECT_EQ(WEXITSTATUS(status), 0) << signal;
        EXPECT_NE(kill(chooser, 0), 0) << "the chooser outlived the program (signal " << signal << ")";
        if (kill(chooser, 0) == 0) kill(chooser, SIGKILL);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace ostrevan
