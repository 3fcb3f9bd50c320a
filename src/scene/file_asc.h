#pragma once
// The 3D Studio ASCII export format: a keyword scanner for reading, a fixed template for writing,
// and the number conversions both use.
#include <cstdint>
#include <string>
#include <string_view>

#include "scene/mesh.h"

namespace ostrevan {

// The value of the digit run at the start of text (most significant digit first, stopping at the
// first non-digit), as an unsigned 32-bit number. Runs of ten or more digits are outside the
// format (the value then wraps); the reader rejects them before calling this.
std::uint32_t parseUnsigned(std::string_view text);

// An optional "-", integer digits, then after a "." at most seven fraction digits; anything else
// ends the number (no exponent: "1.5e3" reads as 1.5, "-" alone as -0). Summed in double and
// rounded once to float.
float parseFloat(std::string_view text);

// Appends the decimal digits of value (no sign, no leading zeros; "0" for zero).
void formatUnsigned(std::string& text, std::uint32_t value);

// Appends the integer part of |value|, ".", and one to six fraction digits, truncated, stopping
// once the rest is exactly 0. When the sign bit is set (negatives and -0) the last byte already
// in text (the template's second space) becomes "-". A value that is not finite is written as
// 0.0 so that the file stays readable.
void formatFloat(std::string& text, float value);

// Finds "Vertices" and "Face" and sets vertexCount and triangleCount from the digit runs after
// them. False (both counts 0) when a word or a digit is missing, a run has ten digits or more, or
// a count is 0 or more than the text could hold (each entry takes at least the four bytes of its
// keyword). Every search stops at the end of the image.
bool countAscImage(const ObjectImage& image, Mesh& mesh);

// Reads the vertex and face lists that follow the counts into arrays allocated for the counts
// countAscImage set, and sets the counts again. False when the text holds fewer entries than
// announced, a keyword letter or a number is missing, an index has ten digits or more, or an
// index names no vertex; the arrays may then hold part of the object.
bool readAscImage(const ObjectImage& image, Mesh& mesh);

// The text of "object.asc" for the mesh: positions (one per vertex: the last frame's
// screenVertices for "save obj.") and the triangles, with CR LF line ends.
std::string buildAscText(const Mesh& mesh, const Vec3* positions);

// Writes buildAscText to path through a temporary file renamed over the old one. False when the
// write failed, with the reason in *reason when given; any previous file is then untouched.
bool writeAscFile(const Mesh& mesh, const Vec3* positions, const std::string& path,
                  std::string* reason = nullptr);

}  // namespace ostrevan
