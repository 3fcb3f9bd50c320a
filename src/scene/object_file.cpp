#include "scene/object_file.h"

#include <utility>

#include "platform/files.h"
#include "scene/file_3ds.h"
#include "scene/file_asc.h"

namespace ostrevan {

std::vector<FileFilter> objectFileFilters() {
    return {{"3ds objects (*.3ds)", {"*.3ds"}},
            {"asc objects (*.asc)", {"*.asc"}},
            {"All files (*.*)", {"*.*"}}};
}

int objectKindOf(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= 2 && bytes[0] == 0x4d && bytes[1] == 0x4d ? kObjectKind3ds
                                                                      : kObjectKindAsc;
}

bool loadObjectImage(const std::string& path, ObjectImage& image) {
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(path, bytes)) return false;
    image.size = static_cast<std::uint32_t>(bytes.size());  // at most kMaxWholeFileBytes
    image.kind = objectKindOf(bytes);
    image.bytes = std::move(bytes);
    return true;
}

bool buildMeshFromImage(const ObjectImage& image, Mesh& mesh) {
    // The object is built in a fresh record and takes the place of the current one only when
    // complete, so that a rejection at any step leaves the current object whole.
    Mesh fresh;
    const bool is3ds = image.kind == kObjectKind3ds;
    bool ok = is3ds ? count3dsImage(image, fresh) : countAscImage(image, fresh);
    ok = ok && allocateMeshArrays(fresh, false);
    ok = ok && (is3ds ? read3dsImage(image, fresh) : readAscImage(image, fresh));
    if (!ok) {
        releaseMeshArrays(fresh, false);
        return false;
    }
    releaseMeshArrays(mesh, false);
    mesh = fresh;
    return true;
}

SaveResult saveObjectFiles(const Mesh& mesh, const std::string& folder) {
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    SaveResult result;
    result.ascWritten = writeAscFile(mesh, prefix + kAscFileName);
    result.threeDsWritten = write3dsFile(mesh, prefix + k3dsFileName);
    return result;
}

}  // namespace ostrevan
