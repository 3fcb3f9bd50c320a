#include "raster/plain_line.h"

namespace ostrevan {

void drawPlainLine(DrawTarget&, int, int, int, int) {}

void drawHorizontalRun(DrawTarget&, int, int, int) {}

}  // namespace ostrevan
