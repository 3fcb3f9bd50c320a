#pragma once
// Scripted input: one command a line; a '#' at the start of a line or after a blank starts a
// comment. Scripts drive the program headless or in a window, for end-to-end tests and batch
// pictures.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrevan {

enum class ScriptAction : std::uint8_t {
    Key,       // key NAME [N]: N key-down messages; NAME may start with CTRL+ and SHIFT+
    Press,     // press X Y: left button down at client (X, Y)
    Release,   // release X Y
    Move,      // move X Y
    RightPress,
    RightRelease,
    MiddlePress,    // mpress X Y [SHIFT]: with SHIFT, Shift is held at the press
    MiddleRelease,  // mrelease X Y
    Wheel,     // wheel X Y N: N notches at (X, Y), negative towards the user (zoom out)
    Resize,    // resize W H: the client area becomes W x H
    Frames,    // frames N: let N more frames run
    Shot,      // shot FILE: the client area as a PNG
    Dialog,    // dialog PATH | dialog cancel: the answer of the next file dialog
    Drop,      // drop PATH: the file dropped onto the window
    Save,      // save PATH: the object saved as PATH, in the format its extension names
    Stats,     // stats: "vertices V triangles T" on standard output
    Status,    // status: the name strip's whole text on standard output
    Wait,      // wait: until the open or texture load in progress has ended
    Quit,      // quit: close the window as its close button does
};

struct ScriptLine {
    ScriptAction action;
    std::uint16_t key = 0;   // Key: the virtual-key code
    int count = 1;           // Key: repeats; Frames: frames; Wheel: notches
    int x = 0, y = 0;        // mouse actions: client coordinates; Resize: the client size
    bool ctrl = false, shift = false;  // Key, MiddlePress: modifiers held
    std::string text;        // Shot, Save: file; Dialog, Drop: path
    bool cancel = false;     // Dialog: cancel
};

// The bounds of a script: its whole text and any one line (without its line end).
inline constexpr std::size_t kMaxScriptBytes = std::size_t{4} << 20;
inline constexpr std::size_t kMaxScriptLineBytes = std::size_t{64} << 10;

// Parses a whole script. False with a message naming the first bad line (a line longer than
// kMaxScriptLineBytes is bad): its number and at most its first 80 bytes, those outside
// printable ASCII escaped as \xHH.
bool parseScript(const std::string& text, std::vector<ScriptLine>& lines, std::string& error);

// Reads the script at path ("-" for standard input; a pipe such as <(...) too) and parses it.
// Reading stops at the bounds, so an endless input ends as an over-long line or as a script
// longer than kMaxScriptBytes. False with a message when it cannot be read, is too long or has
// a bad line.
bool readScript(const std::string& path, std::vector<ScriptLine>& lines, std::string& error);

// The virtual-key code for a key name (F1..F12, SPACE, TAB, ESCAPE, ADD, SUBTRACT, PLUS, MINUS, 5,
// A..Z), or 0.
std::uint16_t keyCodeForName(const std::string& name);

// Takes leading "CTRL+" and "SHIFT+" (any letter case, any order) off a key name.
std::string stripModifiers(const std::string& name, bool& ctrl, bool& shift);

}  // namespace ostrevan
