#pragma once
// Whole-file reads and writes.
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

// Reads a whole regular file. False (and bytes empty) when it cannot be opened, is not a regular
// file, is larger than 4 GiB or a read fails.
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes);

// Reads at most maxBytes from the start of a regular file, opened without blocking, and takes
// its whole size. False (and bytes empty) when it cannot be opened, is not a regular file or a
// read fails.
bool readFileStart(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes,
                   std::uint64_t& fileSize);

// Writes a whole buffer, replacing the file atomically: the data goes to a temporary file in the
// same folder that is renamed over the target only after a complete write. False on failure, and
// then the previous file is untouched.
bool writeWholeFile(const std::string& path, const void* data, std::size_t size);

}  // namespace ostrevan
