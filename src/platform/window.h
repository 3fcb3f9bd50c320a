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

class Window {
public:
    virtual ~Window() = default;

    // Copies a width x height bitmap (pitch = width pixels, top row first) to client (x, y),
    // unscaled; parts outside the client area are dropped. Bits 24..31 of a pixel are never
    // shown, so they are cleared in the composed client area.
    virtual void copyBitmap(int x, int y, int width, int height, const std::uint32_t* pixels) = 0;

    // Draws the first `length` characters of `text` at client (x, y) in the PC font: each
    // character is an 8 x 16 cell with black ink on white, cells left to right; clipped.
    virtual void drawTextLine(int x, int y, const char* text, int length) = 0;

    // Sets the window's title (the headless backend has none).
    virtual void setTitle(const std::string& title) = 0;

    // Presents the composed client area if it changed (SDL), then translates the system's
    // pending events into messages. True when a message is waiting; never blocks.
    virtual bool peekMessage() = 0;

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
};

// Opens a visible window at screen (0, 0) with the given caption and client size (each
// 1..kMaxClientSize). SDL events become messages: key down (and each key repeat) for F1..F12,
// Tab, Space, Escape, keypad + and - (Add, Subtract) and the letters A..Z (other keys are
// dropped); left and right button down and up and mouse moves at client coordinates; the close
// button destroys the window and gives Destroy. Returns nullptr with a reason in `error`.
std::unique_ptr<Window> createSdlWindow(const std::string& caption, int clientWidth,
                                        int clientHeight, std::string& error);

// A window composed in memory only; its queue holds only posted messages. nullptr when a size
// is outside 1..kMaxClientSize.
std::unique_ptr<Window> createHeadlessWindow(int clientWidth, int clientHeight);

// The primary display's size; false when there is no display.
bool primaryDisplaySize(int& width, int& height);

// Writes pixels (0x00RRGGBB, top row first) as an 8-bit RGB PNG, replacing the file only after
// a complete write; false on failure (the previous file is then untouched).
bool writePng(const std::string& path, int width, int height, const std::uint32_t* pixels);

}  // namespace ostrevan
