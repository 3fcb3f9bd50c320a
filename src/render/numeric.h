#pragma once
// The frame driver's word fills and the motion-blur fade.
#include <cstdint>

namespace ostrevan {

// Sets count 32-bit words at destination (any word address) to value: in 64-byte stores where the
// AVX-512 span lanes run, else blocks of 16 words with four 16-byte stores, then the rest singly.
void fillWords(std::uint32_t* destination, std::uint32_t count, std::uint32_t value);

// The motion-blur fade of a width x height frame, `passes` times: row 0 cleared, rows 1 to
// height - 4 blurred and darkened by one unit per byte, row height - 3 cleared.
void fadeFrame(std::uint32_t* frame, int width, int height, int passes);

}  // namespace ostrevan
