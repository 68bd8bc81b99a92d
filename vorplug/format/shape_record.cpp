// shape_record.cpp -- the chunks of a shape record, written and read.
#include "format/shape_record.h"

#include "format/mesh_chunk.h"
#include "format/patch_chunk.h"
#include "format/read_cursor.h"
#include "format/writer.h"
#include "transfer/colour_chunk.h"
#include "transfer/mapping_chunk_reader.h"
#include "transfer/texture2d_chunk.h"
#include "transfer/texture_buffer_chunk.h"
#include "transfer/texture_chunks.h"

using namespace vorplug;  // the read cursor

// Writes a shape as tagged chunks between its two marker tags, and finds the reader for a tag met
// on import. Writing goes colour, textures, then one geometry chunk; reading takes chunks in
// whatever order the file has them, since the import looks up each tag separately. Small adapters
// give readers with another signature the table's bool form.
void writeShapeRecord(FilterState *state, HostShape *shape, const GeneratedMesh *mesh) {
    writeTag(state->outFile, "SHAP");
    writeColourChunk(state, shape);
    writeTextureChunks(state, shape);
    if (mesh)
        writeMeshChunk(state, shape, mesh);
    else
        writePatchChunk(state, shape);
    writeTag(state->outFile, "ESHA");
}

namespace {

// The readers whose own form differs from ShapeChunkReader.
bool readPatch(HostShape *shape) { return readPatchBody(shape) != 0; }

// "COLR": four bytes, handed to the colour reader unchanged.
bool readColour(HostShape *shape) {
    uint8_t bytes[4];
    // On a short read the shape's colour is left as it was.
    if (!readBytes(bytes, 4)) return false;
    readColourChunk(shape, bytes);
    return true;
}

bool readTexture2d(HostShape *shape) { return readTexture2dChunk(shape) != 0; }

bool skipTextureBuffer(HostShape *) { return skipTextureBufferChunk() != 0; }

bool readMapping(HostShape *shape) { return readMappingChunk(shape) != 0; }

struct ShapeChunk {
    uint32_t tag;
    ShapeChunkReader read;
};

constexpr ShapeChunk kShapeChunks[] = {
    {tagValue("NURB"), readPatch},     {tagValue("COLR"), readColour},
    {tagValue("TX2D"), readTexture2d}, {tagValue("TXBU"), skipTextureBuffer},
    {tagValue("GEOM"), readMeshChunk}, {tagValue("MAPP"), readMapping},
};

}  // namespace

ShapeChunkReader shapeChunkReader(uint32_t tag) {
    for (const ShapeChunk &chunk : kShapeChunks)
        if (chunk.tag == tag) return chunk.read;
    // Null is not a fault: the import counts the tag and takes the next four bytes as a tag, so an
    // unknown chunk's body is itself scanned for tags.
    return nullptr;
}
