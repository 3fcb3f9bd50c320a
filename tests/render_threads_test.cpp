// The frame driver's worker threads against the same work done on one thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/pages.h"
#include "render/frame.h"
#include "render/setup.h"
#include "scene/preparation.h"
#include "shading/bump_map.h"
#include "shading/light_maps.h"
#include "shading/lights.h"
#include "shading/textures.h"

namespace ostrevan {
namespace {

// An icosahedron-like fan: a mesh that reaches every band and quadrant of a small viewport.
void buildMesh(Mesh& mesh) {
    mesh.vertexCount = 12;
    mesh.triangleCount = 20;
    ASSERT_TRUE(allocateMeshArrays(mesh, false));
    // With the golden ratio as t, the twelve vertices are equally far from the origin, at about
    // 1.9 before the zoom.
    const float t = 1.618034f;
    const Vec3 v[12] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                        {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    const Triangle f[20] = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11},
                            {1, 5, 9}, {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                            {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8}, {3, 8, 9},
                            {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
    std::copy(v, v + 12, mesh.vertices.data());
    std::copy(f, f + 20, mesh.triangles.data());
    refreshObject(mesh, 3);
}

// A sphere of 16 rings of 32 quads (1024 triangles, those at the poles degenerate), wide enough
// at the test's zoom to leave the viewport at the top and bottom.
void buildSphere(Mesh& mesh) {
    const int rings = 16, segments = 32;
    // This makes 17 * 32 = 544 vertices. Both poles get a full ring of 32 coinciding vertices,
    // which is where the degenerate triangles come from.
    mesh.vertexCount = (rings + 1) * segments;
    mesh.triangleCount = 2 * rings * segments;
    ASSERT_TRUE(allocateMeshArrays(mesh, false));
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const double polar = 3.14159265358979 * r / rings, around = 6.28318530717959 * s / segments;
            mesh.vertices[r * segments + s] = {static_cast<float>(std::sin(polar) * std::cos(around)),
                                               static_cast<float>(std::cos(polar)),
                                               static_cast<float>(std::sin(polar) * std::sin(around))};
        }
    std::uint32_t t = 0;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // The modulo closes the ring: at s = 31 the neighbour b is column 0 of the same ring,
            // not the first vertex of the next one.
            const std::uint32_t a = r * segments + s, b = r * segments + (s + 1) % segments;
            mesh.triangles[t++] = {a, a + segments, b};
            mesh.triangles[t++] = {b, a + segments, b + segments};
        }
    refreshObject(mesh, 0);
}

// Owns everything a frame needs, so that two scenes can render independently and be compared.
// context() hands out raw pointers into these members, so the scene must outlive the context and
// its buffers must not be resized meanwhile.
struct Scene {
    Viewport viewport;
    std::vector<std::uint32_t> frame;
    std::vector<std::int32_t> depth;
    Mesh mesh;
    RotationState rotation;
    std::unique_ptr<ShadingResources> shading = std::make_unique<ShadingResources>();
    DrawTarget drawTarget;
    // Sized from viewport, which therefore has to stay declared earlier: members are initialised
    // in declaration order.
    std::vector<std::uint8_t> shadowMask = std::vector<std::uint8_t>(std::size_t{viewport.VW} * viewport.VH);
    ShadowState shadow;
    std::unique_ptr<WorkerPool> pool;
    std::unique_ptr<BandWork> bands = std::make_unique<BandWork>();
    ShadowWork shadowWork;

    // A viewport of width x height pixels.
    explicit Scene(int threads = 4, int width = 96, int height = 64)
        : viewport(*makeViewport(kPanelWidth + width, kBottomStrip + height)), pool(std::make_unique<WorkerPool>(threads)) {
        const std::size_t pixels = std::size_t{viewport.VW} * viewport.VH;
        frame.assign(pixels, 0);
        depth.assign(pixels, 0);
        // The lights must be in place and normalised before the two map builders below read them.
        std::ranges::copy(defaultLights(), shading->lights);
        normalizeLights(shading->lights);
        buildEnvironmentMap(shading->lights, shading->environmentMap);
        buildShadeMap(shading->lights, shading->shadeMap);
        fillStripeTexture(shading->textureMap);
        // The fixed seed gives separate scenes the same bump map; without it their frames could
        // not be compared pixel for pixel.
        RandomGenerator random{1234};
        buildBumpMap(BumpSource::Random, shading->textureMap, random, shading->bumpMap);
        rotation.zoom = 20;
        rotation.angleX = 30;
        rotation.angleY = 50;
    }

