// shapebuild.cpp -- building shapes on import: new shapes, edges, vertex
// records, status bits and patch preparation; and the standin helpers that
// fill a shape's geometry the way an import would.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "hostinternal.h"
#include "zureru/meshaccess.h"
#include "zureru/patch.h"

namespace {

constexpr const char *kDefaultShapeName = "Shape";

// Each undirected edge once, as (low, high) vertex index pairs, ascending
// by low and then by high.  The edges are bucketed by their low vertex (a
// counting sort over the vertices) and each small bucket is sorted on its
// own: the order of one sort of all the keys, in time linear in the mesh.
template <typename Visit>
void forEachEdge(const HostShape *shape, Visit visit) {
    standin::internal::forEachValidFace(shape, [&](const int32_t *corners, int32_t n) {
        for (int32_t k = 0; k < n; ++k) {
            const uint32_t a = static_cast<uint32_t>(corners[k]);
            const uint32_t b = static_cast<uint32_t>(corners[k + 1 < n ? k + 1 : 0]);
            if (a != b) visit(std::min(a, b), std::max(a, b));
        }
    });
}

std::vector<int32_t> buildEdges(const HostShape *shape) {
    const auto vertices = static_cast<std::size_t>(std::max(0, standin::internal::usableVertices(shape)));
    std::vector<uint32_t> bucketStart(vertices + 1, 0);
    forEachEdge(shape, [&](uint32_t low, uint32_t) { ++bucketStart[low + 1]; });
    for (std::size_t v = 0; v < vertices; ++v) bucketStart[v + 1] += bucketStart[v];
    std::vector<uint32_t> highs(bucketStart[vertices]);
    std::vector<uint32_t> fill(bucketStart.begin(), bucketStart.end() - 1);
    forEachEdge(shape, [&](uint32_t low, uint32_t high) { highs[fill[low]++] = high; });
    // Sort and deduplicate each bucket in place, so the edge list is
    // allocated at its final size.
    std::size_t unique = 0;
    for (std::size_t v = 0; v < vertices; ++v) {
        const auto first = highs.begin() + bucketStart[v], last = highs.begin() + bucketStart[v + 1];
        std::sort(first, last);
        bucketStart[v] = static_cast<uint32_t>(unique);
        uint32_t previous = 0;
        for (auto at = first; at != last; ++at) {
            const uint32_t high = *at;
            if (at == first || high != previous) highs[unique++] = high;
            previous = high;
        }
    }
    bucketStart[vertices] = static_cast<uint32_t>(unique);
    std::vector<int32_t> edges(unique * 2);
    for (std::size_t v = 0, out = 0; v < vertices; ++v) {
        for (uint32_t at = bucketStart[v]; at < bucketStart[v + 1]; ++at, out += 2) {
            edges[out] = static_cast<int32_t>(v);
            edges[out + 1] = static_cast<int32_t>(highs[at]);
        }
    }
    return edges;
}

void computeBounds(const HostShape *shape, HostShapePrivate &own, int32_t vertices) {
    own.hasBounds = vertices > 0;
    for (int axis = 0; axis < 3; ++axis) own.boundsMin[axis] = own.boundsMax[axis] = 0.0f;
    if (vertices == 0) return;
    for (int axis = 0; axis < 3; ++axis) own.boundsMin[axis] = own.boundsMax[axis] = shape->vertices[axis];
    for (int32_t i = 1; i < vertices; ++i)
        for (int axis = 0; axis < 3; ++axis) {
            const float value = shape->vertices[3 * i + axis];
            own.boundsMin[axis] = std::min(own.boundsMin[axis], value);
            own.boundsMax[axis] = std::max(own.boundsMax[axis], value);
        }
}

// Area-weighted face normals (Newell's method) summed at each corner.
// One edge's term of Newell's sum, added to normal.
inline void addNewellTerm(float normal[3], const float *a, const float *b) {
    normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
    normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
    normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
}

// Sized for every vertex a valid face may name, whatever part of them the
// caller goes on to use.
std::vector<float> vertexNormals(const HostShape *shape) {
    const int32_t vertices = standin::internal::usableVertices(shape);
    std::vector<float> normals(static_cast<std::size_t>(vertices) * 3, 0.0f);
    const float *v = shape->vertices;
    float *sums = normals.data();
    standin::internal::forEachValidFace(shape, [&](const int32_t *corners, int32_t n) {
        float normal[3] = {0, 0, 0};
        if (n == 3) { // the common case, unrolled; the same sums in the same order
            const float *p0 = v + 3 * corners[0], *p1 = v + 3 * corners[1], *p2 = v + 3 * corners[2];
            addNewellTerm(normal, p0, p1);
            addNewellTerm(normal, p1, p2);
            addNewellTerm(normal, p2, p0);
        } else {
            for (int32_t k = 0; k < n; ++k)
                addNewellTerm(normal, v + 3 * corners[k], v + 3 * corners[k + 1 < n ? k + 1 : 0]);
        }
        for (int32_t k = 0; k < n; ++k)
            for (int axis = 0; axis < 3; ++axis) sums[3 * corners[k] + axis] += normal[axis];
    });
    for (int32_t i = 0; i < vertices; ++i) {
        float *n = &normals[3 * static_cast<std::size_t>(i)];
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length > 0.0f)
            for (int axis = 0; axis < 3; ++axis) n[axis] /= length;
    }
    return normals;
}

