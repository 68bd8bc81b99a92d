// shapebuild.cpp -- building shapes on import: new shapes, edges, vertex
// records, status bits and patch preparation; and the standin helpers that
// fill a shape's geometry the way an import would.
#include <algorithm>
#include <cstring>

#include "hostinternal.h"
#include "zureru/blocks.h"
#include "zureru/meshbuild.h"
#include "zureru/patch.h"

namespace {

constexpr const char *kDefaultShapeName = "Shape";

}  // namespace

namespace standin::internal {

// Edges asked for by Cree_aretes_forme are built here, when they are first
// read: most commands never read them, and building them at import took a
// quarter of reading a large mesh and a block of 8 bytes an edge.
const EdgeList &edgesOf(HostShape *shape) {
    HostShapePrivate &own = privateOf(shape);
    if (own.edgesPending) {
        own.edgesPending = false;
        try {
            if (!buildMesh(shape, kBuildEdges)) recordAllocationFailure();
        } catch (...) {
            own.edges.clear();  // out of memory: the shape keeps no edges
            recordAllocationFailure();
        }
    }
    return own.edges;
}

}  // namespace standin::internal

extern "C" {

// A new shape outside the scene; `kind` becomes its status (8192: a mesh
// shape, status 0x2000).  Named with the host's default name "Shape".
HostShape *Init_GEN3D(int32_t kind, int32_t flags) {
    (void)flags;
    try {
        return standin::newShape(static_cast<uint32_t>(kind), kDefaultShapeName);
    } catch (...) {
        return nullptr;
    }
}

// The edges are those of the faces as they stand when they are first read
// (standin::edges, standin::edgeCount).
void Cree_aretes_forme(HostShape *shape) {
    if (shape == nullptr) return;
    try {
        HostShapePrivate &own = standin::internal::privateOf(shape);
        own.edges.clear();
        own.edgesPending = true;
    } catch (...) {
        // No memory for the shape's private part (the allocator counted the
        // unmet request): the shape keeps no edges.
    }
}

// Fills vertexRecords (20 bytes a vertex: the unit vertex normal, then the
// planar texture coordinates u, v in [0, 1] over the two axes of largest
// extent) and keeps the shape's bounds; edges asked for are left to their
// first reading.  Vertices on no face get a zero normal.  A null
// vertexRecords does nothing.
void Project_GEN3D(HostShape *shape) {
    using namespace standin::internal;
    if (shape == nullptr || shape->vertexRecords == nullptr) return;
    try {
        (void)privateOf(shape);  // the bounds' home
    } catch (...) {
        return;  // no memory for the private part (counted by the allocator)
    }
    try {
        if (!buildMesh(shape, kBuildRecords)) recordAllocationFailure();
    } catch (...) {
        recordAllocationFailure();
    }
}

void dataSetGEN3DStatus(HostShape *shape, uint32_t bits, int32_t on) {
    if (shape == nullptr) return;
    if (on != 0)
        shape->status |= bits;
    else
        shape->status &= ~bits;
}

// Checks the patch record; only a sound patch is tessellated.
void CreatePatchTopo(HostShape *shape) {
    if (shape == nullptr) return;
    try {
        standin::internal::privateOf(shape).patchReady =
            standin::internal::patchIsSound(shape->patch);
    } catch (...) {
        // No memory for the shape's private part (counted by the
        // allocator): the patch stays unprepared.
    }
}

}  // extern "C"

namespace {

void clearMesh(HostShape *shape) {
    standin::internal::releaseBlock(shape->vertices);
    standin::internal::releaseBlock(shape->faceList);
    standin::internal::releaseBlock(shape->vertexRecords);
    shape->vertices = nullptr;
    shape->faceList = nullptr;
    shape->vertexRecords = nullptr;
    shape->vertexCount = shape->faceCount = shape->faceListLength = 0;
}

}  // namespace

