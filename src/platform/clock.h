#pragma once
// Sleeping, the monotonic clock and the time-stamp counter.
#include <cstdint>

namespace ostrevan {

void sleepMilliseconds(int milliseconds);

// Seconds on a monotonic clock with an arbitrary start; only differences mean anything.
double monotonicSeconds();

// Sleeps until monotonicSeconds() reaches `until` (returns at once when it has).
void sleepUntil(double until);

// The low 16 bits of the processor's time-stamp counter.
std::uint16_t timeStampLow16();

}  // namespace ostrevan
