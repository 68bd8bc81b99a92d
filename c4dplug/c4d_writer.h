// c4d_writer.h -- the Cinema 4D document writer: file header, chunk
// primitives, object chunks and the export driver.
//
// Every writer returns the number of bytes it wrote, chunk headers
// included, computed from counts (the stream's own errors are checked once,
// by the driver).  All of them write at the current position of
// state->outFile.  The file handle of the value writers is that stream.
#ifndef C4DPLUG_C4D_WRITER_H
#define C4DPLUG_C4D_WRITER_H

#include <cstdint>

#include "host/types.h"

#include "filter_state.h"

namespace c4dplug {

// ---- export driver (export_driver.cpp) ------------------------------------

// Writes the shapes (a host array) as a Cinema 4D document at `path` (host
// form, converted in place).  True once the whole file is written and
// closed.  False when the file cannot be created, or when a write, seek or
// close fails or the document outgrows its 32-bit lengths; the incomplete
// file is then removed if it is a regular file.
bool c4dWriteFile(FilterState *state, HostShape **shapes, char *path);

// ---- header and chunk primitives (chunk_primitives.cpp) -------------------

// The 16-byte file header with state->bodyLength.
int32_t c4dWriteHeader(FilterState *state);
// The same header, encoded into 16 bytes.
void c4dEncodeHeader(unsigned char out[16], int32_t bodyLength);
// One chunk header: id word type + highByte * 2^24, then length.
int32_t c4dWriteChunkHeader(FilterState *state, int32_t type, int32_t highByte, int32_t length);
// The same chunk header, encoded into 8 bytes.
void c4dEncodeChunkHeader(unsigned char out[8], int32_t type, int32_t highByte, int32_t length);
// A chunk header of type 0 and length 0.
int32_t c4dWriteEndMarker(FilterState *state);

// ---- object chunk (object_chunk.cpp) --------------------------------------

// The object chunks of one shape: nothing for a left-out shape (0x4), the
// members' chunks, depth first, for a group (0x10000), one object chunk for a
// mesh shape (0x2000) that the host generates a mesh for, nothing otherwise.
void c4dWriteShape(FilterState *state, HostShape *shape);

// ---- geometry chunks (geometry_chunks.cpp) --------------------------------

// Vertex, quadrangle (if any), triangle (if any), pair and angle chunks.
int64_t c4dWriteGeometry(FilterState *state, const GeneratedMesh *mesh, float angle);
// count vectors of three floats, consecutive in memory.
void c4dWriteVectors(OutputStream *file, const float *vectors, int32_t count);

// ---- object description (object_description.cpp) -------------------------

// The object-description chunk: identity matrix, position, unit scale, no
// rotation, the name.
int64_t c4dWriteObjectInfo(FilterState *state, const HostShape *shape);
// 16-bit length (at most 32), then that many bytes of the name; a null name
// counts as empty.
void c4dWriteName(OutputStream *file, const char *text);
// Bytes of the name that are written: its length, cut to 32.
int32_t c4dNameLength(const char *text);

}  // namespace c4dplug

#endif  // C4DPLUG_C4D_WRITER_H
