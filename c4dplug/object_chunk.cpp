// object_chunk.cpp -- the shape walk and the object chunk of one mesh shape,
// whose length is back-patched once its nested chunks are written.
#include "host/rizodova.h"
#include "host/zureru.h"

#include "c4d_format.h"
#include "c4d_writer.h"

namespace c4dplug {
namespace {

// The render angle of the shape, in radians, from the basic render parameters.
float renderAngle(HostShape *shape) {
    float params[kRenderParamCount] = {};
    _TRUN_rendu_get_basic_params(shape, params);
    return static_cast<float>(params[kRenderAngleIndex] * 0.017453292519943295);
}

// Rewrites the object chunk header at `start` with `length`; writing goes on
// where it stood.
void patchObjectLength(FilterState *state, int64_t start, int64_t length) {
    unsigned char header[kChunkHeaderSize];
    c4dEncodeChunkHeader(header, kObjectChunk, 0, static_cast<int32_t>(length));
    state->outFile->patch(start, header, sizeof header);
}

// One object chunk for a mesh shape; nothing when the host yields no mesh.
void writeMeshObject(FilterState *state, HostShape *shape) {
    GeneratedMesh *mesh = Generate_New(shape, kGenerateOptions, _TRUN_ctxtTransformIO);
    if (mesh == nullptr) return;
    const int64_t start = state->outFile->position();
    c4dWriteChunkHeader(state, kObjectChunk, 0, 0);
    const float angle = renderAngle(shape);
    int64_t length = c4dWriteChunkHeader(state, kObjectKindChunk, 0, 0);
    length += c4dWriteGeometry(state, mesh, angle);
    length += c4dWriteObjectInfo(state, shape);
    Generate_Close(mesh);
    length += c4dWriteEndMarker(state);
    patchObjectLength(state, start, length);
}

}  // namespace

void c4dWriteShape(FilterState *state, HostShape *shape) {
    if (shape == nullptr) return;
    const uint32_t status = shape->status;
    if (status & HOST_STATUS_HIDDEN) return;
    if (status & HOST_STATUS_GROUP) {
        for (HostShape *member = shape->firstChild; member != nullptr; member = member->nextSibling)
            c4dWriteShape(state, member);
        return;
    }
    if (status & HOST_STATUS_MESH) writeMeshObject(state, shape);
}

}  // namespace c4dplug
