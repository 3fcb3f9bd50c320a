#pragma once
// Mesh files of the common formats (OBJ, STL, PLY, OFF, glTF, COLLADA, FBX, 3MF, ...) read
// through Assimp into one joined triangle mesh.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/mesh.h"

struct aiScene;

namespace ostrevan {

class WorkerPool;

// The library's post-processing steps of every import: triangulation and its own check of the
// scene (aiProcess_Triangulate | aiProcess_ValidateDataStructure).
inline constexpr unsigned kImportSteps = 0x8u | 0x400u;

// The file-name extensions the importer reads, lower case without the dot, sorted.
std::vector<std::string> importExtensions();

// True when the importer reads files with this extension (lower case, without the dot).
bool importableExtension(const std::string& extension);

// Imports the file at path (which the caller has checked is a regular file) through joinScene,
// the library's parser running in a worker process with a time limit (10 s and one more per
// MiB). Leniently: a file that only the library's own check refuses is read again without it,
// its faces naming missing vertices and its empty meshes dropped, and object.notice names
// what was skipped. The look comes along (readSceneLook, images looked for beside the file; those
// that cannot be used are named in the notice too). The up axis is the one the scene's metadata
// names, else the one the format defines where the library does not turn it (3MF: +Z), else
// kImportedUp. The positions and triangles stay in the worker's answer, mapped into this process.
// False with a reason when the library refuses
// the file, crashes or takes too long, or joinScene refuses the scene (no triangle left); object
// is then unchanged. Further files the scene names (buffers, materials, images) are read only when
// they are regular files. `cancel`, when given, stops the worker process once it becomes true
// (see runIsolated). `ahead`, when given, makes its pages while the worker's parse runs on one
// of its threads, on the cores of the others.
bool importMeshFile(const std::string& path, ImportedObject& object, std::string& reason,
                    const std::atomic<bool>* cancel = nullptr, PagesAhead* ahead = nullptr);

// The same, as leniently, for a file held in memory, parsed in this process (its look takes the
// images embedded in it); extension names its format ("" lets the library guess).
bool importMeshMemory(const std::uint8_t* data, std::size_t size, const std::string& extension,
                      MeshGeometry& geometry, std::string& reason);

// Joins the triangles of every mesh of the scene into one: each mesh placed by its node's
// accumulated transform (a mesh shown by several nodes once per node), polygons as the library
// triangulated them, points and lines dropped, corners at the same position with the same normal
// (as the file gives it, or none), texture coordinate and colour made one vertex; the look's
// per-triangle materials (the meshes' material indices) and, where a mesh has them, the first
// colour set and texture coordinates per vertex;
// the up axis is the one the scene's metadata names (FBX), else kImportedUp. The work is shared
// among the participants of `pool` when one is given, with the same result to the bit.
// False with a reason when no triangle remains, a face names a missing vertex, a coordinate is
// not finite, or the counts pass kMaxMeshElements (both counts named); geometry is then
// unchanged.
bool joinScene(const aiScene& scene, MeshGeometry& geometry, std::string& reason, WorkerPool* pool = nullptr);

// joinScene with its keys' hashes cut to the bits of hashBits (joinScene keeps them all): a mask
// that keeps few bits makes many different keys share a hash, which the join must still tell
// apart. The same geometry whatever the mask.
bool joinSceneWithHashBits(const aiScene& scene, std::uint64_t hashBits, MeshGeometry& geometry,
                           std::string& reason, WorkerPool* pool = nullptr);

}  // namespace ostrevan
