// patch_chunk.cpp -- writing and reading the "NURB" chunk.
#include "format/patch_chunk.h"

#include "format/writer.h"
#include "host/zureru.h"
#include "format/read_cursor.h"

using namespace vorplug;  // the read cursor

namespace {

// Moves a patch between a host shape and the big-endian "NURB" chunk. Writing streams the shape's
// own patch record out. Reading goes in stages: the counts are read, held against the bytes left
// and used to allocate a separate record, which the knots and control points then fill. The shape
// is changed only once those stages have succeeded, so a failure before that drops the new record
// and leaves the shape as it was. Knots and weights are double in memory but float32 in the file.
constexpr int32_t kDefaultPatchParameter = 5;

struct PatchCounts {
    int32_t nu, nv, ku, kv, weighted, param1, param2;
};

// Knots lose precision here: a double 0.1 comes back from readWidened as about 0.10000000149.
void writeNarrowed(OutputStream *out, const double *values, int32_t count) {
    for (int32_t i = 0; i < count; ++i) writeFloat32(out, float(values[i]));
}

// The file runs through u fastest, while memory keeps one row per u index, so consecutive points
// come from different rows. The loops must nest as in readControlPoints.
void writeControlPoints(OutputStream *out, const PatchRecord *patch) {
    for (int32_t j = 0; j < patch->nv; ++j) {
        for (int32_t i = 0; i < patch->nu; ++i) {
            const float *xyz = patch->points[i] + 3 * j;
            float point[4] = {xyz[0], xyz[1], xyz[2], float(patch->weights[i][j])};
            writeSwapped(out, point, 4, 4);
        }
    }
}

void freeBlock(void *block) {
    if (block) Free(block);
}

// Accepts null and a partly filled record. The rows share one block each for weights and points,
// owned through row 0, so only that pointer is freed, and before the table holding it.
void freePatchRecord(PatchRecord *patch) {
    if (!patch) return;
    freeBlock(patch->uKnots);
    freeBlock(patch->vKnots);
    if (patch->weights) freeBlock(patch->weights[0]);
    freeBlock(patch->weights);
    if (patch->points) freeBlock(patch->points[0]);
    freeBlock(patch->points);
    Free(patch);
}

[[nodiscard]] bool readPatchCounts(PatchCounts *c) {
    int32_t length = 0;
    // The stored length is read only to step past it; the body's extent is worked out from the
    // counts. The order of the reads is the file's order.
    return readInt32(&length) && readInt32(&c->nu) && readInt32(&c->nv) && readInt32(&c->ku) &&
           readInt32(&c->kv) && readInt32(&c->weighted) && readInt32(&c->param1) &&
           readInt32(&c->param2);
}

// True when the counts make a patch whose knots and points fit the data left.
bool patchCountsFit(const PatchCounts &c) {
    // No control points in a direction (a count of 0) is kept as stored;
    // the host tessellates such a patch to no mesh.
    if (c.nu < 0 || c.nv < 0) return markCorrupt("NURB: negative count");
    // Also keeps the degrees worked out in readPatchBody from going negative, and nu + 1 from
    // overflowing, as it is at most ku.
    if (c.ku <= c.nu || c.kv <= c.nv) return markCorrupt("NURB: fewer knots than control points");
    const uint64_t pointBytes = c.weighted ? 16 : 12;
    const uint64_t points = uint64_t(c.nu) * uint64_t(c.nv);  // below 2^62
    // Dividing avoids a product that could wrap: up to 2^62 points times 16 bytes does not fit 64
    // bits.
    if (points > bytesRemaining() / pointBytes)
        return markCorrupt("NURB: control points beyond the data");
    // One check covers knots and points together. A weighted 4 by 4 patch with 8 knots each way
    // needs 16 * 16 + 4 * 16 = 320 bytes.
    return need(points * pointBytes + 4 * (uint64_t(c.ku) + uint64_t(c.kv)));
}

// Allocates every part of a patch record for the counts; null (nothing
// left allocated) when memory is short.
PatchRecord *allocatePatchRecord(const PatchCounts &c) {
    auto *patch = static_cast<PatchRecord *>(Alloc(1, sizeof(PatchRecord)));
    if (!patch) return nullptr;
    *patch = PatchRecord{};
    const int32_t points = c.nu * c.nv;  // fits: checked against the data
    patch->uKnots = static_cast<double *>(Alloc(c.ku, sizeof(double)));
    patch->vKnots = static_cast<double *>(Alloc(c.kv, sizeof(double)));
    // The extra entry means slot 0 exists even when nu is 0, so the block pointer can be stored
    // there below.
    patch->weights = static_cast<double **>(Alloc(c.nu + 1, sizeof(double *)));
    patch->points = static_cast<float **>(Alloc(c.nu + 1, sizeof(float *)));
    auto *weightBlock = static_cast<double *>(Alloc(points, sizeof(double)));
    auto *pointBlock = static_cast<float *>(Alloc(points, 3 * sizeof(float)));
    if (patch->weights) patch->weights[0] = weightBlock;
    if (patch->points) patch->points[0] = pointBlock;
    if (!patch->uKnots || !patch->vKnots || !patch->weights || !patch->points || !weightBlock ||
        !pointBlock) {
        // Without its table a block cannot be reached by freePatchRecord, so it is freed here;
        // with the table, slot 0 already holds it.
        if (!patch->weights) freeBlock(weightBlock);
        if (!patch->points) freeBlock(pointBlock);
        freePatchRecord(patch);
        return nullptr;
    }
    // patchLayOutRows is handed no counts, so the record must carry them before the call.
    patch->nu = c.nu;
    patch->nv = c.nv;
    patchLayOutRows(patch, weightBlock, pointBlock);
    return patch;
}

// False when a value could not be read.
[[nodiscard]] bool readWidened(double *out, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        float value = 0;
        if (!readFloat32(&value)) return false;
        out[i] = value;
    }
    return true;
}