    FrameContext context() {
        // The same depth words are passed as integers and as floats. Which view is meaningful
        // depends on the model, as does the value they are cleared to.
        FrameTarget target{frame.data(), depth.data(), reinterpret_cast<float*>(depth.data()),
                           viewport.VW, viewport.VH};
        return {&viewport, target, &mesh, &rotation, shading.get(), &drawTarget, ExtraPoints{}, &shadow,
                shadowMask.data(), pool.get(), bands.get(), &shadowWork};
    }

    // One whole frame, nothing dragged.
    void render(const FrameSettings& settings) {
        // The local context hides the member of the same name. Both stages get this one context,
        // the transform first, since rasterizing needs the transformed vertices.
        FrameContext frame = context();
        transformFrame(settings, frame);
        rasterizeFrame(settings, frame);
    }
};

// A textured look for the mesh: one material under a 4 x 4 image, texture coordinates from the
// positions, and vertex colours.
MeshLook testLook(const Mesh& mesh) {
    MeshLook look;
    auto image = std::make_shared<LookImage>();
    // Both logarithms are 2, so the image is 4 x 4 and needs exactly the 16 texels allocated next.
    image->widthLog2 = image->heightLog2 = 2;
    image->texels.resize(16);
    for (std::uint32_t i = 0; i < 16; ++i) image->texels[i] = 0x00302010u * (i + 1);
    look.images = {image};
    look.materials = {Material{1, 0.5f, 1, 0}};
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i) {
        look.vertexUVs.push_back({mesh.vertices[i].x, mesh.vertices[i].y});
        // The modulo keeps the channels from borrowing from one another: the largest step, 63,
        // subtracts 0x3f7ebd and leaves 0xc08142.
        look.vertexColours.push_back(0x00ffffffu - 0x00010203u * (i % 64));
    }
    return look;
}

// The settings that draw `model`: a shading model, or kFileLook for the file's look.
FrameSettings settingsFor(int model, const MeshLook& look) {
    FrameSettings settings;
    // The file's look is no shading model of its own here: the flag selects it, with kPhong filled
    // in as the model. The settings keep only the address of look, so it must outlive them.
    settings.shadingModel = model == kFileLook ? kPhong : model;
    settings.fileLook = model == kFileLook;
    settings.look = &look;
    return settings;
}

// The frame of `model` drawn band after band on this thread by drawTriangles, the bands being
// the halves (models 0 to 8) or the quadrants (model 15) of the viewport.
std::vector<std::uint32_t> sequentialFrame(Scene& scene, int model, const MeshLook& look) {
    scene.render(settingsFor(model, look));  // leaves the rotation, the maps and the matrices of this frame
    std::fill(scene.frame.begin(), scene.frame.end(), 0u);
    // The clear value comes as raw bits, either an integer or a float pattern, so it is stored
    // unconverted in the integer view.
    std::fill(scene.depth.begin(), scene.depth.end(), static_cast<std::int32_t>(depthClearValue(model)));
    Mesh& mesh = scene.mesh;
    // Starting again from the object's vertices drops the centre offset left by the render above.
    // Positions take the zoom, while normals use the plain rotation so that the zoom does not
    // scale them.
    transformPoints(mesh.vertices, mesh.screenVertices, mesh.vertexCount, scene.rotation.zoomedMatrix);
    transformPoints(mesh.vertexNormals, mesh.rotatedNormals, mesh.vertexCount, scene.rotation.rotationMatrix);
    FrameContext context = scene.context();
    if (model == 0) {
        // A pool of one and its own work area keep the reference shadow pass apart from the
        // scene's threads. It has to run here, while the screen vertices are still relative to the
        // origin.
        WorkerPool alone(1);
        ShadowWork work;
        drawShadowPass(mesh, scene.shadow, scene.shading->textureMap, scene.viewport, context.target,
                       scene.shadowMask.data(), alone, work);
    }
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i) {
        // The halving is done in integers, so the origin lands on a whole pixel: column 48 for a
        // width of 96.
        mesh.screenVertices[i].x += static_cast<float>(scene.viewport.VW / 2);
        mesh.screenVertices[i].y += static_cast<float>(scene.viewport.VH / 2);
    }
    const TriangleSource source{&mesh, scene.shading.get(), scene.shadow.spotLightPosition, model, &look};
    // Models 9 to 14 are drawn in a single call, model 15 in four and the others in two. Too few
    // calls would leave part of the reference frame black.
    const int bands = model >= 9 && model <= 14 ? 1 : model == 15 ? 4 : 2;
    for (int band = 0; band < bands; ++band) drawTriangles(source, band, context.target, scene.drawTarget);
    return scene.frame;
}

