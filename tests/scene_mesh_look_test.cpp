// The look's safety net and the test that decides whether a file opens in its own look.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "scene/mesh_look.h"

namespace ostrevan {
namespace {

TEST(MeshLook, SanitizeMakesEveryIndexAndCoordinateSafe) {
    MeshLook look;
    look.images = {std::make_shared<LookImage>()};
    look.materials = {Material{2, -1, std::nanf(""), 0}, Material{0.5f, 0.5f, 0.5f, 7}};
    look.triangleMaterials = {1, 5, 0};
    look.vertexUVs = {{std::numeric_limits<float>::infinity(), 0.25f}, {0.5f, std::nanf("")}};
    look.vertexColours = {0xff123456u, 0x00abcdefu};
    sanitizeLook(look, 2, 3);
    EXPECT_EQ(look.materials[0], (Material{1, 0, 1, 0}));  // clamped; not a number reads as 1
    EXPECT_EQ(look.materials[1].image, -1);                // no image 7
    EXPECT_EQ(look.triangleMaterials, (std::vector<std::uint32_t>{1, 0, 0}));
    EXPECT_EQ(look.vertexUVs[0], (TextureCoord2{0, 0.25f}));
    EXPECT_EQ(look.vertexUVs[1], (TextureCoord2{0.5f, 0}));
    EXPECT_EQ(look.vertexColours, (std::vector<std::uint32_t>{0x00123456u, 0x00abcdefu}));
    // Arrays of another length than the mesh's are dropped, and a triangle then takes material 0.
    sanitizeLook(look, 3, 2);
    EXPECT_TRUE(look.vertexUVs.empty() && look.vertexColours.empty() && look.triangleMaterials.empty());
    EXPECT_EQ(&triangleMaterial(look, 1), &look.materials[0]);
}

TEST(MeshLook, OwnColoursAreThoseBeyondTheImportersDefault) {
    const struct {
        MeshLook look;
        bool own;
    } cases[] = {
        {MeshLook{}, false},
        {MeshLook{{Material{0.6f, 0.6f, 0.6f, -1}, Material{}}, {}, {}, {}, {}}, false},
        {MeshLook{{Material{0.8f, 0.8f, 0.8f, -1}}, {}, {}, {}, {}}, true},
        {MeshLook{{Material{1, 1, 1, 0}}, {std::make_shared<LookImage>()}, {}, {}, {}}, true},
        {MeshLook{{}, {}, {}, {0x00ffffffu}, {}}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(lookHasOwnColours(c.look), c.own);
}

}  // namespace
}  // namespace ostrevan
