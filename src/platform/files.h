#pragma once
// Whole-file reads and writes.
#include <cstdint>
#include <string>
#include <vector>

namespace ostrevan {

// Reads a whole regular file. False (and bytes empty) when it cannot be opened, is not a regular
// file, is larger than 4 GiB or a read fails.
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes);

// Writes a whole buffer, replacing the file atomically: the data goes to a temporary file in the
// same folder that is renamed over the target only after a complete write. False on failure, and
// then the previous file is untouched.
bool writeWholeFile(const std::string& path, const void* data, std::size_t size);

}  // namespace ostrevan
