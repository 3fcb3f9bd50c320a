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

std::uint16_t timeStampLow16() { return static_cast<std::uint16_t>(__rdtsc()); }

}  // namespace ostrevan
