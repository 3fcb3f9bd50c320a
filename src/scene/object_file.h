#pragma once
// The object file as a whole: reading it into the ObjectImage, telling the two formats apart,
// building the Mesh from the image, and saving the current object in both formats. The dialog
// and the message boxes stay with the caller; the texts and filters they show are here.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "scene/mesh.h"

namespace ostrevan {

inline constexpr int kObjectKind3ds = 0;
inline constexpr int kObjectKindAsc = 1;

inline constexpr char kObjectReadError[] = "Not an 3d object file or read error.";
inline constexpr char kAscFileName[] = "object.asc";
inline constexpr char k3dsFileName[] = "object.3ds";
inline constexpr char kAscWriteError[] = "Could not write object.asc.";
inline constexpr char k3dsWriteError[] = "Could not write object.3ds.";

// The open dialog's filters, in order, the first one selected: "3ds objects (*.3ds)",
// "asc objects (*.asc)", "All files (*.*)".
std::vector<FileFilter> objectFileFilters();

// kObjectKind3ds when the first 16-bit little-endian word is 0x4d4d ("MM"), else kObjectKindAsc
// (an image shorter than two bytes included).
int objectKindOf(const std::vector<std::uint8_t>& bytes);

// Reads the whole file at path into image (bytes, size, kind). False when it cannot be read, is
// not a regular file or is larger than kMaxWholeFileBytes (1 GiB: refused unread); image is then
// unchanged. The caller shows kObjectReadError.
bool loadObjectImage(const std::string& path, ObjectImage& image);

// Parses the image by its kind (count, allocateMeshArrays(false), read) into mesh. False when
// the image is rejected or memory is refused; mesh (arrays and counts) is then exactly as before.
// The caller prepares the mesh with refreshObject after a success, or shows kObjectReadError.
bool buildMeshFromImage(const ObjectImage& image, Mesh& mesh);

struct SaveResult {
    bool ascWritten = false;
    bool threeDsWritten = false;
};

// Writes kAscFileName and then k3dsFileName into folder from the last frame's screenVertices and
// the triangles; the second is attempted even when the first fails. Each file is replaced only
// by a complete write, so a failure leaves its previous content intact.
SaveResult saveObjectFiles(const Mesh& mesh, const std::string& folder = ".");

}  // namespace ostrevan
