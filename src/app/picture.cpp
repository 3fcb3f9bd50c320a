/*
 * Renders an object file into pictures held in memory, drawing each frame enlarged and averaging
 * it down. The lights, maps and shadow are prepared once and only read while drawing. For each
 * object the views of all frames are worked out first, because their joint extent decides the
 * picture size, zoom and centre. Each frame is then transformed, rasterized, resolved to RGBA and
 * handed to the caller's callback before the next one reuses the same buffers.
 */
#include "app/picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "app/camera.h"
#include "platform/pages.h"
#include "render/frame.h"
#include "scene/object_file.h"
#include "scene/preparation.h"
#include "shading/bump_map.h"
#include "shading/light_maps.h"
#include "shading/lights.h"
#include "shading/textures.h"

namespace ostrevan {

namespace {

// The seed of the random bump map of every picture.
constexpr std::uint16_t kPictureBumpSeed = 0;

// The per-frame buffers of one picture size, from page memory.
struct SampleBuffers {
    std::size_t pixels = 0;
    PageArray<std::uint32_t> frame;
    PageArray<std::int32_t> depth;
    PageArray<std::uint8_t> shadowMask;

    explicit SampleBuffers(std::size_t count)
        : pixels(count), frame(count * 4), depth(count * 4), shadowMask(count) {}
    // Must hold before the data pointers are used; one refused buffer is enough to give up the
    // picture.
    bool complete() const { return frame && depth && shadowMask; }
};

// The extent of the object's vertices seen through every view, at zoom 1: x and y ranges.
struct Extent {
    // Starts inside out, so the first vertex sets both ends of each range; with no vertices it
    // stays so, which viewedExtent detects.
    double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
};

Extent viewedExtent(const Mesh& mesh, const std::vector<std::array<std::array<double, 3>, 3>>& views) {
    Extent e;
    for (const auto& m : views) {
        for (std::uint32_t i = 0; i < mesh.vertexCount; ++i) {
            const Vec3 v = mesh.vertices[i];
            // Vertices are row vectors, so view x comes from column 0 and view y from column 1.
            // Depth has no part in the fit.
            const double x = v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0];
            const double y = v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1];
            e.minX = std::min(e.minX, x);
            e.maxX = std::max(e.maxX, x);
            e.minY = std::min(e.minY, y);
            e.maxY = std::max(e.maxY, y);
        }
    }
    // The negated comparison catches a mesh without vertices, where the minimum is still above the
    // maximum. Together with the finite checks it yields a zero extent, which the caller handles
    // without dividing by it.
    if (!(e.minX <= e.maxX) || !std::isfinite(e.minX) || !std::isfinite(e.maxX) || !std::isfinite(e.minY) ||
        !std::isfinite(e.maxY))
        e = Extent{0, 0, 0, 0};
    return e;
}

// The mean of each pixel's samples over the background, into the picture (see the header).
void resolveSamples(const SampleBuffers& buffers, int pitch, std::uint32_t depthClear, int samples,
                    const Background& background, Picture& picture) {
    const int n = samples * samples;
    const std::uint32_t fill[3] = {background.colour >> 16 & 0xff, background.colour >> 8 & 0xff,
                                   background.colour & 0xff};
    // The same memory is offered to the renderer as integers and as floats, so depth is read here
    // as raw 32-bit words to go with the clear value.
    const auto* depth = reinterpret_cast<const std::uint32_t*>(buffers.depth.data());
    picture.rgba.resize(static_cast<std::size_t>(picture.width) * picture.height * 4);
    std::uint8_t* out = picture.rgba.data();
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x, out += 4) {
            std::uint32_t sum[3] = {0, 0, 0};
            int covered = 0;
            for (int sy = 0; sy < samples; ++sy) {
                // The pitch is the viewport's, which can exceed the picture's sample width: a
                // picture 5 samples wide has a viewport of 8, so row 1 starts at 8, not 5.
                const std::size_t row = static_cast<std::size_t>(y * samples + sy) * pitch + x * samples;
                for (int sx = 0; sx < samples; ++sx) {
                    const std::uint32_t colour = buffers.frame[row + sx] & 0x00ffffff;
                    if (backgroundPixel(colour, depth[row + sx], depthClear)) continue;
                    ++covered;
                    sum[0] += colour >> 16;
                    sum[1] += colour >> 8 & 0xff;
                    sum[2] += colour & 0xff;
                }
            }
            // Colour is averaged over covered samples only, so the edges do not darken; coverage
            // goes into alpha. With 2 x 2 samples, 3 covered and a red sum of 300, red is (300 +
            // 1) / 3 = 100 and alpha (765 + 2) / 4 = 191. A pixel with none covered becomes 0
            // throughout.
            if (background.transparent) {
                for (int c = 0; c < 3; ++c)
                    out[c] = static_cast<std::uint8_t>(covered ? (sum[c] + covered / 2) / covered : 0);
                out[3] = static_cast<std::uint8_t>((255 * covered + n / 2) / n);
            } else {
                // Uncovered samples count as background. In the same case with a fill of 255, the
                // result is (300 + 255 + 2) / 4 = 139, where the 2 rounds to nearest.
                for (int c = 0; c < 3; ++c)
                    out[c] = static_cast<std::uint8_t>((sum[c] + (n - covered) * fill[c] + n / 2) / n);
                out[3] = 255;
            }
        }
    }
}

}  // namespace

