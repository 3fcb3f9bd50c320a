#pragma once
// Sleeping and the time-stamp counter.
#include <cstdint>

namespace ostrevan {

void sleepMilliseconds(int milliseconds);

// The low 16 bits of the processor's time-stamp counter.
std::uint16_t timeStampLow16();

}  // namespace ostrevan
