// mesh_chunk.cpp -- writing and reading the "GEOM" chunk.
#include "format/mesh_chunk.h"

#include "format/writer.h"
#include "host/rizodova.h"
#include "import/read_cursor.h"
#include "transfer/colour_chunk.h"
#include "transfer/texture_chunks.h"

namespace {

// The faces of a generated mesh as written: at most `faceCount` faces, as
// many as fit whole in the `available` words of its packed list.
struct FaceSpan {
    int32_t faces;
    int32_t words;
};

FaceSpan writableFaces(const int32_t *faceList, int32_t faceCount, int32_t available)
{
    FaceSpan span{0, 0};
    if (!faceList)
        return span;
    int64_t words = 0;
    while (span.faces < faceCount && words < available) {
        const int64_t corners = faceList[words];
        if (corners < 0 || corners > available - words - 1)
            break;
        words += corners + 1;
        ++span.faces;
    }
    span.words = int32_t(words);
    return span;
}

int32_t meshSmoothingValue(const HostShape *shape)
{
    if ((shape->status & HOST_STATUS_SMOOTHED) &&
        (shape->smoothing.flags & HOST_SMOOTHING_HAS_VALUE))
        return shape->smoothing.value;
    return 0;
}

// True when the first `faceCount` faces fit the `words` words of the list
// and every index names one of `vertexCount` vertices.
bool faceListHoldsTogether(const int32_t *list, int64_t words, int32_t faceCount,
                           int32_t vertexCount)
{
    int64_t at = 0;
    for (int32_t face = 0; face < faceCount; ++face) {
        if (at >= words)
            return false;
        int64_t corners = list[at++];
        if (corners < 0 || corners > words - at)
            return false;
        for (int64_t c = 0; c < corners; ++c) {
            int32_t index = list[at++];
            if (index < 0 || index >= vertexCount)
                return false;
        }
    }
    return true;
}

void freeBlock(void *block)
{
    if (block)
        Free(block);
}

} // namespace

int writeMeshShape(FilterState *state, HostShape *shape, const GeneratedMesh *mesh)
{
    std::FILE *out = state->outFile;
    const int32_t vertexCount = mesh->vertices ? mesh->vertexCount : 0;
    const FaceSpan span = writableFaces(mesh->faceList, mesh->faceCount, mesh->faceListLength);
    const int32_t faceCount = span.faces;
    const int32_t words = span.words;
    writeTag(out, "SHAP");
    writeColourChunk(state, shape);
    writeTextureChunks(state, shape);
    writeTag(out, "GEOM");
    writeInt32(out, int32_t(16 + 12 * int64_t(vertexCount) + 4 * int64_t(words)));
    writeInt32(out, vertexCount);
    writeInt32(out, faceCount);
    writeInt32(out, words);
    shape->shapeParam1 = meshSmoothingValue(shape);
    writeInt32(out, shape->shapeParam1);
    if (vertexCount > 0)
        writeSwapped(out, mesh->vertices, size_t(vertexCount) * 3, 4);
    if (words > 0)
        writeSwapped(out, mesh->faceList, size_t(words), 4);
    writeTag(out, "ESHA");
    return 1;
}

int readMeshBody(HostShape *shape)
{
    int32_t length = 0, vertexCount = 0, faceCount = 0, words = 0, smoothing = 0;
    if (!readInt32(&length) || !readInt32(&vertexCount) || !readInt32(&faceCount) ||
        !readInt32(&words) || !readInt32(&smoothing))
        return 0;
    // The face count sizes nothing: a negative one is kept as stored, and
    // the host walks no faces for it.
    if (vertexCount < 0 || words < 0)
        return markCorrupt("GEOM: negative count");
    const uint64_t vertexBytes = uint64_t(vertexCount) * 12;
    const uint64_t listBytes = uint64_t(words) * 4;
    if (!need(vertexBytes + listBytes)) // both below 2^36: the sum cannot wrap
        return 0;
    auto *vertices = static_cast<float *>(Alloc(vertexCount, 12));
    auto *faceList = static_cast<int32_t *>(Alloc(words, 4));
    if (!vertices || !faceList) {
        freeBlock(vertices);
        freeBlock(faceList);
        return markOutOfMemory("GEOM: arrays cannot be allocated");
    }
    // need() above has made sure both arrays are there.
    if (!readFloat32Array(vertices, uint64_t(vertexCount) * 3) ||
        !readInt32Array(faceList, uint64_t(words))) {
        freeBlock(vertices);
        freeBlock(faceList);
        return 0;
    }
    if (!faceListHoldsTogether(faceList, words, faceCount, vertexCount)) {
        freeBlock(vertices);
        freeBlock(faceList);
        return markCorrupt("GEOM: face list does not fit the vertices");
    }
    // A second "GEOM" in one record replaces the first.
    freeBlock(shape->vertices);
    freeBlock(shape->faceList);
    freeBlock(shape->vertexRecords);
    shape->vertexRecords = nullptr;
    shape->vertexCount = vertexCount;
    shape->faceCount = faceCount;
    shape->faceListLength = words;
    shape->shapeParam1 = smoothing;
    shape->vertices = vertices;
    shape->faceList = faceList;
    Cree_aretes_forme(shape);
    if (shape->shapeParam1 != 0)
        _TRUN_initSmoothedShape(shape);
    return 1;
}
