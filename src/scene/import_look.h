#pragma once
// The look of an imported scene: its materials' base colours and base-colour images (embedded
// in the file or beside it), and the look's passage through the importer's pipe.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/isolated.h"
#include "scene/mesh_look.h"

struct aiScene;

namespace ostrevan {

// Fills look.materials and look.images from the scene's materials: the base colour (glTF's, else
// the diffuse colour; white under an image given by a diffuse colour, as viewers show such files)
// and the first base-colour or diffuse image, embedded or a file relative to folder (or its name
// alone in folder). An image that is missing, unreadable or too large is named in notice and its
// material keeps its colour. Decodes in this process: call it in the importer's worker process.
void readSceneLook(const aiScene& scene, const std::string& folder, MeshLook& look, std::string& notice);

// Writes the look and the notice to bytes.
void encodeLook(const MeshLook& look, const std::string& notice, AnswerSink& bytes);

// Reads what encodeLook wrote from at (moved past it), at most up to end. False when the bytes
// are cut short or hold an impossible size.
bool decodeLook(const std::uint8_t*& at, const std::uint8_t* end, MeshLook& look, std::string& notice);

}  // namespace ostrevan
