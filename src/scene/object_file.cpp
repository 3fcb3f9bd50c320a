#include "scene/object_file.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <utility>

#include "platform/files.h"
#include "platform/isolated.h"
#include "platform/threads.h"
#include "scene/file_3ds.h"
#include "scene/file_asc.h"
#include "scene/mesh_export.h"
#include "scene/mesh_import.h"
#include "scene/placement.h"

namespace ostrevan {

namespace {

constexpr char kAllObjects[] = "All 3D objects";

bool ownReaderExtension(const std::string& extension) {
    return extension == "3ds" || extension == "asc";
}

std::vector<std::string> patternsOf(const std::vector<std::string>& extensions) {
    std::vector<std::string> patterns;
    for (const std::string& extension : extensions) patterns.push_back("*." + extension);
    return patterns;
}

// The imported geometry as a fresh Mesh, turned from the file's axes to `up` as it is copied, on
// the participants of pool when one is given; false when it is empty, too large or names a
// vertex it does not hold.
bool buildImportedMesh(const ImportedObject& geometry, int up, Mesh& fresh, WorkerPool* pool) {
    if (geometry.vertices.empty() || geometry.triangles.empty() ||
        geometry.vertices.size() > kMaxMeshElements || geometry.triangles.size() > kMaxMeshElements)
        return false;
    fresh.vertexCount = static_cast<decltype(fresh.vertexCount)>(geometry.vertices.size());
    fresh.triangleCount = static_cast<decltype(fresh.triangleCount)>(geometry.triangles.size());
    if (!allocateMeshArrays(fresh, false)) return false;
    const std::uint32_t vertexCount = fresh.vertexCount, triangleCount = fresh.triangleCount;
    turnVertices(geometry.vertices.data(), fresh.vertices.data(), vertexCount, fresh.placement.up, up, pool);
    fresh.placement.up = up;
    std::atomic<bool> named{true};  // every corner names a vertex the mesh holds
    forPieces(pool, triangleCount, pieceSizeFor(pool, triangleCount), [&](std::uint32_t begin, std::uint32_t end, std::uint32_t) {
        bool inside = true;
        for (std::uint32_t t = begin; t < end; ++t) {
            const Triangle& triangle = geometry.triangles[t];
            inside = inside && triangle.v[0] < vertexCount && triangle.v[1] < vertexCount && triangle.v[2] < vertexCount;
            fresh.triangles[t] = triangle;
        }
        if (!inside) named.store(false, std::memory_order_relaxed);
    });
    return named.load(std::memory_order_relaxed);
}

// Why an image of `kind` was refused, in words for the user.
std::string rejectionReasonOfKind(int kind) {
    switch (kind) {
        case kObjectKind3ds:
            return "not a readable 3DS object (broken chunks or no triangles)";
        case kObjectKindAsc:
            return "not a readable ASC object (no complete vertex and face lists)";
        default: return kMeshMemoryReason;
    }
}

// The result of a write, false when memory for the file's bytes was refused (then
// *memoryRefused is set when given): a save that runs out of memory fails like any other.
template <typename Write>
bool writtenUnlessMemoryRefused(const Write& write, bool* memoryRefused = nullptr) {
    try {
        return write();
    } catch (const std::bad_alloc&) {
        if (memoryRefused) *memoryRefused = true;
        return false;
    }
}

// saveObjectAs without the memory guard. The formats the exporter writes are +Y up; .3ds and
// .asc files are written as they open.
bool writeObjectAs(const Mesh& mesh, const MeshLook& look, const std::string& path, std::string& reason) {
    const std::string extension = lowerExtension(path);
    const bool own = ownReaderExtension(extension);
    std::vector<Vec3> positions, normals;
    savedCoordinates(mesh, own ? k3dsUp : kImportedUp, positions, normals);
    bool written = false;
    if (extension == "3ds") {
        written = write3dsFile(mesh, positions.data(), path, &reason);
    } else if (extension == "asc") {
        written = writeAscFile(mesh, positions.data(), path, &reason);
    } else {
        const std::size_t slash = path.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
        const std::string name = path.substr(folder.size());
        std::vector<ExportFile> files;
        if (!exportMeshFiles(mesh, positions.data(), normals.data(), look, extension,
                             name.substr(0, name.find_last_of('.')), files, reason)) {
            if (extension.empty()) reason = "the name has no extension to choose the format by";
            return false;
        }
        // The files beside the object first: the object is written only once they are there.
        written = true;
        for (std::size_t i = files.size(); written && i-- > 0;)
            written = writeWholeFile(i == 0 ? path : folder + files[i].name, files[i].bytes.data(),
                                     files[i].bytes.size(), &reason);
    }
    return written;
}

// The memory of the mesh arrays built from the file at path, as far as its size tells, at most a
// quarter of what the importer's worker may take; 0 when the file cannot be looked at, and for
// the program's own readers, which have no worker to wait for. A binary STL, each corner a
// vertex of its own, takes 3.6 bytes per byte of the file; formats that share their vertices
// take less (a GLB or a binary PLY about 2, an OBJ 0.6).
std::size_t meshBytesAhead(const std::string& path) {
    const std::string extension = lowerExtension(path);
    if (ownReaderExtension(extension)) return 0;
    const std::uint64_t bytesPerFileByte = extension == "stl" ? 4 : 2;
    return static_cast<std::size_t>(std::min(bytesPerFileByte * fileBytes(path), isolatedMemory() / 4));
}

}  // namespace

std::vector<std::string> saveExtensions() {
    std::vector<std::string> extensions{"3ds", "asc"};
    for (std::string& extension : exportExtensions()) extensions.push_back(std::move(extension));
    return extensions;
}

std::vector<FileFilter> objectFileFilters() {
    return {{kAllObjects, patternsOf(objectExtensions())},
            {"3ds objects (*.3ds)", {"*.3ds"}},
            {"asc objects (*.asc)", {"*.asc"}},
            {"All files (*.*)", {"*.*"}}};
}

std::vector<FileFilter> saveFileFilters() {
    const std::vector<std::string> extensions = saveExtensions();
    std::vector<FileFilter> filters{{kAllObjects, patternsOf(extensions)}};
    for (const std::string& extension : extensions)
        filters.push_back({extension + " objects (*." + extension + ")", {"*." + extension}});
    return filters;
}

std::vector<std::string> objectExtensions() {
    std::vector<std::string> extensions = importExtensions();
    extensions.push_back("3ds");
    extensions.push_back("asc");
    std::ranges::sort(extensions);
    extensions.erase(std::unique(extensions.begin(), extensions.end()), extensions.end());
    return extensions;
}

int objectKindOf(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= 2 && bytes[0] == 0x4d && bytes[1] == 0x4d ? kObjectKind3ds
                                                                      : kObjectKindAsc;
}

bool loadObjectImage(const std::string& path, ObjectImage& image, std::string& reason,
                     const std::atomic<bool>* cancel, PagesAhead* ahead) {
    reason = regularFileProblem(path, kMaxWholeFileBytes);
    if (!reason.empty()) return false;
    const std::string extension = lowerExtension(path);
    if (!ownReaderExtension(extension) && importableExtension(extension)) {
        ImportedObject geometry;
        if (!importMeshFile(path, geometry, reason, cancel, ahead)) return false;
        image = ObjectImage{};
        image.kind = kObjectKindImported;
        image.up = geometry.up;
        image.imported = std::move(geometry);
        return true;
    }
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(path, bytes)) {
        reason = "the file could not be read";
        return false;
    }
    image.size = static_cast<std::uint32_t>(bytes.size());  // at most kMaxWholeFileBytes
    image.kind = objectKindOf(bytes);
    image.up = k3dsUp;
    image.bytes = std::move(bytes);
    image.imported = ImportedObject{};
    return true;
}

