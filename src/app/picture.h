#pragma once
// Pictures without a window: an object file rendered from its start view (or a given one) into
// a picture of its own size, with no panel, no name strip and no display.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/threads.h"
#include "render/shadow.h"
#include "shading/resources.h"

namespace ostrevan {

// A finished picture: width x height pixels of 8-bit red, green, blue and alpha, top row first.
// `alpha` says whether the alpha channel says anything (transparent background); without it
// every alpha is 255.
struct Picture {
    int width = 0, height = 0;
    bool alpha = false;
    std::vector<std::uint8_t> rgba;
};

// What every picture reads and none changes: the default lights and their two tables, the
// texture ("str." or --texture), the bump map from a fixed seed (so that a picture depends only
// on its input) and the shadow. Shared by the threads of a many-file run.
struct PictureResources {
    ShadingResources shading;
    ShadowState shadow;
};

// Builds the resources; false with a reason when the texture file cannot be loaded.
bool preparePictureResources(const std::string& texturePath, PictureResources& resources, std::string& reason);

// The view of a picture as a turn of row vectors (object to view, the object's up axis already
// turned up): the turn by `azimuth` degrees about the picture's vertical axis, then the tilt by
// `elevation` degrees towards the viewer (positive: seen from above).
void pictureView(double azimuth, double elevation, double view[3][3]);

// The pictures of one object file, opened with the up axis `up` (or the file's own), drawn in
// --model's shading model, or without it in the file's own look where the file has colours or
// images of its own (model 15 where it has none): one, or the
// `turntable` frames of one whole turn about the up axis (frame k turned by k / turntable of a
// turn), seen as --view says or from the start view's elevation. Every frame uses the same zoom and centre,
// chosen so that the object in all of them spans 0.9 of the picture. The size is W x H, or for
// --size N the object's aspect (its extent over all frames) with N on the longer side. With
// --aa N the frame is drawn N times as wide and high and each pixel is the mean of its N x N
// samples; the background fills the samples nothing was drawn on (transparent: alpha is the
// share of covered samples, colour their mean). False with a reason when the file cannot be
// opened or memory is refused. Each frame goes to `take` (frame number, picture) as soon as it
// is drawn. `resources` is asked for the maps and the shadow to draw with once the object is
// open (it may wait for them to be made).
bool renderObjectPictures(const std::string& path, std::optional<int> up, const PictureOptions& options,
                          const std::function<const PictureResources&()>& resources, WorkerPool& pool,
                          const std::function<void(int, const Picture&)>& take, std::string& reason);

}  // namespace ostrevan