namespace standin {

void setMesh(HostShape *shape, const std::vector<float> &vertices,
             const std::vector<std::vector<int32_t>> &faces) {
    std::vector<uint32_t> ends;
    std::vector<int32_t> indices;
    ends.reserve(faces.size());
    for (const auto &face : faces) {
        indices.insert(indices.end(), face.begin(), face.end());
        ends.push_back(static_cast<uint32_t>(indices.size()));
    }
    setMesh(shape, vertices, ends, indices);
}

void setMesh(HostShape *shape, const std::vector<float> &vertices,
             const std::vector<uint32_t> &faceEnds, const std::vector<int32_t> &indices) {
    if (shape == nullptr) return;
    uint32_t previous = 0;
    for (uint32_t end : faceEnds) {
        if (end < previous) return;  // ends out of order: no mesh rather than a walk past them
        previous = end;
    }
    if (previous != indices.size()) return;
    clearMesh(shape);
    const auto vertexCount = static_cast<int32_t>(vertices.size() / 3);
    const std::size_t words = faceEnds.size() + indices.size();
    shape->vertexCount = vertexCount;
    shape->faceCount = static_cast<int32_t>(faceEnds.size());
    shape->faceListLength = static_cast<int32_t>(words);
    shape->vertices = static_cast<float *>(
        internal::allocateBlock(internal::BlockKind::Plain, sizeof(float) * 3 * vertexCount));
    shape->faceList = static_cast<int32_t *>(
        internal::allocateBlock(internal::BlockKind::Plain, sizeof(int32_t) * words));
    shape->vertexRecords = internal::allocateBlock(internal::BlockKind::Plain,
                                                   20 * static_cast<std::size_t>(vertexCount));
    if (shape->vertices == nullptr || shape->faceList == nullptr ||
        shape->vertexRecords == nullptr) {
        clearMesh(shape);
        return;
    }
    if (vertexCount > 0)
        std::memcpy(shape->vertices, vertices.data(), sizeof(float) * 3 * vertexCount);
    std::size_t at = 0, start = 0;
    for (uint32_t end : faceEnds) {
        shape->faceList[at++] = static_cast<int32_t>(end - start);
        for (; start < end; ++start) shape->faceList[at++] = indices[start];
    }
    Cree_aretes_forme(shape);
    Project_GEN3D(shape);
}

void setPatch(HostShape *shape, int32_t nu, int32_t nv, const std::vector<double> &uKnots,
              const std::vector<double> &vKnots, const std::vector<float> &pointsXYZW) {
    if (shape == nullptr || nu < 0 || nv < 0) return;
    const std::size_t count = static_cast<std::size_t>(nu) * static_cast<std::size_t>(nv);
    if (pointsXYZW.size() < count * 4) return;
    internal::releasePatchOf(shape);
    auto *patch = static_cast<PatchRecord *>(
        internal::allocateBlock(internal::BlockKind::Plain, sizeof(PatchRecord)));
    if (patch == nullptr) return;
    patch->nu = nu;
    patch->nv = nv;
    patch->ku = static_cast<int32_t>(uKnots.size());
    patch->kv = static_cast<int32_t>(vKnots.size());
    patch->degreeU = patch->ku - nu - 1;
    patch->degreeV = patch->kv - nv - 1;
    patch->uKnots = static_cast<double *>(
        internal::allocateBlock(internal::BlockKind::Plain, sizeof(double) * uKnots.size()));
    patch->vKnots = static_cast<double *>(
        internal::allocateBlock(internal::BlockKind::Plain, sizeof(double) * vKnots.size()));
    std::copy(uKnots.begin(), uKnots.end(), patch->uKnots);
    std::copy(vKnots.begin(), vKnots.end(), patch->vKnots);
    patch->weights = static_cast<double **>(
        internal::allocateBlock(internal::BlockKind::Plain, sizeof(double *) * (nu + 1)));
    patch->points = static_cast<float **>(
        internal::allocateBlock(internal::BlockKind::Plain, sizeof(float *) * (nu + 1)));
    auto *weights = static_cast<double *>(
        internal::allocateBlock(internal::BlockKind::Plain, sizeof(double) * count));
    auto *points = static_cast<float *>(
        internal::allocateBlock(internal::BlockKind::Plain, sizeof(float) * 3 * count));
    if (patch == nullptr || patch->uKnots == nullptr || patch->vKnots == nullptr ||
        patch->weights == nullptr || patch->points == nullptr || weights == nullptr ||
        points == nullptr) {
        if (patch != nullptr) {
            standin::internal::releaseBlock(patch->uKnots);
            standin::internal::releaseBlock(patch->vKnots);
            standin::internal::releaseBlock(patch->weights);
            standin::internal::releaseBlock(patch->points);
        }
        standin::internal::releaseBlock(patch);
        standin::internal::releaseBlock(weights);
        standin::internal::releaseBlock(points);
        return;
    }
    patchLayOutRows(patch, weights, points);
    for (std::size_t k = 0; k < count; ++k) {
        for (int axis = 0; axis < 3; ++axis) points[3 * k + axis] = pointsXYZW[4 * k + axis];
        weights[k] = pointsXYZW[4 * k + 3];
    }
    patch->last = 0;
    shape->patch = patch;
    shape->status |= HOST_STATUS_PATCH;
    CreatePatchTopo(shape);
}

}  // namespace standin