bool buildMeshFromImage(const ObjectImage& image, Mesh& mesh, bool* memoryRefused, WorkerPool* pool) {
    // The object is built in a fresh record and takes the place of the current one only when
    // complete, so that a rejection at any step leaves the current object whole.
    Mesh fresh;
    bool ok = false;
    if (image.kind == kObjectKindImported) {
        ok = buildImportedMesh(image.imported, image.up, fresh, pool);
    } else {
        const bool is3ds = image.kind == kObjectKind3ds;
        ok = is3ds ? count3dsImage(image, fresh) : countAscImage(image, fresh);
        if (ok && !allocateMeshArrays(fresh, false)) {
            if (memoryRefused) *memoryRefused = true;
            return false;
        }
        ok = ok && (is3ds ? read3dsImage(image, fresh) : readAscImage(image, fresh));
    }
    if (!ok) return false;
    fresh.placement.source = image.kind;
    turnMesh(fresh, image.up, pool);
    mesh = std::move(fresh);
    return true;
}

MeshLook lookOfImage(const ObjectImage& image) {
    if (image.kind != kObjectKindImported) return {};
    MeshLook look = image.imported.look;
    sanitizeLook(look, static_cast<std::uint32_t>(image.imported.vertices.size()),
                 static_cast<std::uint32_t>(image.imported.triangles.size()));
    return look;
}

