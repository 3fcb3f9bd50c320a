#pragma once
// The PickBuffer: 6 bytes per viewport pixel, read as one record per pixel whose size depends on
// who drew into it (4 bytes for vertices, faces and the texture-area corners, 6 for edges).
// Record of pixel (x, y) at index y * width + x; records are read and written unaligned.
#include <cstdint>

namespace ostrevan {

inline constexpr int kPickBytesPerPixel = 6;

// The corner records of the texture area.
inline constexpr std::uint32_t kFirstCornerRecord = 0x0000ffff;
inline constexpr std::uint32_t kSecondCornerRecord = 0x0000fffe;

// The buffer the App owns (width x height x 6 bytes) and the viewport size it was made for.
struct PickBuffer {
    std::uint8_t* bytes = nullptr;
    std::uint16_t width = 0, height = 0;
};

// One record: `size` (4 or 6) bytes in the buffer's byte order.
struct PickRecord {
    std::uint8_t bytes[kPickBytesPerPixel];
    std::uint8_t size;
};

// Vertex record: vertex number + 1 as one 32-bit value (0 means no vertex).
PickRecord vertexRecord(std::uint32_t vertex);
// Face record: triangle number + 1 as one 32-bit value (0 means no face).
PickRecord faceRecord(std::uint32_t triangle);
// Edge record: triangle number + 1 as a 32-bit value (0 means no edge), then the edge's number
// within the triangle (0: (a, b), 1: (b, c), 2: (c, a)) as a 16-bit value.
PickRecord edgeRecord(std::uint32_t triangle, int edge);
// A 32-bit record: texture-area corners.
PickRecord wordRecord(std::uint32_t value);

// Sets every byte of the buffer (width x height x 6) to 0.
void clearPickBuffer(const PickBuffer& pick);

// Reads a record of `size` bytes at pixel (x, y). A pixel outside the buffer reads as all zero
// bytes, the empty record of every user.
PickRecord readPickRecord(const PickBuffer& pick, int x, int y, int size);

// The record's 16-bit value number `index` (0..2) and its first 32-bit value.
std::uint16_t recordHalf(const PickRecord& record, int index);
std::uint32_t recordWord(const PickRecord& record);

// A 6 x 6 marker at (x, y), each rounded to the nearest integer (ties to even): columns x - 3 ..
// x + 2 and rows y - 3 .. y + 2 become yellow in frameBuffer (pitch pick.width) and take
// `record` in the PickBuffer. Drawn only when 4 < x < width - 4 and 4 < y < height - 4 (NaN and
// huge positions are never drawn). Later markers overwrite earlier ones.
void drawPickMarker(std::uint32_t* frameBuffer, const PickBuffer& pick, float x, float y,
                    const PickRecord& record);

}  // namespace ostrevan
