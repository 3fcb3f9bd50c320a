#pragma once
// The commands and rebuilds that drive the swept objects: "cur object" for "r.s.", "pipe" and
// "r.sp", "cur.segm.", and the rebuild after every profile or orientation drag.
#include <cstdint>

#include "modelling/profile.h"
#include "modelling/sweeps.h"
#include "scene/mesh.h"

namespace ostrevan {

// Redraws the panel (which recomputes the samples), then runs the generator of `object`.
// Returns false when nothing was built (object none, or mesh arrays too small).
bool rebuildSweptObject(SweptObject object, ProfileEditor& editor, std::uint32_t* panel,
                        SweepScratch& scratch, Mesh& mesh, int textureMapping);

// The "cur object" command for a swept object: "r.s." sets the counts to 1440 vertices and 2304
// triangles and allocates fresh arrays; "pipe" and "r.sp" build into the current arrays and only
// allocate that way when those are too small for them. Then panel, generator, refreshObject.
// When the allocation is refused the previous mesh and its counts stay as they were and false is
// returned.
bool chooseSweptObject(SweptObject object, ProfileEditor& editor, std::uint32_t* panel,
                       SweepScratch& scratch, Mesh& mesh, int textureMapping);

// "cur.segm." for the "cur object" state curObjectState (0..5): with a swept object current the
// other segment becomes current and the object is rebuilt (returns true); otherwise nothing.
bool switchCurrentSegment(int curObjectState, ProfileEditor& editor, std::uint32_t* panel,
                          SweepScratch& scratch, Mesh& mesh, int textureMapping);

}  // namespace ostrevan
