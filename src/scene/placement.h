#pragma once
// The object between its model coordinates and the coordinates of the file it came from: turning
// it to another up axis, and its positions and normals as a saved file holds them.
#include <vector>

#include "platform/threads.h"
#include "scene/mesh.h"

namespace ostrevan {

// Writes target[i] = turnUp(unturnUp(source[i], from), up) for count vertices (target may be
// source): a turn that only swaps and negates coordinates, worked out once for all of them. The
// vertices are shared among the participants of pool when one is given.
void turnVertices(const Vec3* source, Vec3* target, std::uint32_t count, int from, int up, WorkerPool* pool);

// Turns the mesh's vertices from its placement's up axis to `up` (both turns undone and made
// exactly) and records the new axis. The caller refreshes the normals. The vertices are shared
// among the participants of pool when one is given.
void turnMesh(Mesh& mesh, int up, WorkerPool* pool = nullptr);

// Folds a move of every vertex, model' = model * factor + shift (factor > 0), into the placement,
// so that it still gives the file's coordinates.
void foldSimilarity(MeshPlacement& placement, double factor, const double shift[3]);

// The same for vertices moved from before[0..count) to after[0..count) by a uniform scale and a
// shift that are not known as such (subdivision's turn back from the screen): both are taken from
// the two bounding boxes, the scale along the axis of largest extent. A placement of vertices
// without extent is left as it is.
void followSimilarity(MeshPlacement& placement, const Vec3* before, const Vec3* after, std::uint32_t count);

// The positions and vertex normals to save in a format whose up axis is formatUp, whatever the
// view: for an object read from a file its placement undone (the file's own coordinates and
// units, every edit since carried along), for a built-in object its model coordinates; then
// turned from the object's up axis to formatUp, so that the saved file, opened again, stands as
// the object stood. positions and normals get one entry per vertex.
void savedCoordinates(const Mesh& mesh, int formatUp, std::vector<Vec3>& positions, std::vector<Vec3>& normals);

}  // namespace ostrevan
