// Any bytes as the look the importer's worker sends through its pipe: the reader must stay
// within the bytes, and what it accepts must write back to exactly the bytes it read; the
// accepted look, made safe for a mesh of a size taken from the input, must index only what it
// holds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "scene/import_look.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ostrevan;
    const std::uint8_t* at = data;
    MeshLook look;
    std::string notice;
    if (!decodeLook(at, data + size, look, notice)) return 0;
    if (at < data || at > data + size) std::abort();
    AnswerSink counted;
    encodeLook(look, notice, counted);
    std::vector<std::uint8_t> again(counted.size());
    AnswerSink written(again.data());
    encodeLook(look, notice, written);
    if (again.size() != static_cast<std::size_t>(at - data) || !std::equal(again.begin(), again.end(), data))
        std::abort();
    const auto vertices = static_cast<std::uint32_t>(look.vertexUVs.size());
    const auto triangles = static_cast<std::uint32_t>(look.triangleMaterials.size());
    sanitizeLook(look, vertices, triangles);
    for (std::uint32_t t = 0; t < triangles; ++t) {
        const Material& m = triangleMaterial(look, t);
        if (m.image >= 0 && (static_cast<std::size_t>(m.image) >= look.images.size() ||
                             look.images[m.image]->texels.size() !=
                                 std::size_t{1} << (look.images[m.image]->widthLog2 + look.images[m.image]->heightLog2)))
            std::abort();
    }
    return 0;
}
