#include "scene/file_asc.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/files.h"

namespace ostrevan {

namespace {

constexpr std::size_t kNone = std::string_view::npos;
constexpr std::size_t kMaxDigits = 9;  // ten digits or more are outside the format

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view imageText(const ObjectImage& image) {
    const std::size_t size = std::min<std::size_t>(image.size, image.bytes.size());
    return {reinterpret_cast<const char*>(image.bytes.data()), size};
}

// The first position at or after `from` that holds a digit (kNone when there is none).
std::size_t skipToDigit(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i)
        if (isDigit(text[i])) return i;
    return kNone;
}

// The first position at or after `from` that can begin a coordinate: ".", "-" or a digit.
std::size_t skipToNumber(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i)
        if (isDigit(text[i]) || text[i] == '.' || text[i] == '-') return i;
    return kNone;
}

// Reads the digit run that begins at or after `from`; `end` is the position after its last digit.
bool readRun(std::string_view text, std::size_t from, std::uint32_t& value, std::size_t& end) {
    const std::size_t start = skipToDigit(text, from);
    if (start == kNone) return false;
    end = start;
    while (end < text.size() && isDigit(text[end])) ++end;
    if (end - start > kMaxDigits) return false;
    value = parseUnsigned(text.substr(start));
    return true;
}

// The two counts; `end` is the position after the last digit of the face count.
bool readCounts(std::string_view text, std::uint32_t& vertices, std::uint32_t& faces,
                std::size_t& end) {
    const std::size_t word = text.find("Vertices");
    if (word == kNone || !readRun(text, word + 8, vertices, end)) return false;
    const std::size_t face = text.find("Face", end);
    if (face == kNone || !readRun(text, face + 4, faces, end)) return false;
    // Every entry starts with its own "Vert" or "Face", four bytes that no other match shares,
    // so a count above a quarter of the text cannot be met; refusing it early spares the
    // allocation.
    const std::size_t most = text.size() / 4;
    return vertices >= 1 && vertices <= most && faces >= 1 && faces <= most;
}

void appendFraction(std::string& text, double fraction) {
    for (int digit = 0; digit < 6; ++digit) {
        // Exact in double for every float input: the fraction never needs more than 53 bits.
        fraction *= 10.0;
        const double whole = std::floor(fraction);
        text.push_back(static_cast<char>('0' + static_cast<int>(whole)));
        fraction -= whole;
        if (fraction == 0.0) break;
    }
}

}  // namespace

std::uint32_t parseUnsigned(std::string_view text) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < text.size() && isDigit(text[i]); ++i)
        value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
    return value;
}

float parseFloat(std::string_view text) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++i;
    double value = 0.0;
    for (; i < text.size() && isDigit(text[i]); ++i) value = value * 10.0 + (text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        ++i;
        double scale = 10.0;
        for (int k = 0; k < 7 && i < text.size() && isDigit(text[i]); ++k, ++i, scale *= 10.0)
            value += (text[i] - '0') / scale;
    }
    return static_cast<float>(negative ? -value : value);
}

void formatUnsigned(std::string& text, std::uint32_t value) {
    char digits[10];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
}

void formatFloat(std::string& text, float value) {
    if (std::signbit(value) && !text.empty()) text.back() = '-';
    if (!std::isfinite(value)) {
        text += "0.0";
        return;
    }
    const double magnitude = std::fabs(static_cast<double>(value));
    const double whole = std::trunc(magnitude);
    // An integral double prints exactly with no decimals, whatever its size.
    char digits[320];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, whole, std::chars_format::fixed, 0);
    text.append(digits, result.ptr);
    text.push_back('.');
    appendFraction(text, magnitude - whole);
}

bool countAscImage(const ObjectImage& image, Mesh& mesh) {
    mesh.vertexCount = 0;
    mesh.triangleCount = 0;
    std::uint32_t vertices = 0, faces = 0;
    std::size_t end = 0;
    if (!readCounts(imageText(image), vertices, faces, end)) return false;
    mesh.vertexCount = vertices;
    mesh.triangleCount = faces;
    return true;
}

