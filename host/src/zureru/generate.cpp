// generate.cpp -- Generate_New / Generate_Close: a shape's polygon mesh in
// file space.
//
// Mesh shapes (status 0x2000 without a patch, or any non-patch shape with
// vertices) give their vertices, each passed through the transform, their
// face list and their pairs (the shape's hard edges as vertex index pairs);
// arrays that need no change are handed out as the shape's own, which the
// mesh record does not free.  Patch shapes (0x20000 with a patch record) give their
// tessellation.  Other shapes (groups, empty non-mesh shapes) give null.
// Option 0x4 (the smoothed mesh) gives the mesh unchanged: the stand-in does
// no subdivision.  Other option bits are ignored.
#include <algorithm>
#include <cstring>

#include "zureru/blocks.h"
#include "zureru/meshaccess.h"
#include "zureru/patch.h"

namespace standin::internal {

namespace {

constexpr int32_t kOptionSmoothed = 0x4;

bool isPatchShape(const HostShape *shape) {
    return (shape->status & HOST_STATUS_PATCH) != 0 && shape->patch != nullptr;
}

bool isMeshShape(const HostShape *shape) {
    if (isPatchShape(shape)) return false;
    if ((shape->status & HOST_STATUS_MESH) != 0) return true;
    return shape->vertices != nullptr && shape->vertexCount > 0;
}

// A generated mesh as the host allocates it: the record the filters see,
// then which of its arrays the record owns (the others are the shape's).
struct MeshBlock {
    GeneratedMesh mesh;
    uint32_t owns;
};
constexpr uint32_t kOwnsVertices = 1, kOwnsFaces = 2, kOwnsPairs = 4;
constexpr uint32_t kOwnsAll = kOwnsVertices | kOwnsFaces | kOwnsPairs;

GeneratedMesh *newMeshRecord(uint32_t owns) {
    auto *block = static_cast<MeshBlock *>(allocateBlock(BlockKind::Plain, sizeof(MeshBlock)));
    if (block == nullptr) return nullptr;
    block->owns = owns;
    return &block->mesh;
}

// The transform that rizodova last reported as leaving vectors alone.
HostTransformFn gIdentity = nullptr;

// True when some value is a signalling NaN, the one value that an identity
// transform (a product with 1) does not give back bit for bit: it comes out
// quiet.
bool holdsSignallingNaN(const float *values, std::size_t count) {
    bool found = false;
    for (std::size_t i = 0; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, values + i, 4);
        found |= (bits & 0x7fc00000u) == 0x7f800000u && (bits & 0x003fffffu) != 0;
    }
    return found;
}

// True when the transform gives every vector back unchanged: none, or the
// identity (a signalling NaN aside, which the caller looks for).
bool isIdentity(HostTransformFn transform) {
    return transform == nullptr || (gIdentity != nullptr && transform == gIdentity);
}

// Copies `count` floats, a cache-sized piece at a time, each piece looked
// at for a signalling NaN while it is still in the cache; true when one
// was found (the copy is then incomplete).
bool copyUnlessSignallingNaN(float *to, const float *from, std::size_t count) {
    constexpr std::size_t kPiece = 4096;
    for (std::size_t at = 0; at < count; at += kPiece) {
        const std::size_t n = std::min(kPiece, count - at);
        if (holdsSignallingNaN(from + at, n)) return true;
        std::memcpy(to + at, from + at, sizeof(float) * n);
    }
    return false;
}

// The mesh of a mesh shape.  Its face list and pairs are the shape's own
// (the stand-in changes neither); so are its vertices when the transform
// leaves them alone and no smoothed mesh is asked for; otherwise they are
// copied (transformed, where the transform changes them) straight into a
// block of the mesh's own.
GeneratedMesh *meshOfShape(const HostShape *shape, int32_t options, HostTransformFn transform) {
    const int32_t vertices = usableVertices(shape);
    const int32_t words = usableFaceWords(shape);
    const std::size_t values = 3 * static_cast<std::size_t>(std::max(0, vertices));
    const bool identity = isIdentity(transform);
    const bool borrowVertices =
        identity && (options & kOptionSmoothed) == 0 &&
        (transform == nullptr || !holdsSignallingNaN(shape->vertices, values));
    GeneratedMesh *mesh = newMeshRecord(borrowVertices ? 0 : kOwnsVertices);
    if (mesh == nullptr) return nullptr;
    mesh->vertexCount = vertices;
    mesh->faceCount = words > 0 ? std::max(0, shape->faceCount) : 0;
    mesh->faceListLength = words;
    mesh->faceList = words > 0 ? shape->faceList : nullptr;
    if (shape->host != nullptr && shape->host->pairs.size() >= 2) {
        mesh->pairCount = static_cast<int32_t>(shape->host->pairs.size() / 2);
        mesh->pairList = shape->host->pairs.data();
    }
    if (borrowVertices) {
        mesh->vertices = vertices > 0 ? shape->vertices : nullptr;
        return mesh;
    }
    mesh->vertices = static_cast<float *>(allocateUnfilledBlock(
        BlockKind::Plain, sizeof(float) * 3 * static_cast<std::size_t>(vertices)));
    if (mesh->vertices == nullptr) {
        Generate_Close(mesh);
        return nullptr;
    }
    const float *from = shape->vertices;
    float *to = mesh->vertices;
    if (transform == nullptr) {
        if (values > 0) std::memcpy(to, from, sizeof(float) * values);
        return mesh;
    }
    if (identity && !copyUnlessSignallingNaN(to, from, values)) return mesh;
    for (int32_t i = 0; i < vertices; ++i, from += 3, to += 3) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
        if (transform != nullptr) transform(to, 1);
    }
    return mesh;
}

}  // namespace

