#pragma once
// How many pixels a span routine handles per instruction: one at a time (the scalar twin of every
// span, the reference the vector loops are tested against), four in SSE registers (the x86-64
// baseline), eight in AVX2 registers where the processor has them, or, for the Phong loop alone,
// sixteen in AVX-512 registers (the other families take their AVX2 loops there).
#include <cstdint>

namespace ostrevan {

enum class SpanLanes : std::uint8_t { scalar, sse, avx2, avx512 };

// The widest lanes this processor and operating system support, found once per process.
SpanLanes bestSpanLanes();

// True when lanes can run here: scalar and sse always, avx2 and avx512 where bestSpanLanes says so.
bool spanLanesAvailable(SpanLanes lanes);

}  // namespace ostrevan
