/*
 * Puts a software-drawn picture on screen in an SDL2 window and turns SDL's events into the
 * program's own messages. Drawing calls only change the pixels held in memory and mark them dirty;
 * peekMessage and waitMessage copy them to the window before looking for events. Events pass
 * through one translation step into a queue, which also takes posted messages and is emptied from
 * the front by getMessage. The factory at the end loads SDL, enters the video subsystem, checks
 * for a real display and creates the window, and undoes these steps on each failure. Once it
 * succeeds, the window object owns them and undoes them in its destructor.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <utility>

#include "platform/client_area.h"
#include "platform/sdl_library.h"
#include "platform/window.h"

namespace ostrevan {
namespace {

// Leaves the video subsystem; when nothing else of SDL is in use, also releases what SDL keeps
// beyond its subsystems (the libraries it loaded).
void leaveVideo(const SdlLibrary& sdl) {
    // SDL counts the users of a subsystem, so this gives back just the one SDL_InitSubSystem call
    // made by createSdlWindow. Video stays up if other code entered it too, and SDL_WasInit then
    // reports a non-zero mask, which keeps SDL_Quit from closing it under that code.
    sdl.SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (sdl.SDL_WasInit(SDL_INIT_EVERYTHING) == 0) sdl.SDL_Quit();
}

// Our virtual-key code for an SDL key, or 0 for a key the application never looks at.
std::uint16_t virtualKeyFor(SDL_Keycode key) {
    // SDL's letter codes run without gaps from a to z, so the offset carries over: SDLK_c is 2
    // past SDLK_a and gives 'A' + 2, which is 'C'. The function key line below works the same way
    // and needs the codes from vk::F1 on to be consecutive as well.
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<std::uint16_t>('A' + (key - SDLK_a));
    if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<std::uint16_t>(vk::F1 + (key - SDLK_F1));
    switch (key) {
        case SDLK_TAB: return vk::Tab;
        case SDLK_SPACE: return vk::Space;
        case SDLK_ESCAPE: return vk::Escape;
        case SDLK_KP_PLUS: return vk::Add;
        case SDLK_KP_MINUS: return vk::Subtract;
        // Plus is a shifted equals key on many layouts, and SDL reports the key without its shift,
        // so both codes mean the same here.
        case SDLK_PLUS:
        case SDLK_EQUALS: return vk::Plus;
        case SDLK_MINUS: return vk::Minus;
        case SDLK_5: return vk::Digit5;
        default: return 0;
    }
}

// The window can be closed while the object lives on: window_ is then nullptr, and the methods
// that need a window check for that. The composed area and the queue stay usable, so the Destroy
// message can still be fetched and clientPixels still answers.
class SdlWindow final : public Window {
public:
    // Takes over the window and the video subsystem entered for it. The SDL table is kept by
    // reference, which holds because sdlLibrary keeps it for the life of the process.
    SdlWindow(const SdlLibrary& sdl, SDL_Window* window, ClientArea area)
        : sdl_(sdl), window_(window), area_(std::move(area)) {}

    ~SdlWindow() override {
        // The window must go before the video subsystem it belongs to. After destroy() this call
        // finds only null pointers and does nothing.
        closeWindow();
        leaveVideo(sdl_);
    }

    void copyBitmap(int x, int y, int width, int height, const std::uint32_t* pixels) override {
        composeBitmap(area_, x, y, width, height, pixels);
        dirty_ = true;
    }

    void drawTextLine(int x, int y, const char* text, int length, int scale) override {
        composeTextLine(area_, x, y, text, length, scale);
        dirty_ = true;
    }

    void setTitle(const std::string& title) override {
        if (window_ != nullptr) sdl_.SDL_SetWindowTitle(window_, title.c_str());
    }

    bool peekMessage() override {
        // Presenting comes first, so an exposure found by the polling below is painted at the next
        // call.
        present();
        SDL_Event event;
        while (sdl_.SDL_PollEvent(&event)) translate(event);
        return !queue_.empty();
    }

    bool waitMessage(int milliseconds) override {
        present();
        SDL_Event event;
        // One event of any kind ends the wait, even one that yields no message, such as an
        // unmapped key. The result can therefore be false before the time is up. The loop below
        // then takes whatever else has arrived without waiting.
        if (sdl_.SDL_WaitEventTimeout(&event, milliseconds)) translate(event);
        while (sdl_.SDL_PollEvent(&event)) translate(event);
        return !queue_.empty();
    }

    Message getMessage() override {
        // Loops because an event may translate to nothing; popMessage is reached only with a
        // message in the queue.
        while (queue_.empty()) {
            SDL_Event event;
            // Only a broken event system fails here; ending the loop beats spinning forever.
            if (!sdl_.SDL_WaitEvent(&event)) return Message{MessageKind::Quit};
            translate(event);
        }
        return popMessage(queue_);
    }

    void postMessage(const Message& message) override { queue_.push_back(message); }

    void destroy() override {
        if (window_ == nullptr) return;
        closeWindow();
        // Queued only when a window was really closed, so repeated calls give a single Destroy
        // message.
        queue_.push_back(Message{MessageKind::Destroy});
    }

    std::vector<std::uint32_t> clientPixels(int& width, int& height) const override {
        width = area_.width;
        height = area_.height;
        return area_.pixels;
    }

    bool shown() const override { return window_ != nullptr && !hidden_; }

    void setMinimumClientSize(int width, int height) override {
        if (window_ != nullptr) sdl_.SDL_SetWindowMinimumSize(window_, width, height);
    }

    int desktopScale() const override {
        constexpr float kPlainDpi = 96;
        // Without a window there is no display to ask, and -1 leads to the plain scale of 1.
        const int display = window_ != nullptr ? sdl_.SDL_GetWindowDisplayIndex(window_) : -1;
        if (display < 0) return 1;
        // The scale is the density over 96, rounded to the nearest whole number: 120 dpi gives
        // 1.25 and so 1, 144 dpi gives 1.5 and so 2. The clamp keeps very low densities from
        // giving 0.
        float dpi = 0;
        if (sdl_.SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) == 0 && dpi > 0)
            return std::clamp(static_cast<int>(std::lround(dpi / kPlainDpi)), 1, kMaxScale);
        SDL_Rect bounds;
        // Used only when the density is unknown. Both sides must be large enough: 3840 x 2160
        // gives 2, while 2560 x 1080 gives 1.
        if (sdl_.SDL_GetDisplayBounds(display, &bounds) == 0 && bounds.w >= 2560 && bounds.h >= 1440) return 2;
        return 1;
    }

    int refreshRate() const override {
        constexpr int kUnknownRefresh = 60;
        SDL_DisplayMode mode{};
        const int display = window_ != nullptr ? sdl_.SDL_GetWindowDisplayIndex(window_) : -1;
        // SDL reports a rate of 0 when the display does not state one, so that case takes the
        // fallback too.
        if (display < 0 || sdl_.SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0)
            return kUnknownRefresh;
        return mode.refresh_rate;
    }

    void clientSize(int& width, int& height) const override {
        width = area_.width;
        height = area_.height;
    }

    bool resizeClient(int width, int height) override {
        if (!initClientArea(area_, width, height)) return false;
        // The surface wrapped the old pixels.
        if (source_ != nullptr) sdl_.SDL_FreeSurface(source_);
        // present() wraps the new pixels the next time it runs.
        source_ = nullptr;
        dirty_ = true;
        if (window_ == nullptr) return true;
        int shownWidth = 0, shownHeight = 0;
        sdl_.SDL_GetWindowSize(window_, &shownWidth, &shownHeight);
        // Sizing the window makes SDL report a size change, which comes back as a Resize message.
        // When this call answers such a message the window already has the size, and skipping the
        // request keeps the two from feeding each other.
        if (shownWidth != width || shownHeight != height) sdl_.SDL_SetWindowSize(window_, width, height);
        return true;
    }

private:
    void closeWindow() {
        // The surface only wraps area_.pixels, so freeing it leaves the pixels in place. Clearing
        // both pointers makes a second call harmless.
        if (source_ != nullptr) sdl_.SDL_FreeSurface(source_);
        source_ = nullptr;
        if (window_ != nullptr) sdl_.SDL_DestroyWindow(window_);
        window_ = nullptr;
    }

    // Blits the composed area to the window surface, which converts to the display's format.
    void present() {
        if (window_ == nullptr || !dirty_) return;
        // Asked for anew each time, because SDL invalidates the window surface when the window
        // changes size.
        SDL_Surface* target = sdl_.SDL_GetWindowSurface(window_);
        if (target == nullptr) return;
        if (source_ == nullptr) {
            // Each pixel is a 32-bit value with red in bits 16 to 23, green in 8 to 15 and blue in
            // 0 to 7, and a row takes width * 4 bytes.
            source_ = sdl_.SDL_CreateRGBSurfaceWithFormatFrom(area_.pixels.data(), area_.width,
                                                         area_.height, 32, area_.width * 4,
                                                         SDL_PIXELFORMAT_RGB888);
            if (source_ == nullptr) return;
        }
        // The area stays dirty unless both steps succeed, so a failed attempt is repeated at the
        // next call.
        if (sdl_.SDL_BlitSurface(source_, nullptr, target, nullptr) == 0 &&
            sdl_.SDL_UpdateWindowSurface(window_) == 0)
            dirty_ = false;
    }

    // Appends at most one message per event; some window events only change dirty_ or hidden_.
    void translate(const SDL_Event& event) {
        switch (event.type) {
            case SDL_KEYDOWN:
                if (const std::uint16_t key = virtualKeyFor(event.key.keysym.sym); key != 0) {
                    Message message{MessageKind::KeyDown};
                    message.key = key;
                    message.ctrl = (event.key.keysym.mod & KMOD_CTRL) != 0;
                    message.shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
                    queue_.push_back(message);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const bool down = event.type == SDL_MOUSEBUTTONDOWN;
                Message message{};
                if (event.button.button == SDL_BUTTON_LEFT)
                    message.kind = down ? MessageKind::LeftButtonDown : MessageKind::LeftButtonUp;
                else if (event.button.button == SDL_BUTTON_RIGHT)
                    message.kind = down ? MessageKind::RightButtonDown : MessageKind::RightButtonUp;
                else if (event.button.button == SDL_BUTTON_MIDDLE)
                    message.kind = down ? MessageKind::MiddleButtonDown : MessageKind::MiddleButtonUp;
                else
                    break;
                message.x = event.button.x;
                message.y = event.button.y;
                // SDL's button events carry no modifier keys, unlike its key events, so the
                // current state is asked for.
                message.shift = (sdl_.SDL_GetModState() & KMOD_SHIFT) != 0;
                queue_.push_back(message);
                break;
            }
            case SDL_MOUSEMOTION: {
                Message message{MessageKind::MouseMove};
                message.x = event.motion.x;
                message.y = event.motion.y;
                queue_.push_back(message);
                break;
            }
            case SDL_MOUSEWHEEL: {
                // A flipped wheel reports the opposite sign; negating it gives one meaning to the
                // sign of notches. Purely sideways scrolling has y = 0 and is dropped.
                const int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
                if (notches == 0) break;
                Message message{MessageKind::Wheel};
                message.x = event.wheel.mouseX;
                message.y = event.wheel.mouseY;
                message.notches = notches;
                queue_.push_back(message);
                break;
            }
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) queue_.push_back(Message{MessageKind::Close});
                else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) dirty_ = true;
                else if (event.window.event == SDL_WINDOWEVENT_MINIMIZED || event.window.event == SDL_WINDOWEVENT_HIDDEN)
                    hidden_ = true;
                else if (event.window.event == SDL_WINDOWEVENT_RESTORED || event.window.event == SDL_WINDOWEVENT_SHOWN ||
                         event.window.event == SDL_WINDOWEVENT_MAXIMIZED)
                    hidden_ = false;
                else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    queueResize(event.window.data1, event.window.data2);
                break;
            case SDL_DROPFILE:
                if (event.drop.file != nullptr) {
                    Message message{MessageKind::DropFile};
                    // SDL leaves the name's memory to the receiver, so message.path is set from it
                    // before it is freed.
                    message.path = event.drop.file;
                    sdl_.SDL_free(event.drop.file);
                    queue_.push_back(message);
                }
                break;
            case SDL_QUIT:  // an interrupt or termination signal: closes without asking
                destroy();
                break;
            default:
                break;
        }
    }

    // A new client size replaces a resize still waiting at the end of the queue: while the user
    // drags the frame only the latest size matters.
    void queueResize(int width, int height) {
        if (width < 1 || height < 1 || width > kMaxClientSize || height > kMaxClientSize) return;
        // Only the last message is looked at, which keeps the order among other messages. Sizes
        // 800 x 600 and then 810 x 600 leave just the second, but with a key press between them
        // both stay.
        if (!queue_.empty() && queue_.back().kind == MessageKind::Resize) queue_.pop_back();
        Message message{MessageKind::Resize};
        message.x = width;
        message.y = height;
        queue_.push_back(message);
    }

    const SdlLibrary& sdl_;
    SDL_Window* window_;
    SDL_Surface* source_ = nullptr;  // wraps area_.pixels, whose storage never moves
    ClientArea area_;
    // Has no lock, so all calls must come from one thread.
    std::deque<Message> queue_;
    // Starts true so that the first present() paints the window.
    bool dirty_ = true;
    bool hidden_ = false;  // minimised or hidden
};

}  // namespace

namespace {

// True when SDL found a real display; its off-screen and dummy drivers show nothing.
bool realDisplayDriver(const SdlLibrary& sdl) {
    // The name is null until video is initialised, so this must be called after SDL_InitSubSystem.
    const char* driver = sdl.SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

// Sizes and places the window so that its outer frame fills the usable area of its display.
void fitUsableArea(const SdlLibrary& sdl, SDL_Window* window) {
    SDL_Rect usable;
    const int display = sdl.SDL_GetWindowDisplayIndex(window);
    if (sdl.SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) != 0) return;
    // The window manager adds its decorations after the window is shown; give it a moment to
    // say how large they are (none at all without a window manager).
    int top = 0, left = 0, bottom = 0, right = 0;
    // Tries at most 25 times, 10 ms apart, and pumps events each time so that SDL can learn the
    // border sizes.
    for (int waited = 0; waited < 250; waited += 10) {
        sdl.SDL_PumpEvents();
        if (sdl.SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0 && top + left + bottom + right > 0)
            break;
        top = left = bottom = right = 0;
        sdl.SDL_Delay(10);
    }
    // A usable area of 1920 x 1040 with a 30-pixel title bar and 1-pixel borders elsewhere leaves
    // 1918 x 1009 for the client, which is placed 1 to the right and 30 down so that the frame
    // starts at the area's corner.
    const int width = usable.w - left - right, height = usable.h - top - bottom;
    if (width < 1 || height < 1) return;
    sdl.SDL_SetWindowSize(window, width, height);
    sdl.SDL_SetWindowPosition(window, usable.x + left, usable.y + top);
}

}  // namespace

std::unique_ptr<Window> createSdlWindow(const std::string& caption, int clientWidth,
                                        int clientHeight, std::string& error) {
    // Fitting is asked for by giving 0 for both sizes; a single 0 is out of range.
    const bool fit = clientWidth == 0 && clientHeight == 0;
    if (!fit && (clientWidth < 1 || clientWidth > kMaxClientSize || clientHeight < 1 ||
                 clientHeight > kMaxClientSize)) {
        error = "window size out of range";
        return nullptr;
    }
    const SdlLibrary* library = sdlLibrary(error);
    if (library == nullptr) return nullptr;
    const SdlLibrary& sdl = *library;
    // The close button is reported as a window event; SDL_QUIT then only stands for a signal.
    sdl.SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The frame is drawn in software; the system's own framebuffer (shared-memory images on X11)
    // presents it without loading an OpenGL driver just to upload one texture.
    sdl.SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // From here on each failure must call leaveVideo, after copying SDL's error text, which later
    // SDL calls may replace.
    if (sdl.SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = sdl.SDL_GetError();
        return nullptr;
    }
    if (!realDisplayDriver(sdl)) {
        error = "no display found";
        leaveVideo(sdl);
        return nullptr;
    }
    // A given size opens at position 0, 0; when fitting, the call below replaces all four values
    // with the first display's usable area.
    SDL_Rect usable{0, 0, clientWidth, clientHeight};
    if (fit && sdl.SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        error = sdl.SDL_GetError();
        leaveVideo(sdl);
        return nullptr;
    }
    SDL_Window* window = sdl.SDL_CreateWindow(caption.c_str(), usable.x, usable.y, usable.w, usable.h,
                                          SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        error = sdl.SDL_GetError();
        leaveVideo(sdl);
        return nullptr;
    }
    sdl.SDL_SetWindowMinimumSize(window, kMinClientWidth, kMinClientHeight);
    // The decorations are known once the window is shown: only then can the frame be fitted.
    if (fit) fitUsableArea(sdl, window);
    int width = 0, height = 0;
    // The size is read back because the fitting, the minimum size or the window manager may have
    // changed it, and the area must match the real window.
    sdl.SDL_GetWindowSize(window, &width, &height);
    ClientArea area;
    if (!initClientArea(area, width, height)) {
        error = "not enough memory for the window";
        sdl.SDL_DestroyWindow(window);
        leaveVideo(sdl);
        return nullptr;
    }
    return std::make_unique<SdlWindow>(sdl, window, std::move(area));
}

}  // namespace ostrevan
