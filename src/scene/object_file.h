#pragma once
// The object file as a whole: reading it into the ObjectImage, telling the two formats apart,
// building the Mesh from the image, and saving the current object in both formats. The dialog
// and the message boxes stay with the caller; the texts and filters they show are here.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "scene/mesh.h"

namespace ostrevan {

class WorkerPool;

inline constexpr int kObjectKind3ds = 0;
inline constexpr int kObjectKindAsc = 1;
inline constexpr int kObjectKindImported = 2;

inline constexpr char kObjectReadError[] = "Not an 3d object file or read error.";
inline constexpr char kMeshMemoryReason[] = "not enough memory for the mesh";
inline constexpr char kSaveMemoryReason[] = "not enough memory to write the file";
inline constexpr char kAscFileName[] = "object.asc";
inline constexpr char k3dsFileName[] = "object.3ds";

// The open dialog's filters, in order, the first one selected: "All 3D objects" (every format
// the program reads), "3ds objects (*.3ds)", "asc objects (*.asc)", "All files (*.*)".
std::vector<FileFilter> objectFileFilters();

// The extensions saveObjectAs writes: 3ds, asc (the program's writers), then the exporter's.
std::vector<std::string> saveExtensions();

// The save dialog's filters: "All 3D objects" (every format saveObjectAs writes), then one per
// format.
std::vector<FileFilter> saveFileFilters();

// The extensions the program opens (lower case, sorted): 3ds and asc with its own readers, the
// rest through the importer.
std::vector<std::string> objectExtensions();

// kObjectKind3ds when the first 16-bit little-endian word is 0x4d4d ("MM"), else kObjectKindAsc
// (an image shorter than two bytes included).
int objectKindOf(const std::vector<std::uint8_t>& bytes);

// Reads the file at path into image. Files named .3ds or .asc (any letter case), and files whose
// extension the importer does not know, are kept whole for the program's own readers, their kind
// taken from the first word, their up axis k3dsUp; the others are imported (kObjectKindImported)
// with the up axis the importer found. False with a reason
// when the file is missing, not a regular file, larger than kMaxWholeFileBytes (1 GiB: refused unread), unreadable or
// refused by the importer; image is then unchanged.
// `cancel`, when given, stops the importer's worker process once it becomes true; `ahead`, when
// given, makes its pages while the importer's parse leaves cores idle (importMeshFile).
bool loadObjectImage(const std::string& path, ObjectImage& image, std::string& reason,
                     const std::atomic<bool>* cancel = nullptr, PagesAhead* ahead = nullptr);

// Parses the image by its kind (count, allocateMeshArrays(false), read; or the imported geometry)
// into mesh, turned by the image's up axis (turnUp) and placed accordingly. False when the image is rejected or memory is refused (then, for the program's own
// readers, *memoryRefused is set true when given); mesh (arrays and counts) is then exactly as
// before. The caller prepares the mesh with refreshObject after a success. An imported image is
// copied and turned on the participants of pool when one is given.
bool buildMeshFromImage(const ObjectImage& image, Mesh& mesh, bool* memoryRefused = nullptr,
                        WorkerPool* pool = nullptr);

// The look of the object buildMeshFromImage builds from image: the importer's, made safe for the
// mesh (sanitizeLook), or none for the program's own readers.
MeshLook lookOfImage(const ObjectImage& image);

// Why buildMeshFromImage refused image, in words for the user.
std::string imageRejectionReason(const ObjectImage& image);

// loadObjectImage then buildMeshFromImage, with `up` (when given) in place of the file's own up
// axis; image and mesh change only when both succeed. Memory refused for the file's bytes or the
// importer's answer gives kMeshMemoryReason. A `cancel` that has become true stops it before the
// mesh is built. The mesh's arrays are cut from pages made while the importer parses
// (PagesAhead, sized by the file).
bool openObject(const std::string& path, ObjectImage& image, Mesh& mesh, std::string& reason,
                std::optional<int> up = std::nullopt, const std::atomic<bool>* cancel = nullptr);

// The message for a file that could not be opened: kObjectReadError, then a line naming the
// file and the reason.
std::string objectErrorMessage(const std::string& path, const std::string& reason);

struct SaveResult {
    bool ascWritten = false;
    bool threeDsWritten = false;
    std::string ascReason, threeDsReason;  // why a file was not written, in the system's words
};

// Writes kAscFileName and then k3dsFileName into folder from the last frame's screenVertices and
// the triangles; the second is attempted even when the first fails. Each file is replaced only
// by a complete write, so a failure (memory refused for its bytes included) leaves its previous
// content intact.
SaveResult saveObjectFiles(const Mesh& mesh, const std::string& folder = ".");

// Writes the mesh to path in the format its extension names (any letter case): .3ds and .asc
// through the program's writers, .obj, .stl, .ply, .gltf, .glb and .dae (with vertex normals)
// through the exporter; the coordinates are savedCoordinates for the format's up axis (+Y for
// the exporter's formats, k3dsUp for .3ds and .asc), not the view's, with the look where the
// format holds it (exportMeshFiles; an OBJ's material library and images and a COLLADA file's
// images are written beside it, named after it). Each file is replaced only by a complete write.
// False with a reason otherwise: the system's words for a refused write, kSaveMemoryReason when
// the memory for the file's bytes is refused.
bool saveObjectAs(const Mesh& mesh, const MeshLook& look, const std::string& path, std::string& reason);

}  // namespace ostrevan
