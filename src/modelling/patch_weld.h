#pragma once
// Stitching of tessellated patches: vertices within a tolerance of each other become one.
#include "scene/mesh.h"

namespace ostrevan {

// Welds the mesh's vertices in place. Walking i = 0 .. vertexCount - 1, vertex i (position p)
// absorbs every earlier vertex q not yet absorbed for which, on each of x, y and z,
// fl(p - t) < q <= fl(p + t) (open below, closed above, single precision): their triangle
// corners are renamed to i. A cluster thus collapses onto its member of highest index, whose
// position is kept as it was. The survivors are then numbered 0, 1, ... in ascending old
// index, moved to the front of `vertices`, and vertexCount becomes their number. triangleCount
// and the order of the triangles are unchanged; triangles that collapse stay, degenerate.
// Requires every triangle corner < vertexCount. A vertex with a NaN coordinate matches nothing.
void weldVertices(Mesh& mesh, float tolerance);

}  // namespace ostrevan
