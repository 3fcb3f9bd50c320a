/*
 * Turns the materials of an assimp scene into a MeshLook and carries that look through a flat byte
 * stream. readSceneLook takes each texture from embeddedImage or fileImage, which give either a
 * LookImage or a reason that ends up in the notice. encodeLook and decodeLook mirror each other:
 * the stream has no tags, so a field added, moved or resized in one must change in the other.
 * Values travel as raw memory, so both ends need the same type layouts and byte order.
 */
#include "scene/import_look.h"

#include <assimp/material.h>
#include <assimp/scene.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/files.h"
#include "shading/image_texture.h"

namespace ostrevan {

namespace {

// The largest image file read beside a model.
constexpr std::uint64_t kMaxImageFileBytes = std::uint64_t{256} << 20;

// An embedded texture as a LookImage: compressed bytes (mHeight 0) through the decoder, raw texels
// checked against the limit.
bool embeddedImage(const aiTexture& texture, LookImage& image, std::string& reason) {
    // With mHeight 0, mWidth is the length in bytes, not in texels. The format hint, such as
    // "png", gets a dot in front so that lowerExtension can treat it like a file name.
    if (texture.mHeight == 0)
        return lookImageFromBytes(reinterpret_cast<const std::uint8_t*>(texture.pcData), texture.mWidth,
                                  lowerExtension(std::string(".") + texture.achFormatHint), image, reason);
    // Multiplied in 64 bits, because 65536 x 65536 would wrap to 0 in 32 bits and pass. The test
    // comes before the buffer is allocated.
    if (std::uint64_t{texture.mWidth} * texture.mHeight > kMaxImagePixels) {
        reason = "larger than 8192 x 8192";
        return false;
    }
    std::vector<std::uint8_t> rgb(std::size_t{texture.mWidth} * texture.mHeight * 3);
    // The channels are copied by name because aiTexel is stored blue first, while the resampler
    // gets red, green, blue. Alpha is dropped.
    for (std::size_t i = 0; i < std::size_t{texture.mWidth} * texture.mHeight; ++i) {
        rgb[i * 3] = texture.pcData[i].r;
        rgb[i * 3 + 1] = texture.pcData[i].g;
        rgb[i * 3 + 2] = texture.pcData[i].b;
    }
    resampleToLookImage(rgb.data(), static_cast<int>(texture.mWidth), static_cast<int>(texture.mHeight),
                        std::size_t{texture.mWidth} * 3, image);
    return true;
}

// The name with its %XX escapes (as a glTF URI writes them) decoded.
std::string percentDecoded(const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Both hex digits must be there, or the "%" is copied as it stands; this also keeps
        // std::stoi from throwing. In "a%20b" the escape at 1 gives a space, i moves to 3, and the
        // loop goes on with "b" at 4.
        if (name[i] == '%' && i + 2 < name.size() && std::isxdigit(static_cast<unsigned char>(name[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 2]))) {
            out += static_cast<char>(std::stoi(name.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += name[i];
        }
    }
    return out;
}

// An image file named by a material: the name as given (backslashes as slashes, then with its
// %XX escapes decoded) relative to folder, then its last part alone in folder.
bool fileImage(std::string name, const std::string& folder, LookImage& image, std::string& reason) {
    for (char& c : name)
        if (c == '\\') c = '/';
    const std::string prefix = folder.empty() ? "" : folder + "/";
    const auto placed = [&](const std::string& n) { return !n.empty() && n[0] == '/' ? n : prefix + n; };
    std::string path = placed(name);
    // A candidate replaces path only while the current path has a problem, so the first usable one
    // wins. For "art/wood.png" in folder "m" the last try is "m/wood.png". A name without a slash
    // gives npos + 1, which is 0, and so is kept whole.
    for (const std::string& other : {placed(percentDecoded(name)), prefix + name.substr(name.find_last_of('/') + 1)})
        if (!regularFileProblem(path, kMaxImageFileBytes).empty()) path = other;
    reason = regularFileProblem(path, kMaxImageFileBytes);
    if (!reason.empty()) return false;
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(path, bytes)) {
        reason = "could not be read";
        return false;
    }
    return lookImageFromBytes(bytes.data(), bytes.size(), lowerExtension(path), image, reason);
}

// Copies the object's memory as it is, so T must be trivially copyable and hold no pointers.
template <class T>
void put(AnswerSink& bytes, const T& value) {
    bytes.put(&value, sizeof value);
}

template <class T>
void putArray(AnswerSink& bytes, const std::vector<T>& values) {
    // The prefix counts elements, not bytes, and is 64 bits wide because getArray reads it back as
    // such.
    put(bytes, static_cast<std::uint64_t>(values.size()));
    bytes.put(values.data(), values.size() * sizeof(T));
}

// Reads one value or array from the pipe's bytes, refusing to run past their end.
struct Reader {
    // A reference to the caller's pointer, so each successful read moves the caller's position
    // too, even when a later read fails.
    const std::uint8_t*& at;
    const std::uint8_t* end;
    template <class T>
    bool get(T& value) {
        if (static_cast<std::size_t>(end - at) < sizeof value) return false;
        // memcpy rather than a cast, since the position in the stream need not be aligned for T.
        std::memcpy(&value, at, sizeof value);
        at += sizeof value;
        return true;
    }
    template <class T>
    bool getArray(std::vector<T>& values) {
        std::uint64_t count = 0;
        // Dividing the bytes left avoids the overflow that multiplying a huge count could cause.
        // With 100 bytes left and 12-byte elements, a count above 8 is refused before anything is
        // resized.
        if (!get(count) || count > static_cast<std::size_t>(end - at) / sizeof(T)) return false;
        values.resize(count);
        // An empty vector may have a null data(), which memcpy must not be given even for zero
        // bytes.
        if (count > 0) std::memcpy(values.data(), at, count * sizeof(T));
        at += count * sizeof(T);
        return true;
    }
};

}  // namespace

void readSceneLook(const aiScene& scene, const std::string& folder, MeshLook& look, std::string& notice) {
    std::map<std::string, int> imageOf;  // what a texture name gave: an image index, or -1
    for (unsigned i = 0; i < scene.mNumMaterials; ++i) {
        const aiMaterial* source = scene.mMaterials[i];
        Material m;
        // A null material still adds an entry, so that the entries stay in step with the scene's
        // material numbers.
        if (source == nullptr) {
            look.materials.push_back(m);
            continue;
        }
        aiColor4D colour(1, 1, 1, 1);
        // base is remembered because it decides below whether the colour still tints an image. If
        // neither colour is present, the initial white stands.
        const bool base = source->Get(AI_MATKEY_BASE_COLOR, colour) == AI_SUCCESS;
        if (!base) source->Get(AI_MATKEY_COLOR_DIFFUSE, colour);
        aiString name;
        if (source->GetTexture(aiTextureType_BASE_COLOR, 0, &name) != AI_SUCCESS &&
            source->GetTexture(aiTextureType_DIFFUSE, 0, &name) != AI_SUCCESS)
            name.Clear();
        const std::string texture = name.C_Str();
        if (!texture.empty()) {
            // The name is entered as -1 before loading, so a texture shared by several materials
            // is loaded once, and one that fails is reported once. Later materials with that name
            // just take the stored index.
            auto [entry, fresh] = imageOf.try_emplace(texture, -1);
            if (fresh) {
                auto image = std::make_shared<LookImage>();
                std::string reason;
                // Finds names that refer into the scene, such as "*0"; a null result means the
                // name is tried as a file.
                const aiTexture* embedded = scene.GetEmbeddedTexture(texture.c_str());
                const bool ok = embedded ? embeddedImage(*embedded, *image, reason)
                                         : fileImage(texture, folder, *image, reason);
                if (ok) {
                    entry->second = static_cast<int>(look.images.size());
                    look.images.push_back(std::move(image));
                } else {
                    notice += (notice.empty() ? "" : "; ") + std::string("image ") + texture + ": " + reason;
                }
            }
            m.image = entry->second;
        }
        // A diffuse colour of 0.8 under a loaded image becomes 1.0, while a base colour of 0.5
        // stays and tints it. If the image failed, m.image is -1 and the colour is kept either
        // way.
        const bool plainUnderImage = m.image >= 0 && !base;
        m.red = plainUnderImage ? 1.0f : colour.r;
        m.green = plainUnderImage ? 1.0f : colour.g;
        m.blue = plainUnderImage ? 1.0f : colour.b;
        look.materials.push_back(m);
    }
}

void encodeLook(const MeshLook& look, const std::string& notice, AnswerSink& bytes) {
    putArray(bytes, look.materials);
    putArray(bytes, look.triangleMaterials);
    putArray(bytes, look.vertexColours);
    putArray(bytes, look.vertexUVs);
    put(bytes, static_cast<std::uint64_t>(look.images.size()));
    // Each image must be non-null. The sides go out as 32-bit logarithms, the widths decodeLook
    // reads.
    for (const auto& image : look.images) {
        put(bytes, static_cast<std::int32_t>(image->widthLog2));
        put(bytes, static_cast<std::int32_t>(image->heightLog2));
        putArray(bytes, image->texels);
    }
    putArray(bytes, std::vector<char>(notice.begin(), notice.end()));
}

bool decodeLook(const std::uint8_t*& at, const std::uint8_t* end, MeshLook& look, std::string& notice) {
    Reader in{at, end};
    // Filled apart from look, so that a failure at any point leaves look and notice as they were;
    // only at may have moved.
    MeshLook decoded;
    std::uint64_t images = 0;
    if (!in.getArray(decoded.materials) || !in.getArray(decoded.triangleMaterials) ||
        !in.getArray(decoded.vertexColours) || !in.getArray(decoded.vertexUVs) || !in.get(images))
        return false;
    // The image count needs no limit of its own: each pass consumes at least 16 bytes or fails,
    // and nothing is reserved from the count.
    for (std::uint64_t i = 0; i < images; ++i) {
        auto image = std::make_shared<LookImage>();
        std::int32_t w = 0, h = 0;
        // The range tests come first so that the shift is valid. The texel count must then match
        // the sides exactly: w = 3 and h = 2 need 32 texels.
        if (!in.get(w) || !in.get(h) || w < 0 || h < 0 || w > kLookImageSideLog2 || h > kLookImageSideLog2 ||
            !in.getArray(image->texels) || image->texels.size() != std::size_t{1} << (w + h))
            return false;
        image->widthLog2 = w;
        image->heightLog2 = h;
        decoded.images.push_back(std::move(image));
    }
    std::vector<char> text;
    if (!in.getArray(text)) return false;
    look = std::move(decoded);
    notice.assign(text.begin(), text.end());
    return true;
}

}  // namespace ostrevan