// The two axes of largest extent, in axis order: the plane of the planar
// texture coordinates.
void projectionAxes(const HostShapePrivate &own, int &first, int &second) {
    float extent[3];
    for (int axis = 0; axis < 3; ++axis) extent[axis] = own.boundsMax[axis] - own.boundsMin[axis];
    int smallest = 2;
    if (extent[0] < extent[smallest]) smallest = 0;
    if (extent[1] < extent[smallest]) smallest = 1;
    first = smallest == 0 ? 1 : 0;
    second = smallest == 2 ? 1 : 2;
}

float planar(const HostShapePrivate &own, int axis, float value) {
    const float extent = own.boundsMax[axis] - own.boundsMin[axis];
    return extent > 0.0f ? (value - own.boundsMin[axis]) / extent : 0.0f;
}

void projectShape(HostShape *shape) {
    HostShapePrivate &own = standin::internal::privateOf(shape);
    int32_t vertices = standin::internal::usableVertices(shape);
    const long long recordBytes = standin::internal::blockSize(shape->vertexRecords);
    if (recordBytes >= 0) vertices = static_cast<int32_t>(std::min<long long>(vertices, recordBytes / 20));
    computeBounds(shape, own, vertices);
    const std::vector<float> normals = vertexNormals(shape);
    int first = 0, second = 1;
    projectionAxes(own, first, second);
    auto *records = static_cast<unsigned char *>(shape->vertexRecords);
    for (int32_t i = 0; i < vertices; ++i) {
        const float *p = shape->vertices + 3 * i;
        // Field by field: a 20-byte copy of a record just built on the
        // stack waits for its five stores every vertex.
        unsigned char *record = records + 20 * static_cast<std::size_t>(i);
        const float u = planar(own, first, p[first]), v = planar(own, second, p[second]);
        std::memcpy(record, &normals[3 * static_cast<std::size_t>(i)], 12);
        std::memcpy(record + 12, &u, 4);
        std::memcpy(record + 16, &v, 4);
    }
}

} // namespace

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

void Cree_aretes_forme(HostShape *shape) {
    if (shape == nullptr) return;
    try {
        standin::internal::privateOf(shape).edges = buildEdges(shape);
    } catch (...) {
        // Out of memory: the shape keeps no edges.
    }
}

// Fills vertexRecords (20 bytes a vertex: the unit vertex normal, then the
// planar texture coordinates u, v in [0, 1] over the two axes of largest
// extent) and keeps the shape's bounds.  Vertices on no face get a zero
// normal.  A null vertexRecords does nothing.
void Project_GEN3D(HostShape *shape) {
    if (shape == nullptr || shape->vertexRecords == nullptr) return;
    try {
        projectShape(shape);
    } catch (...) {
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
    standin::internal::privateOf(shape).patchReady = standin::internal::patchIsSound(shape->patch);
}

} // extern "C"

