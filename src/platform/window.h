#pragma once
// The one window: a client area that receives unscaled 32-bit top-down bitmaps and one line of
// text, and a message queue. Two backends: a real SDL2 window and an off-screen one. Both compose
// the client area in memory (background 0x00c8c8c8, the grey of a default window background);
// the SDL backend presents that composition once per main-loop iteration, from peekMessage, so a
// frame's copies and text appear together.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/messages.h"

namespace ostrevan {

// Largest client width or height either backend accepts (client coordinates are 16-bit).
inline constexpr int kMaxClientSize = 32767;

// The largest scale of the panels, the name strip and the key overlay.
inline constexpr int kMaxScale = 4;

class Window {
public:
    virtual ~Window() = default;

    // Copies a width x height bitmap (pitch = width pixels, top row first) to client (x, y),
    // unscaled; parts outside the client area are dropped. Bits 24..31 of a pixel are never
    // shown, so they are cleared in the composed client area.
    virtual void copyBitmap(int x, int y, int width, int height, const std::uint32_t* pixels) = 0;

    // Draws the first `length` characters of `text` at client (x, y) in the PC font, each font
    // pixel a `scale` x `scale` square: each character is an 8 x 16 cell (times scale) with black
    // ink on white, cells left to right; clipped.
    virtual void drawTextLine(int x, int y, const char* text, int length, int scale) = 0;

    // Sets the window's title (the headless backend has none).
    virtual void setTitle(const std::string& title) = 0;

    // Presents the composed client area if it changed (SDL), then translates the system's
    // pending events into messages. True when a message is waiting; never blocks.
    virtual bool peekMessage() = 0;

    // Presents like peekMessage, then waits up to `milliseconds` for the system to deliver
    // something. True when a message is waiting. Headless: never waits.
    virtual bool waitMessage(int milliseconds) = 0;

    // Removes and returns the oldest message, waiting for one if the queue is empty. Headless:
    // an empty queue can never fill again, so the answer is then Quit with exit code 0.
    virtual Message getMessage() = 0;

    // Appends a message to the queue (used for quit and for scripted input).
    virtual void postMessage(const Message& message) = 0;

    // Destroys the window and queues Destroy, as when the user closes it. Later calls do nothing;
    // the client area stays composable in memory.
    virtual void destroy() = 0;

    // The client area exactly as it is shown now, width x height pixels, top row first.
    virtual std::vector<std::uint32_t> clientPixels(int& width, int& height) const = 0;

    // False while the window is minimised or hidden, when nothing drawn could be seen. The
    // headless backend is always shown.
    virtual bool shown() const = 0;

    // The scale the desktop asks of the window's panels and text: its own where SDL reports one
    // (the display's dots per inch over 96, rounded, 1..4), else 2 on a display at least 2560 by
    // 1440 pixels, else 1; always 1 for the headless backend.
    virtual int desktopScale() const = 0;

    // How many frames a second the display the window is on shows: its refresh rate, 60 where
    // the system does not say; 0 for the headless backend, which has no display.
    virtual int refreshRate() const = 0;

    // The smallest client area the user can make by resizing (SDL; the headless backend has no
    // user): at first kMinClientWidth x kMinClientHeight.
    virtual void setMinimumClientSize(int width, int height) = 0;

    // The size of the composed client area.
    virtual void clientSize(int& width, int& height) const = 0;

    // Makes the composed client area width x height (each 1..kMaxClientSize), filled with the
    // background colour; the SDL window is asked for that client size when it has another.
    // False, with the area as it was, when the memory for it is refused.
    virtual bool resizeClient(int width, int height) = 0;
};

// The smallest client area the SDL window lets the user make: room for an 8 x 8 viewport.
inline constexpr int kMinClientWidth = 408, kMinClientHeight = 138;

// Opens a visible, resizable window with the given caption. With a client size of 0 x 0 the
// window's outer frame fills the desktop's usable area (taskbars and decorations left out);
// otherwise the client area has the given size (each 1..kMaxClientSize). A system without a
// display (or with only SDL's off-screen and dummy drivers) gives no window. SDL events become
// messages: key down (and each key repeat) for F1..F12, Tab, Space, Escape, keypad + and -
// (Add, Subtract), the main keyboard's + or = (Plus) and - (Minus), the digit 5 and the letters
// A..Z with the Ctrl and Shift state (other keys are dropped); left, middle and right button down
// (with the Shift state) and up, wheel notches and mouse moves at client coordinates; a new
// client size as Resize (several in a row become the last one); a file dropped onto the window
// as DropFile with its path; the close button gives Close (the window stays until destroy); a
// termination signal destroys the window and gives Destroy. Returns nullptr with a reason in
// `error`, also when SDL2 cannot be loaded.
std::unique_ptr<Window> createSdlWindow(const std::string& caption, int clientWidth,
                                        int clientHeight, std::string& error);

// A window composed in memory only; its queue holds only posted messages. nullptr when a size
// is outside 1..kMaxClientSize.
std::unique_ptr<Window> createHeadlessWindow(int clientWidth, int clientHeight);

// Writes pixels (0x00RRGGBB, top row first) as an 8-bit RGB PNG, replacing the file only after
// a complete write; false on failure, with the reason in *reason when given (the previous file
// is then untouched).
bool writePng(const std::string& path, int width, int height, const std::uint32_t* pixels,
              std::string* reason = nullptr);

// Encodes 8-bit red, green, blue, alpha pixels (top row first) as a PNG: with its alpha channel
// when `alpha`, else as RGB, with libpng's fast compression (at thumbnail sizes the default level
// costs as much as the rest of the picture). False when a size is outside 1..kMaxClientSize or
// encoding fails.
bool encodePng(int width, int height, const std::uint8_t* rgba, bool alpha, std::vector<std::uint8_t>& encoded);

}  // namespace ostrevan