std::string imageRejectionReason(const ObjectImage& image) { return rejectionReasonOfKind(image.kind); }

bool openObject(const std::string& path, ObjectImage& image, Mesh& mesh, std::string& reason,
                std::optional<int> up, const std::atomic<bool>* cancel) {
    ObjectImage fresh;
    // The pages of the mesh's arrays, made while the importer parses (the reserve goes, with the
    // pages no array took, when the open ends).
    PagesAhead ahead(meshBytesAhead(path));
    // The file's bytes, or the importer's answer, may need more memory than is left: refused,
    // that is a file that cannot be opened, with image and mesh untouched.
    try {
        if (!loadObjectImage(path, fresh, reason, cancel, &ahead)) return false;
    } catch (const std::bad_alloc&) {
        reason = kMeshMemoryReason;
        return false;
    }
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
        reason = "cancelled";
        return false;
    }
    if (up) fresh.up = *up;
    bool memoryRefused = false;
    // Made only now: the importer's fork above is not to meet threads of this pool.
    std::optional<WorkerPool> pool;
    if (fresh.kind == kObjectKindImported) pool.emplace(isolatedThreadCount());
    if (!buildMeshFromImage(fresh, mesh, &memoryRefused, pool ? &*pool : nullptr)) {
        const std::string extension = lowerExtension(path);
        // A file without the 3DS signature is tried as ASC whatever its name; when that fails
        // too, a ".3ds" file is named for the format its name promises.
        const bool named3ds = extension == "3ds";
        reason = memoryRefused ? kMeshMemoryReason
                 : fresh.kind == kObjectKindAsc && !ownReaderExtension(extension)
                     ? "unknown format (neither a 3DS or ASC object nor a format the importer reads)"
                     : rejectionReasonOfKind(named3ds ? kObjectKind3ds : fresh.kind);
        return false;
    }
    image = std::move(fresh);
    return true;
}

std::string objectErrorMessage(const std::string& path, const std::string& reason) {
    return std::string(kObjectReadError) + "\n" + path + ": " + reason;
}

SaveResult saveObjectFiles(const Mesh& mesh, const std::string& folder) {
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    SaveResult result;
    bool ascMemory = false, threeDsMemory = false;
    result.ascWritten = writtenUnlessMemoryRefused(
        [&] { return writeAscFile(mesh, mesh.screenVertices, prefix + kAscFileName, &result.ascReason); },
        &ascMemory);
    result.threeDsWritten = writtenUnlessMemoryRefused(
        [&] { return write3dsFile(mesh, mesh.screenVertices, prefix + k3dsFileName, &result.threeDsReason); },
        &threeDsMemory);
    if (ascMemory) result.ascReason = kSaveMemoryReason;
    if (threeDsMemory) result.threeDsReason = kSaveMemoryReason;
    return result;
}

bool saveObjectAs(const Mesh& mesh, const MeshLook& look, const std::string& path, std::string& reason) {
    bool memoryRefused = false;
    const bool written =
        writtenUnlessMemoryRefused([&] { return writeObjectAs(mesh, look, path, reason); }, &memoryRefused);
    if (memoryRefused) reason = kSaveMemoryReason;
    return written;
}

}  // namespace ostrevan