// With nu = 2, the first three points in the file go to (i, j) = (0, 0), (1, 0) and (0, 1).
// Unweighted points take no fourth value from the file and get weight 1.
[[nodiscard]] bool readControlPoints(PatchRecord *patch, bool weighted) {
    for (int32_t j = 0; j < patch->nv; ++j) {
        for (int32_t i = 0; i < patch->nu; ++i) {
            float *xyz = patch->points[i] + 3 * j;
            float weight = 1.0f;
            if (!readFloat32Array(xyz, 3) || (weighted && !readFloat32(&weight))) return false;
            patch->weights[i][j] = weight;
        }
    }
    return true;
}

}  // namespace

void writePatchChunk(FilterState *state, HostShape *shape) {
    const PatchRecord *patch = shape->patch;
    OutputStream *out = state->outFile;
    writeTag(out, "NURB");
    const int64_t length =
        28 + 4 * (int64_t(patch->ku) + patch->kv + 4 * int64_t(patch->nu) * patch->nv);
    // The weights flag is always written as 1, because writeControlPoints gives each point four
    // floats; the length above counts on that too. The 28 covers the seven words after the length
    // itself.
    const int32_t head[8] = {int32_t(length), patch->nu, patch->nv,          patch->ku,
                             patch->kv,       1,         shape->shapeParam1, shape->shapeParam2};
    writeSwapped(out, head, 8, 4);
    writeNarrowed(out, patch->uKnots, patch->ku);
    writeNarrowed(out, patch->vKnots, patch->kv);
    writeControlPoints(out, patch);
}

int readPatchBody(HostShape *shape) {
    PatchCounts counts{};
    if (!readPatchCounts(&counts) || !patchCountsFit(counts)) return 0;
    PatchRecord *patch = allocatePatchRecord(counts);
    if (!patch) return markOutOfMemory("NURB: patch cannot be allocated");
    patch->nu = counts.nu;
    patch->nv = counts.nv;
    patch->ku = counts.ku;
    patch->kv = counts.kv;
    // Knots = control points + degree + 1, so 8 knots over 4 points give degree 3.
    patch->degreeU = counts.ku - counts.nu - 1;
    patch->degreeV = counts.kv - counts.nv - 1;
    // patchCountsFit has made sure the whole body is there.
    if (!readWidened(patch->uKnots, counts.ku) || !readWidened(patch->vKnots, counts.kv) ||
        !readControlPoints(patch, counts.weighted != 0)) {
        freePatchRecord(patch);
        return 0;
    }
    patch->last = 0;

    // The first change to the shape; nothing from here on returns failure.
    dataSetGEN3DStatus(shape, HOST_STATUS_PATCH, 1);
    freePatchRecord(shape->patch);  // a second "NURB" in one record replaces the first
    shape->patch = patch;
    // A stored 0 stands for the default, 5; other values, negative ones included, are kept.
    shape->shapeParam1 = counts.param1 ? counts.param1 : kDefaultPatchParameter;
    shape->shapeParam2 = counts.param2 ? counts.param2 : kDefaultPatchParameter;
    CreatePatchTopo(shape);
    return 1;
}
