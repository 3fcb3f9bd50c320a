#include "modelling/pick_buffer.h"

#include <cstddef>
#include <cstring>

#include <xmmintrin.h>

#include "raster/draw_target.h"

namespace ostrevan {

namespace {

// A record of `size` bytes: the 32-bit word, then the 16-bit extra value.
PickRecord record(std::uint8_t size, std::uint32_t word, std::uint16_t extra) {
    PickRecord r{};
    r.size = size;
    std::memcpy(r.bytes, &word, sizeof word);
    std::memcpy(r.bytes + sizeof word, &extra, sizeof extra);
    return r;
}

}  // namespace

PickRecord vertexRecord(std::uint32_t vertex) { return record(4, vertex + 1, 0); }

PickRecord faceRecord(std::uint32_t triangle) { return record(4, triangle + 1, 0); }

PickRecord edgeRecord(std::uint32_t triangle, int edge) {
    return record(6, triangle + 1, static_cast<std::uint16_t>(edge));
}

PickRecord wordRecord(std::uint32_t value) { return record(4, value, 0); }

void clearPickBuffer(const PickBuffer& pick) {
    std::memset(pick.bytes, 0, static_cast<std::size_t>(pick.width) * pick.height * kPickBytesPerPixel);
}

PickRecord readPickRecord(const PickBuffer& pick, int x, int y, int size) {
    PickRecord r{};
    r.size = static_cast<std::uint8_t>(size);
    if (x < 0 || y < 0 || x >= pick.width || y >= pick.height) return r;
    const std::size_t index = static_cast<std::size_t>(y) * pick.width + static_cast<std::size_t>(x);
    std::memcpy(r.bytes, pick.bytes + index * static_cast<std::size_t>(size), static_cast<std::size_t>(size));
    return r;
}

std::uint16_t recordHalf(const PickRecord& record, int index) {
    std::uint16_t value;
    std::memcpy(&value, record.bytes + 2 * index, sizeof value);
    return value;
}

std::uint32_t recordWord(const PickRecord& record) {
    std::uint32_t value;
    std::memcpy(&value, record.bytes, sizeof value);
    return value;
}

void drawPickMarker(std::uint32_t* frameBuffer, const PickBuffer& pick, float x, float y,
                    const PickRecord& record) {
    // cvtss2si rounds to nearest even and turns NaN or out-of-range values into INT_MIN, which
    // the bounds test rejects.
    const int cx = _mm_cvtss_si32(_mm_set_ss(x));
    const int cy = _mm_cvtss_si32(_mm_set_ss(y));
    if (!(cx > 4 && cx < pick.width - 4 && cy > 4 && cy < pick.height - 4)) return;
    // Records of a fixed size are copied with fixed-size stores: a million markers a frame is
    // the case this loop is timed for.
    const auto block = [&]<std::size_t kSize>() {
        for (int row = cy - 3; row <= cy + 2; ++row) {
            const std::size_t first = static_cast<std::size_t>(row) * pick.width + static_cast<std::size_t>(cx - 3);
            std::uint32_t* pixels = frameBuffer + first;
            std::uint8_t* records = pick.bytes + first * kSize;
            for (int k = 0; k < 6; ++k) {
                pixels[k] = kYellow;
                std::memcpy(records + k * kSize, record.bytes, kSize);
            }
        }
    };
    if (record.size == 4)
        block.template operator()<4>();
    else
        block.template operator()<6>();
}

}  // namespace ostrevan
