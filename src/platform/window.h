#pragma once
// The one window: a client area that receives unscaled 32-bit top-down bitmaps and one line of
// text, and a message queue. Two backends: a real SDL2 window and an off-screen one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/messages.h"

namespace ostrevan {

class Window {
public:
    virtual ~Window() = default;

    // Copies a width x height bitmap (pitch = width pixels, top row first) to client (x, y),
    // unscaled; parts outside the client area are dropped.
    virtual void copyBitmap(int x, int y, int width, int height, const std::uint32_t* pixels) = 0;

    // Draws `text` at client (x, y) in the PC font, black on white, as a default text line does.
    virtual void drawTextLine(int x, int y, const char* text, int length) = 0;

    // True when a message is waiting (after pumping the system's events); never blocks.
    virtual bool peekMessage() = 0;

    // Removes and returns the oldest message, waiting for one if the queue is empty.
    virtual Message getMessage() = 0;

    // Appends a message to the queue (used for quit and for scripted input).
    virtual void postMessage(const Message& message) = 0;

    // Destroys the window; a Destroy message follows, as when the user closes it.
    virtual void destroy() = 0;

    // The client area exactly as it is shown now, width x height pixels, top row first.
    virtual std::vector<std::uint32_t> clientPixels(int& width, int& height) const = 0;
};

// Opens a visible window with the given caption and client size, or returns nullptr with a
// reason in `error`.
std::unique_ptr<Window> createSdlWindow(const std::string& caption, int clientWidth,
                                        int clientHeight, std::string& error);

// A window composed in memory only.
std::unique_ptr<Window> createHeadlessWindow(int clientWidth, int clientHeight);

// The primary display's size; false when there is no display.
bool primaryDisplaySize(int& width, int& height);

// Writes pixels (0x00RRGGBB, top row first) as an 8-bit RGB PNG; false on failure.
bool writePng(const std::string& path, int width, int height, const std::uint32_t* pixels);

}  // namespace ostrevan