GeneratedMesh *allocateMesh(int32_t vertices, int32_t faces, int32_t faceWords, int32_t pairs) {
    GeneratedMesh *mesh = newMeshRecord(kOwnsAll);
    if (mesh == nullptr) return nullptr;
    mesh->vertices = static_cast<float *>(
        allocateBlock(BlockKind::Plain, sizeof(float) * 3 * static_cast<std::size_t>(vertices)));
    mesh->faceList = static_cast<int32_t *>(
        allocateBlock(BlockKind::Plain, sizeof(int32_t) * static_cast<std::size_t>(faceWords)));
    mesh->pairList = static_cast<int32_t *>(
        allocateBlock(BlockKind::Plain, sizeof(int32_t) * 2 * static_cast<std::size_t>(pairs)));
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

void setIdentityTransform(HostTransformFn transform, bool identity) {
    if (identity)
        gIdentity = transform;
    else if (gIdentity == transform)
        gIdentity = nullptr;
}

}  // namespace standin::internal

using namespace standin::internal;

extern "C" {

GeneratedMesh *Generate_New(HostShape *shape, int32_t options, HostTransformFn transform) {
    if (shape == nullptr) return nullptr;
    try {
        if (isPatchShape(shape)) return tessellatePatch(shape, transform);
        if (isMeshShape(shape)) return meshOfShape(shape, options, transform);
    } catch (...) {
        recordAllocationFailure();  // the tessellation's own memory ran short
    }
    return nullptr;
}

// Frees the arrays the record owns, then the record.
void Generate_Close(GeneratedMesh *mesh) {
    if (mesh == nullptr) return;
    // A record of the bare size (not one of ours) owns all its arrays.
    const bool ours = blockSize(mesh) >= static_cast<long long>(sizeof(MeshBlock));
    const uint32_t owns = ours ? reinterpret_cast<MeshBlock *>(mesh)->owns : kOwnsAll;
    if ((owns & kOwnsVertices) != 0) standin::internal::releaseBlock(mesh->vertices);
    if ((owns & kOwnsFaces) != 0) standin::internal::releaseBlock(mesh->faceList);
    if ((owns & kOwnsPairs) != 0) standin::internal::releaseBlock(mesh->pairList);
    standin::internal::releaseBlock(mesh);
}

}  // extern "C"

namespace standin {

void GeneratedMeshClose::operator()(GeneratedMesh *mesh) const { Generate_Close(mesh); }

GeneratedMeshPtr generateMesh(HostShape *shape) {
    return GeneratedMeshPtr(Generate_New(shape, 0, nullptr));
}

}  // namespace standin
