/*
 * Turns the edited profile into the mesh of a swept object, on a choice of object, a segment
 * switch or a plain rebuild. All three paths run through rebuildSweptObject, which redraws the
 * panel and then hands the editor to one generator. The generators write into arrays the mesh
 * already has, so only choosing an object can allocate.
 */
#include "modelling/sweep_commands.h"

#include "scene/preparation.h"

namespace ostrevan {

namespace {

// Fresh arrays for the largest swept object; on refusal the counts go back to the mesh's own.
bool allocateSweepArrays(Mesh& mesh) {
    // allocateMeshArrays sizes the arrays from the mesh's counts, so these are saved and raised
    // before the call.
    const std::uint32_t vertexCount = mesh.vertexCount, triangleCount = mesh.triangleCount;
    mesh.vertexCount = kSweepAllocationVertices;
    mesh.triangleCount = kSweepAllocationTriangles;
    if (allocateMeshArrays(mesh, false)) return true;
    mesh.vertexCount = vertexCount;
    mesh.triangleCount = triangleCount;
    return false;
}

bool runGenerator(SweptObject object, const ProfileEditor& editor, SweepScratch& scratch, Mesh& mesh,
                  int textureMapping) {
    switch (object) {
        case SweptObject::revolution: return buildRevolution(editor, scratch, mesh, textureMapping);
        case SweptObject::pipe: return buildPipe(editor, scratch, mesh, textureMapping);
        case SweptObject::revolutionPipe: return buildRevolutionPipe(editor, scratch, mesh, textureMapping);
        case SweptObject::none: break;
    }
    return false;
}

}  // namespace

bool rebuildSweptObject(SweptObject object, ProfileEditor& editor, std::uint32_t* panel,
                        SweepScratch& scratch, Mesh& mesh, int textureMapping) {
    if (object == SweptObject::none) return false;
    // Must come first: the generator reads the samples this call recomputes, and would otherwise
    // sweep the old curve.
    drawProfilePanel(editor.curve, panel);
    return runGenerator(object, editor, scratch, mesh, textureMapping);
}

bool chooseSweptObject(SweptObject object, ProfileEditor& editor, std::uint32_t* panel,
                       SweepScratch& scratch, Mesh& mesh, int textureMapping) {
    if (object == SweptObject::none) return false;
    const bool fresh = object == SweptObject::revolution;
    // "pipe" and "r.sp" normally follow "r.s." and reuse its arrays; anything smaller (a refused
    // allocation kept an earlier, smaller mesh) would be overrun, so it is replaced first.
    const bool tooSmall = !fresh && !rebuildSweptObject(object, editor, panel, scratch, mesh, textureMapping);
    if (fresh || tooSmall) {
        if (!allocateSweepArrays(mesh)) return false;
        if (!rebuildSweptObject(object, editor, panel, scratch, mesh, textureMapping)) return false;
    }
    refreshObject(mesh, textureMapping);
    return true;
}

bool switchCurrentSegment(int curObjectState, ProfileEditor& editor, std::uint32_t* panel,
                          SweepScratch& scratch, Mesh& mesh, int textureMapping) {
    const SweptObject object = sweptObjectOf(curObjectState);
    if (object == SweptObject::none) return false;
    // Swaps 0 and 1, the only values that index the two segments.
    editor.currentSegment = static_cast<std::uint8_t>(1 - editor.currentSegment);
    rebuildSweptObject(object, editor, panel, scratch, mesh, textureMapping);
    return true;
}

}  // namespace ostrevan
