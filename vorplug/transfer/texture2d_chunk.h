// texture2d_chunk.h -- the procedural texture chunk "TX2D".
//
// Body, after the tag (no length in front of it):
//   projection int32; axis U, V, W 3 x float32 each;
//   pattern int32; pattern scale x 10, turbulence, detail, bias, gain
//   float32 each; UV scale 2 x float32; UV rotation float32;
//   entry count N int32; N entries of red, green, blue, position, alpha
//   (float32 each) and interpolation (int32), in colour-map order.
// The pattern scale is stored ten times larger than the library holds it.
#ifndef VORPLUG_TRANSFER_TEXTURE2D_CHUNK_H
#define VORPLUG_TRANSFER_TEXTURE2D_CHUNK_H

#include "host/types.h"
#include "rtlib/rtlib.h"
#include "transfer/mapping_frame.h"

// Writes the tag and the body for the 2D texture of a mapping whose
// placement values are `frame`.
void writeTexture2dChunk(OutputStream *file, const MappingFrame &frame, rt_texture2d *texture);

// Reads a "TX2D" body (the tag already read) through the import cursor and
// gives the shape a new material of the current scene: named after the
// shape (made unique), with one texture whose mapping and 2D texture hold
// the values read, and the entries added to the copy of the scene's
// default colour map (an entry the map already holds, identical in every
// field, is not added again; a negative entry count holds no entries).
// The host then attaches the material to the shape.
//
// Returns 1 when the body was read whole.  Returns 0 when it was not: a
// body cut before its entry count creates nothing; an entry list cut short
// keeps the material, attached, with the entries read before the end; a
// material the library cannot make whole (memory running out) is neither
// attached nor kept, and reading stops as for any memory that cannot be
// had (markOutOfMemory).
[[nodiscard]] int readTexture2dChunk(HostShape *shape);

#endif  // VORPLUG_TRANSFER_TEXTURE2D_CHUNK_H