// The lights are normalized before the two maps are built from them. When the texture fails to
// load, the bump map and the shadow plane are not prepared yet, so the resources must not be used
// after false.
bool preparePictureResources(const std::string& texturePath, PictureResources& resources, std::string& reason) {
    ShadingResources& shading = resources.shading;
    std::ranges::copy(defaultLights(), shading.lights);
    normalizeLights(shading.lights);
    buildEnvironmentMap(shading.lights, shading.environmentMap);
    buildShadeMap(shading.lights, shading.shadeMap);
    // The stripes remain when no texture path is given.
    fillStripeTexture(shading.textureMap);
    if (!texturePath.empty() && !loadTextureFile(texturePath, shading.textureMap, reason)) return false;
    RandomGenerator random;
    seedRandom(random, kPictureBumpSeed);
    buildBumpMap(BumpSource::Random, shading.textureMap, random, shading.bumpMap);
    normalizeShadowPlane(resources.shadow.shadowPlane);
    return true;
}

void pictureView(double azimuth, double elevation, double view[3][3]) {
    const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::copy(&identity[0][0], &identity[0][0] + 9, &view[0][0]);
    // A picture seen from above has its top towards the viewer: the middle-button orbit's
    // downward pitch.
    turnAboutScreenAxes(view, azimuth * std::numbers::pi / 180, elevation * std::numbers::pi / 180);
}

