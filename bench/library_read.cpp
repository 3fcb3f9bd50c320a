// ostrevan-library-read FILE: reads FILE with Assimp alone, with the post-processing steps of
// the program's importer, and nothing else: the yardstick bench/open_vs_library.py times the
// program's whole open against. Exit status 0 when the library gave a scene, 1 otherwise.
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <cstdio>

#include "scene/mesh_import.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ostrevan-library-read FILE\n");
        return 2;
    }
    // Never deleted: the read alone is timed, not the taking apart of the scene.
    Assimp::Importer& importer = *new Assimp::Importer;
    const aiScene* scene = importer.ReadFile(argv[1], ostrevan::kImportSteps);
    if (scene == nullptr) {
        std::fprintf(stderr, "%s: %s\n", argv[1], importer.GetErrorString());
        return 1;
    }
    unsigned faces = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) faces += scene->mMeshes[m]->mNumFaces;
    std::printf("%u meshes, %u faces\n", scene->mNumMeshes, faces);
    return 0;
}
