// generate.cpp -- Generate_New / Generate_Close: a shape's polygon mesh in
// file space.
//
// Mesh shapes (status 0x2000 without a patch, or any non-patch shape with
// vertices) give a copy of their vertices, each passed through the transform,
// their face list and their pairs (the shape's hard edges as vertex index
// pairs).  Patch shapes (0x20000 with a patch record) give their
// tessellation.  Other shapes (groups, empty non-mesh shapes) give null.
// Option 0x4 (the smoothed mesh) gives the mesh unchanged: the stand-in does
// no subdivision.  Other option bits are ignored.
#include <cstring>

#include "zureru/meshaccess.h"
#include "zureru/patch.h"

namespace standin::internal {

namespace {

bool isPatchShape(const HostShape *shape) {
    return (shape->status & HOST_STATUS_PATCH) != 0 && shape->patch != nullptr;
}

bool isMeshShape(const HostShape *shape) {
    if (isPatchShape(shape)) return false;
    if ((shape->status & HOST_STATUS_MESH) != 0) return true;
    return shape->vertices != nullptr && shape->vertexCount > 0;
}

GeneratedMesh *copyMesh(const HostShape *shape, HostTransformFn transform) {
    const int32_t vertices = usableVertices(shape);
    const int32_t words = usableFaceWords(shape);
    const std::vector<int32_t> empty;
    const std::vector<int32_t> &pairs = shape->host != nullptr ? shape->host->pairs : empty;
    const auto pairCount = static_cast<int32_t>(pairs.size() / 2);
    GeneratedMesh *mesh = allocateMesh(vertices, 0, words, pairCount);
    if (mesh == nullptr) return nullptr;
    mesh->faceCount = words > 0 ? shape->faceCount : 0;
    if (vertices > 0) std::memcpy(mesh->vertices, shape->vertices, sizeof(float) * 3 * vertices);
    if (words > 0) std::memcpy(mesh->faceList, shape->faceList, sizeof(int32_t) * words);
    if (pairCount > 0) std::memcpy(mesh->pairList, pairs.data(), sizeof(int32_t) * 2 * pairCount);
    if (transform != nullptr)
        for (int32_t i = 0; i < vertices; ++i) transform(mesh->vertices + 3 * i, 1);
    return mesh;
}

} // namespace

GeneratedMesh *allocateMesh(int32_t vertices, int32_t faces, int32_t faceWords, int32_t pairs) {
    auto *mesh = static_cast<GeneratedMesh *>(allocateBlock(BlockKind::Plain, sizeof(GeneratedMesh)));
    if (mesh == nullptr) return nullptr;
    mesh->vertices = static_cast<float *>(allocateBlock(BlockKind::Plain, sizeof(float) * 3 * static_cast<std::size_t>(vertices)));
    mesh->faceList = static_cast<int32_t *>(allocateBlock(BlockKind::Plain, sizeof(int32_t) * static_cast<std::size_t>(faceWords)));
    mesh->pairList = static_cast<int32_t *>(allocateBlock(BlockKind::Plain, sizeof(int32_t) * 2 * static_cast<std::size_t>(pairs)));
    if (mesh->vertices == nullptr || mesh->faceList == nullptr || mesh->pairList == nullptr) {
        Generate_Close(mesh);
        return nullptr;
    }
    mesh->vertexCount = vertices;
    mesh->faceCount = faces;
    mesh->faceListLength = faceWords;
    mesh->pairCount = pairs;
    return mesh;
}

} // namespace standin::internal

using namespace standin::internal;

extern "C" {

GeneratedMesh *Generate_New(HostShape *shape, int32_t options, HostTransformFn transform) {
    (void)options;
    if (shape == nullptr) return nullptr;
    try {
        if (isPatchShape(shape)) return tessellatePatch(shape, transform);
        if (isMeshShape(shape)) return copyMesh(shape, transform);
    } catch (...) {
        recordAllocationFailure(); // the tessellation's own memory ran short
    }
    return nullptr;
}

void Generate_Close(GeneratedMesh *mesh) {
    if (mesh == nullptr) return;
    Free(mesh->vertices);
    Free(mesh->faceList);
    Free(mesh->pairList);
    Free(mesh);
}

} // extern "C"
