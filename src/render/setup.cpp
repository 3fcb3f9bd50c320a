#include "render/setup.h"

namespace ostrevan {

void drawTriangles(const TriangleSource&, int, FrameTarget&, DrawTarget&) {}

}  // namespace ostrevan
