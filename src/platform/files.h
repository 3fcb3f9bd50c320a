#pragma once
// Whole-file reads and writes. Only regular files are read whole or replaced: a FIFO, a device
// or a folder is refused without waiting on it. Line text (a script) may come from any file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrevan {

// The extension of path after the last dot of its last component, lower case ("" when there
// is none).
std::string lowerExtension(const std::string& path);

// Why the file at path cannot be read as a regular file of at most maxBytes, without opening it
// (so a FIFO or a device never blocks): "" when it can, else "not found", "not a file",
// "larger than N bytes" or the system's own reason. Symbolic links are followed.
std::string regularFileProblem(const std::string& path, std::uint64_t maxBytes);

// The size in bytes of the file at path (symbolic links followed), 0 when it cannot be looked at.
std::uint64_t fileBytes(const std::string& path);

// The largest file readWholeFile takes: anything larger is refused before a byte is read.
inline constexpr std::size_t kMaxWholeFileBytes = std::size_t{1} << 30;

// Reads a whole regular file. False (and bytes empty) when it cannot be opened, is not a regular
// file, holds more than kMaxWholeFileBytes or a read fails.
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes);

// Reads the first `count` bytes of a regular file of any size. False (and bytes empty) when it
// cannot be opened, is not a regular file, is shorter or a read fails.
bool readFileStart(const std::string& path, std::size_t count, std::vector<std::uint8_t>& bytes);

// Reads text from a file of any kind, waiting for its data as a pipe or a terminal makes it
// wait, or from standard input for "-". The text ends with the input, or is cut once more than
// maxBytes have come or once its last line has grown beyond maxLineBytes: so an endless input
// stops, and the caller tells a cut text by its size or by its last line. False when the file
// cannot be opened or a read fails.
bool readLines(const std::string& path, std::size_t maxBytes, std::size_t maxLineBytes, std::string& text);

// Writes a whole buffer, replacing the file atomically: the data goes to a temporary file in the
// same folder that is renamed over the target only after a complete write. A symlink to a
// regular file has that file replaced and stays a link. A replaced file keeps its permissions,
// and its owner and group where the process may set them; a new file gets 0666 less the umask.
// The temporary name keeps within the 255-byte name limit however long the target's name is.
// False on failure, with the system's reason in *reason when given ("No space left on device",
// "Permission denied", "Is a directory", ...), and then the previous file is untouched; also
// false, writing nothing, when something other than a regular file or a symlink to one (a FIFO,
// a device, a folder, a dangling link) is at path, or when the file there is one its owner may
// not write (mode 0444): "Permission denied", as a write in place would give.
bool writeWholeFile(const std::string& path, const void* data, std::size_t size, std::string* reason = nullptr);

}  // namespace ostrevan