namespace {

void clearMesh(HostShape *shape) {
    Free(shape->vertices);
    Free(shape->faceList);
    Free(shape->vertexRecords);
    shape->vertices = nullptr;
    shape->faceList = nullptr;
    shape->vertexRecords = nullptr;
    shape->vertexCount = shape->faceCount = shape->faceListLength = 0;
}

} // namespace

namespace standin {

void setMesh(HostShape *shape, const std::vector<float> &vertices,
             const std::vector<std::vector<int32_t>> &faces) {
    if (shape == nullptr) return;
    clearMesh(shape);
    const auto vertexCount = static_cast<int32_t>(vertices.size() / 3);
    std::size_t words = 0;
    for (const auto &face : faces) words += face.size() + 1;
    shape->vertexCount = vertexCount;
    shape->faceCount = static_cast<int32_t>(faces.size());
    shape->faceListLength = static_cast<int32_t>(words);
    shape->vertices = static_cast<float *>(internal::allocateBlock(internal::BlockKind::Plain,
                                                                   sizeof(float) * 3 * vertexCount));
    shape->faceList = static_cast<int32_t *>(internal::allocateBlock(internal::BlockKind::Plain,
                                                                     sizeof(int32_t) * words));
    shape->vertexRecords = internal::allocateBlock(internal::BlockKind::Plain, 20 * static_cast<std::size_t>(vertexCount));
    if (shape->vertices == nullptr || shape->faceList == nullptr || shape->vertexRecords == nullptr) {
        clearMesh(shape);
        return;
    }
    if (vertexCount > 0) std::memcpy(shape->vertices, vertices.data(), sizeof(float) * 3 * vertexCount);
    std::size_t at = 0;
    for (const auto &face : faces) {
        shape->faceList[at++] = static_cast<int32_t>(face.size());
        for (int32_t index : face) shape->faceList[at++] = index;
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
    auto *patch = static_cast<PatchRecord *>(internal::allocateBlock(internal::BlockKind::Plain, sizeof(PatchRecord)));
    if (patch == nullptr) return;
    patch->nu = nu;
    patch->nv = nv;
    patch->ku = static_cast<int32_t>(uKnots.size());
    patch->kv = static_cast<int32_t>(vKnots.size());
    patch->degreeU = patch->ku - nu - 1;
    patch->degreeV = patch->kv - nv - 1;
    patch->uKnots = static_cast<double *>(internal::allocateBlock(internal::BlockKind::Plain, sizeof(double) * uKnots.size()));
    patch->vKnots = static_cast<double *>(internal::allocateBlock(internal::BlockKind::Plain, sizeof(double) * vKnots.size()));
    std::copy(uKnots.begin(), uKnots.end(), patch->uKnots);
    std::copy(vKnots.begin(), vKnots.end(), patch->vKnots);
    patch->weights = static_cast<double **>(internal::allocateBlock(internal::BlockKind::Plain, sizeof(double *) * (nu + 1)));
    patch->points = static_cast<float **>(internal::allocateBlock(internal::BlockKind::Plain, sizeof(float *) * (nu + 1)));
    auto *weights = static_cast<double *>(internal::allocateBlock(internal::BlockKind::Plain, sizeof(double) * count));
    auto *points = static_cast<float *>(internal::allocateBlock(internal::BlockKind::Plain, sizeof(float) * 3 * count));
    if (patch == nullptr || patch->uKnots == nullptr || patch->vKnots == nullptr ||
        patch->weights == nullptr || patch->points == nullptr || weights == nullptr || points == nullptr) {
        if (patch != nullptr) {
            Free(patch->uKnots);
            Free(patch->vKnots);
            Free(patch->weights);
            Free(patch->points);
        }
        Free(patch);
        Free(weights);
        Free(points);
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

} // namespace standin
