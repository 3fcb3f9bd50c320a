#pragma once
// Window messages and virtual-key codes, as the application sees them.
#include <cstdint>
#include <string>

namespace ostrevan {

enum class MessageKind : std::uint8_t {
    KeyDown,
    LeftButtonDown,
    LeftButtonUp,
    RightButtonDown,
    RightButtonUp,
    MiddleButtonDown,
    MiddleButtonUp,
    MouseMove,
    Wheel,
    Resize,
    DropFile,
    Close,    // the window's close button: the application may ask before it quits
    Destroy,
    Quit,
};

struct Message {
    MessageKind kind;
    std::uint16_t key = 0;   // KeyDown: virtual-key code
    std::int32_t x = 0, y = 0;  // mouse messages: client coordinates; Resize: the new client size
    int exitCode = 0;        // Quit
    int notches = 0;         // Wheel: positive away from the user
    bool ctrl = false, shift = false;  // KeyDown, button down: modifier keys held
    std::string path{};      // DropFile: the file dropped onto the window
};

// Virtual-key codes. Letters are their upper-case ASCII codes 'A'..'Z'.
namespace vk {
inline constexpr std::uint16_t Tab = 0x09;
inline constexpr std::uint16_t Escape = 0x1b;
inline constexpr std::uint16_t Space = 0x20;
inline constexpr std::uint16_t Digit5 = 0x35;   // digits are their ASCII codes '0'..'9'
inline constexpr std::uint16_t Add = 0x6b;       // numeric keypad +
inline constexpr std::uint16_t Subtract = 0x6d;  // numeric keypad -
inline constexpr std::uint16_t Plus = 0xbb;      // main keyboard + and =
inline constexpr std::uint16_t Minus = 0xbd;     // main keyboard -
inline constexpr std::uint16_t F1 = 0x70;  // F1..F12 are 0x70..0x7b
inline constexpr std::uint16_t F2 = 0x71;
inline constexpr std::uint16_t F3 = 0x72;
inline constexpr std::uint16_t F4 = 0x73;
inline constexpr std::uint16_t F5 = 0x74;
inline constexpr std::uint16_t F6 = 0x75;
inline constexpr std::uint16_t F7 = 0x76;
inline constexpr std::uint16_t F8 = 0x77;
inline constexpr std::uint16_t F9 = 0x78;
inline constexpr std::uint16_t F10 = 0x79;
inline constexpr std::uint16_t F11 = 0x7a;
inline constexpr std::uint16_t F12 = 0x7b;
}  // namespace vk

}  // namespace ostrevan
