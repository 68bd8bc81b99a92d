// patch_chunk.h -- the NURBS patch chunk "NURB".
//
// Body after the tag: length (28 + 4 (KU + KV + 4 NU NV)), NU, NV, KU, KV,
// weights flag, two patch parameters, KU u knots, KV v knots (float32),
// then the control points with v outermost: x, y, z and, when the weights
// flag is non-zero, the weight (float32), all big-endian.
#ifndef VORPLUG_FORMAT_PATCH_CHUNK_H
#define VORPLUG_FORMAT_PATCH_CHUNK_H

#include "host/types.h"
#include "shell/filter_state.h"

// Writes the "NURB" chunk of a shape record from the shape's own patch
// record, which it must have (format/shape_record.cpp writes the record
// around it).
void writePatchChunk(FilterState *state, HostShape *shape);

// Reads a "NURB" body (the tag already read) and turns the fresh mesh shape
// into a patch shape built by the host.  Returns 1; 0 when the body does not
// fit the data, its counts do not make a patch (KU <= NU, KV <= NV, no
// control points) or its parts cannot be allocated; the shape is then left
// untouched.
[[nodiscard]] int readPatchBody(HostShape *shape);

#endif  // VORPLUG_FORMAT_PATCH_CHUNK_H
