#include "modelling/pick_buffer.h"

#include <cstddef>
#include <cstring>

#include <xmmintrin.h>

#include "raster/draw_target.h"

namespace ostrevan {

namespace {

PickRecord halves(std::uint8_t size, std::uint16_t a, std::uint16_t b, std::uint16_t c) {
    PickRecord r{};
    r.size = size;
    const std::uint16_t values[3] = {a, b, c};
    std::memcpy(r.bytes, values, sizeof values);
    return r;
}

}  // namespace

PickRecord vertexRecord(std::uint16_t vertex) {
    return halves(2, static_cast<std::uint16_t>(vertex + 1), 0, 0);
}

PickRecord faceRecord(std::uint16_t a, std::uint16_t b, std::uint16_t c) { return halves(6, a, b, c); }

PickRecord edgeRecord(std::uint16_t first, std::uint16_t second) { return halves(4, first, second, 0); }

PickRecord wordRecord(std::uint32_t value) {
    return halves(4, static_cast<std::uint16_t>(value), static_cast<std::uint16_t>(value >> 16), 0);
}

void clearPickBuffer(const PickBuffer& pick) {
    std::memset(pick.bytes, 0, static_cast<std::size_t>(pick.width) * pick.height * kPickBytesPerPixel);
}

void writePickRecord(const PickBuffer& pick, int x, int y, const PickRecord& record) {
    const std::size_t index = static_cast<std::size_t>(y) * pick.width + static_cast<std::size_t>(x);
    std::memcpy(pick.bytes + index * record.size, record.bytes, record.size);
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
    for (int row = cy - 3; row <= cy + 2; ++row) {
        std::uint32_t* pixels = frameBuffer + static_cast<std::size_t>(row) * pick.width;
        for (int column = cx - 3; column <= cx + 2; ++column) {
            pixels[column] = kYellow;
            writePickRecord(pick, column, row, record);
        }
    }
}

}  // namespace ostrevan
