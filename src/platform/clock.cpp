/*
 * Thin wrappers over the standard sleep and steady clock, plus the processor's counter.
 */
#include "platform/clock.h"

#include <x86intrin.h>

#include <chrono>
#include <thread>

namespace ostrevan {

void sleepMilliseconds(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void sleepUntil(double until) {
    // The wait is what remains: `until` = 5.0 at 4.98 sleeps about 0.02 s, so earlier work
    // shortens it.
    const double left = until - monotonicSeconds();
    if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

std::uint16_t timeStampLow16() { return static_cast<std::uint16_t>(__rdtsc()); }

}  // namespace ostrevan
