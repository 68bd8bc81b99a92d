// assimp_counts -- what Assimp itself reads from a model, without
// post-processing, printed as "MESHES VERTICES FACES": for every mesh of
// every node, its faces of three or more corners whose corners all lie at
// finite positions, and the distinct
// positions (after the node transforms) of the vertices they use; meshes
// without such faces count nothing.  Exit 1 with Assimp's message when it
// does not read the file.  A program of its own, so that a model that
// brings Assimp down takes no test run with it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>
#include <set>
#include <tuple>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

namespace {

struct Counts {
    long long meshes = 0, vertices = 0, faces = 0;
};

void addNode(const aiScene &scene, const aiNode &node, const aiMatrix4x4 &parent, Counts &counts) {
    const aiMatrix4x4 transform = parent * node.mTransformation;
    for (unsigned m = 0; m < node.mNumMeshes; ++m) {
        const aiMesh &mesh = *scene.mMeshes[node.mMeshes[m]];
        std::set<std::tuple<float, float, float>> positions;
        long long faces = 0;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace &face = mesh.mFaces[f];
            if (face.mNumIndices < 3) continue;
            std::vector<aiVector3D> corners;
            for (unsigned k = 0; k < face.mNumIndices; ++k)
                corners.push_back(transform * mesh.mVertices[face.mIndices[k]]);
            if (!std::all_of(corners.begin(), corners.end(), [](const aiVector3D &p) {
                    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
                }))
                continue;
            ++faces;
            for (const aiVector3D &p : corners)
                positions.insert({p.x + 0.0f, p.y + 0.0f, p.z + 0.0f});
        }
        if (faces > 0) {
            ++counts.meshes;
            counts.faces += faces;
            counts.vertices += (long long)positions.size();
        }
    }
    for (unsigned c = 0; c < node.mNumChildren; ++c)
        addNode(scene, *node.mChildren[c], transform, counts);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: assimp_counts MODEL\n");
        return 2;
    }
    Assimp::Importer importer;
    const aiScene *scene = importer.ReadFile(argv[1], 0);
    if (!scene || !scene->mRootNode) {
        std::printf("%s\n", importer.GetErrorString());
        return 1;
    }
    Counts counts;
    addNode(*scene, *scene->mRootNode, aiMatrix4x4(), counts);
    std::printf("%lld %lld %lld\n", counts.meshes, counts.vertices, counts.faces);
    return 0;
}
