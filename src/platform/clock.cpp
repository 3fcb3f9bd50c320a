#include "platform/clock.h"

#include <x86intrin.h>

#include <chrono>
#include <thread>

namespace ostrevan {

void sleepMilliseconds(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::uint16_t timeStampLow16() { return static_cast<std::uint16_t>(__rdtsc()); }

}  // namespace ostrevan