bool renderObjectPictures(const std::string& path, std::optional<int> up, const PictureOptions& options,
                          const std::function<const PictureResources&()>& resources, WorkerPool& pool,
                          const std::function<void(int, const Picture&)>& take, std::string& reason) {
    ObjectImage image;
    Mesh mesh;
    if (!openObject(path, image, mesh, reason, up)) return false;
    refreshObject(mesh, 0, &pool);  // "tex. mapp." as the window starts: p.xy

    // A turntable of 0 still gives one picture.
    const int frames = std::max(1, options.turntable);
    std::vector<std::array<std::array<double, 3>, 3>> views(frames);
    for (int k = 0; k < frames; ++k) {
        double view[3][3];
        // With 4 frames the azimuths are 0, 90, 180 and 270 degrees past the start; 360 is left
        // out because it would repeat frame 0.
        const double azimuth = options.azimuth.value_or(0) + 360.0 * k / frames;
        pictureView(azimuth, options.elevation.value_or(startElevation(mesh)), view);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) views[k][r][c] = view[r][c];
    }
    const Extent extent = viewedExtent(mesh, views);
    const double spanX = extent.maxX - extent.minX, spanY = extent.maxY - extent.minY;

    int width = options.width, height = options.height;
    // The longer span gets the full length: with longest 400 and spans 2 by 1 the size is 400 x
    // 200. Equal or zero spans keep the square, and a flat object still gets at least 1 pixel.
    if (options.longest > 0) {
        width = height = options.longest;
        if (spanX > spanY)
            height = std::max(1, static_cast<int>(std::lround(options.longest * spanY / spanX)));
        else if (spanY > spanX)
            width = std::max(1, static_cast<int>(std::lround(options.longest * spanX / spanY)));
    }
    const int samples = options.samples;
    const int sampleWidth = width * samples, sampleHeight = height * samples;
    // The viewport is even and at least 8 x 8 on each side; the picture is its top left corner.
    const int viewportWidth = std::max(kMinViewport, (sampleWidth + 1) & ~1);
    // Rounds up to even, then applies the minimum: 75 becomes 76, 74 stays, and 5 becomes 6 and
    // then 8.
    const int viewportHeight = std::max(kMinViewport, (sampleHeight + 1) & ~1);

    // The tighter direction decides: 400 x 300 samples with spans 2 and 1 allow 200 and 300, so
    // fit is 200. A zero span sets no limit; if both are zero, fit stays at HUGE_VAL and the zoom
    // falls back to half the sample height.
    double fit = HUGE_VAL;
    if (spanX > 0) fit = sampleWidth / spanX;
    if (spanY > 0) fit = std::min(fit, sampleHeight / spanY);
    const float zoom = fit == HUGE_VAL ? static_cast<float>(sampleHeight / 2)
                                       : std::clamp(static_cast<float>(kFitShare * fit), kMinZoom, kMaxZoom);
    Viewport viewport{};
    // These fields hold 16 bits, so the enlarged size plus panel or strip must stay below 65536.
    viewport.SW = static_cast<std::uint16_t>(viewportWidth + kPanelWidth);
    viewport.SH = static_cast<std::uint16_t>(viewportHeight + kBottomStrip);
    viewport.VW = static_cast<std::uint16_t>(viewportWidth);
    viewport.VH = static_cast<std::uint16_t>(viewportHeight);
    // The centre moves so that the middle of the extent lands in the middle of the picture.
    const double middleX = (extent.minX + extent.maxX) / 2, middleY = (extent.minY + extent.maxY) / 2;
    // Uses the sample size, not the viewport's, as the picture may be smaller. With 400 samples,
    // zoom 180 and middle 0.5 the centre is 200 - 90 = 110, which puts x = 0.5 at 200.
    viewport.centre[0] = static_cast<std::int32_t>(std::lround(sampleWidth / 2.0 - zoom * middleX));
    viewport.centre[1] = static_cast<std::int32_t>(std::lround(sampleHeight / 2.0 - zoom * middleY));

    SampleBuffers buffers(static_cast<std::size_t>(viewportWidth) * viewportHeight);
    if (!buffers.complete()) {
        reason = "not enough memory for a picture of this size";
        return false;
    }
    // The file's own look where it has one, as the window opens it, unless --model asks otherwise.
    const MeshLook look = lookOfImage(image);
    FrameSettings settings;
    settings.shadingModel = options.model.value_or(kPhong);
    settings.fileLook = !options.model && lookHasOwnColours(look);
    settings.look = &look;
    RotationState rotation;
    rotation.zoom = zoom;
    rotation.orbited = true;
    DrawTarget drawTarget;
    BandWork bands;
    ShadowWork shadowWork;
    std::int32_t* depth = buffers.depth.data();
    // Asked for only after the object is open and the buffers are granted, since the call may
    // block; a failure above returns without waiting.
    const PictureResources& drawn = resources();
    // Holds pointers to the locals above, so a new orbit written into rotation reaches the
    // renderer without rebuilding the context.
    FrameContext context{&viewport,
                         FrameTarget{buffers.frame.data(), depth, reinterpret_cast<float*>(depth), viewportWidth,
                                     viewportHeight},
                         &mesh, &rotation, &drawn.shading, &drawTarget, ExtraPoints{}, &drawn.shadow,
                         buffers.shadowMask, &pool, &bands, &shadowWork};
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.alpha = options.background.transparent;
    for (int k = 0; k < frames; ++k) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) rotation.orbit[r][c] = views[k][r][c];
        // A failure here ends the run, but frames already passed to take stay delivered.
        if (!transformFrame(settings, context) || !rasterizeFrame(settings, context)) {
            reason = kMeshMemoryReason;
            return false;
        }
        resolveSamples(buffers, viewportWidth, depthClearValue(drawnModel(settings)), samples, options.background,
                       picture);
        // The same Picture is overwritten by the next frame, so take must write or copy what it
        // needs before it returns.
        take(k, picture);
    }
    return true;
}

}  // namespace ostrevan