// Compares whole frames for two meshes, six thread counts and every model number up to kFileLook
// with a reference drawn band by band.
TEST(RenderFrameThreads, EveryThreadCountDrawsTheSameFrameForEveryModel) {
    // The icosahedron's faces each cross several bands; the sphere's many small triangles fill
    // the bins unevenly and reach past the viewport's edges.
    for (const auto build : {buildMesh, buildSphere}) {
        const float zoom = build == buildMesh ? 20.0f : 45.0f;
        Scene reference(1);
        build(reference.mesh);
        reference.rotation.zoom = zoom;
        const MeshLook look = testLook(reference.mesh);
        std::vector<std::vector<std::uint32_t>> expected;
        for (int model = 0; model <= kFileLook; ++model) {
            expected.push_back(sequentialFrame(reference, model, look));
            // Guards against two black frames passing as equal. Model 14 is exempt from this
            // check, but its frame is still compared below.
            if (shadingModelDrawn(model) && model != 14) {
                EXPECT_NE(std::count(expected[model].begin(), expected[model].end(), 0u),
                          static_cast<long>(expected[model].size()))
                    << "model " << model << " drew nothing";
            }
        }
        for (const int threads : {1, 2, 3, 4, 7, 16}) {
            Scene scene(threads);
            build(scene.mesh);
            scene.rotation.zoom = zoom;
            // One scene runs through all the models in turn, so anything a model leaves in the
            // buffers, bins or maps must not show in the next frame.
            for (int model = 0; model <= kFileLook; ++model) {
                scene.render(settingsFor(model, look));
                EXPECT_EQ(scene.frame, expected[model]) << "model " << model << ", " << threads << " threads";
            }
        }
    }
}

TEST(RenderFrameThreads, BandsClearAndDrawEveryPixelOfALargeViewport) {
    // Large enough for several bands per participant; whatever the buffers held before, each
    // band clears its own pixels.
    Scene reference(1, 480, 360);
    // Both scenes need the same mesh and zoom, as the look built from the reference mesh is used
    // for both.
    buildSphere(reference.mesh);
    reference.rotation.zoom = 250;
    for (const int threads : {1, 2, 7}) {
        Scene scene(threads, 480, 360);
        buildSphere(scene.mesh);
        scene.rotation.zoom = 250;
        const MeshLook look = testLook(reference.mesh);
        for (const int model : {1, 2, 5, 8, 11, 15, kFileLook}) {
            const std::vector<std::uint32_t> expected = sequentialFrame(reference, model, look);
            std::fill(scene.frame.begin(), scene.frame.end(), 0x5a5a5a5au);
            // As an integer, -1 is far below the clear value 327680000, and as float bits it is a
            // NaN, so depth that a band failed to clear would disturb the drawing.
            std::fill(scene.depth.begin(), scene.depth.end(), -1);
            scene.render(settingsFor(model, look));
            EXPECT_EQ(scene.frame, expected) << "model " << model << ", " << threads << " threads";
        }
    }
}

// Rotation and zoom leave the origin where it is, so vertex 0 shows the centre offset alone: (48,
// 32) in the default 96 x 64 viewport. The products are all zero, which allows exact comparison.
TEST(RenderFrameThreads, OriginLandsOnTheCentreWithDepthZero) {
    Scene scene;
    buildMesh(scene.mesh);
    scene.mesh.vertices[0] = {0, 0, 0};
    scene.render(FrameSettings{});
    EXPECT_EQ(scene.mesh.screenVertices[0].x, static_cast<float>(scene.viewport.VW / 2));
    EXPECT_EQ(scene.mesh.screenVertices[0].y, static_cast<float>(scene.viewport.VH / 2));
    EXPECT_EQ(scene.mesh.screenVertices[0].z, 0.0f);
}

// The three renders build on each other: a full frame, then a blurred one that must inherit it,
// then an unblurred one that must not.
TEST(RenderFrameThreads, MotionBlurKeepsAFadedTrailWhileOffStartsBlack) {
    Scene scene;
    buildMesh(scene.mesh);
    FrameSettings settings;
    settings.shadingModel = 2;
    scene.render(settings);
    scene.rotation.zoom = 0.001f;                      // the next frame draws almost nothing
    // The zoom has changed but nothing has been rendered since, so this still counts the pixels of
    // the first frame.
    const auto drawn = std::count_if(scene.frame.begin(), scene.frame.end(), [](auto p) { return p != 0; });
    settings.motionBlur = true;
    scene.render(settings);
    const auto trail = std::count_if(scene.frame.begin(), scene.frame.end(), [](auto p) { return p != 0; });
    // The shrunken mesh adds next to nothing, so these pixels must come from the previous frame.
    // Half is enough because fading can turn dark pixels black.
    EXPECT_GT(trail, drawn / 2);
    settings.motionBlur = false;
    scene.render(settings);
    const auto after = std::count_if(scene.frame.begin(), scene.frame.end(), [](auto p) { return p != 0; });
    // The tiny mesh may still cover a few pixels, hence a small limit instead of zero.
    EXPECT_LT(after, 10);
}

}  // namespace
}  // namespace ostrevan