bool readAscImage(const ObjectImage& image, Mesh& mesh) {
    const std::string_view text = imageText(image);
    const std::uint32_t vertexRoom = mesh.vertexCount, triangleRoom = mesh.triangleCount;
    mesh.vertexCount = 0;
    mesh.triangleCount = 0;
    std::uint32_t vertices = 0, faces = 0;
    std::size_t end = 0;
    if (!mesh.vertices || !mesh.triangles || !readCounts(text, vertices, faces, end) ||
        vertices > vertexRoom || faces > triangleRoom)
        return false;

    // The "Vertex list:" heading, then one "Vert" per vertex with its X, Y and Z after it.
    std::size_t anchor = text.find("Vert", end);
    for (std::uint32_t i = 0; i < vertices; ++i) {
        if (anchor == kNone) return false;
        anchor = text.find("Vert", anchor + (i == 0 ? 2 : 1));
        float* coordinates[3] = {&mesh.vertices[i].x, &mesh.vertices[i].y, &mesh.vertices[i].z};
        for (int axis = 0; axis < 3; ++axis) {
            if (anchor == kNone) return false;
            const std::size_t letter = text.find("XYZ"[axis], anchor + 1);
            if (letter == kNone) return false;
            anchor = skipToNumber(text, letter + 1);
            if (anchor == kNone) return false;
            const float value = parseFloat(text.substr(anchor));
            if (!std::isfinite(value)) return false;
            *coordinates[axis] = value;
        }
    }

    // The "Face list:" heading, then per face: "Face", its number, and the indices a, b, c.
    // The two bytes after a number's last digit are never looked at.
    if (anchor == kNone) return false;
    const std::size_t heading = text.find("Face", anchor + 1);
    if (heading == kNone) return false;
    std::size_t from = heading + 1;
    for (std::uint32_t j = 0; j < faces; ++j) {
        const std::size_t face = text.find("Face", from);
        if (face == kNone) return false;
        const std::size_t numberStart = skipToDigit(text, face + 4);
        if (numberStart == kNone) return false;
        std::size_t next = numberStart;
        while (next < text.size() && isDigit(text[next])) ++next;
        next += 1;  // two bytes after the face number's last digit
        for (int k = 0; k < 3; ++k) {
            std::uint32_t index = 0;
            if (!readRun(text, next, index, end) || index >= vertices) return false;
            mesh.triangles[j].v[k] = index;
            next = end + 2;  // three bytes after the index's last digit
        }
        // The next face is looked for right after the last index: a face line that ends with
        // its index c and a single LF would otherwise hide the next "Face".
        from = end;
    }
    mesh.vertexCount = vertices;
    mesh.triangleCount = faces;
    return true;
}

std::string buildAscText(const Mesh& mesh, const Vec3* positions) {
    std::string text;
    text.reserve(64 + 72u * mesh.vertexCount + 96u * mesh.triangleCount);
    text += "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\r\n"
            "Named Object: \"Object01\"\r\n"
            "Tri-mesh, Vertices:  ";
    formatUnsigned(text, mesh.vertexCount);
    text += "  Faces:  ";
    formatUnsigned(text, mesh.triangleCount);
    text += "  \r\nVertex list: \r\n";
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i) {
        const Vec3& v = positions[i];
        text += "Vertex  ";
        formatUnsigned(text, i);
        text += " :  X:  ";
        formatFloat(text, v.x);
        text += " Y:  ";
        formatFloat(text, v.y);
        text += " Z:  ";
        formatFloat(text, v.z);
        text += "\r\n";
    }
    text += "Face list: \r\n";
    for (std::uint32_t j = 0; j < mesh.triangleCount; ++j) {
        const Triangle& t = mesh.triangles[j];
        text += "Face ";
        formatUnsigned(text, j);
        text += " :    A: ";
        formatUnsigned(text, t.v[0]);
        text += "  B:  ";
        formatUnsigned(text, t.v[1]);
        text += " C: ";
        formatUnsigned(text, t.v[2]);
        text += "  AB:1 BC:1 CA:1  \r\nMaterial:\"r0g0b255a255\"\r\n";
    }
    return text;
}

bool writeAscFile(const Mesh& mesh, const Vec3* positions, const std::string& path, std::string* reason) {
    const std::string text = buildAscText(mesh, positions);
    return writeWholeFile(path, text.data(), text.size(), reason);
}

}  // namespace ostrevan
