// mapping_chunk_reader.h -- an image-mapped texture chunk "MAPP" met on
// import.
//
// Body: width, height, components (int32 each), projection (int32), axis
// U, V, W (3 x float32 each), UV scale (2 x float32), UV rotation
// (float32), target, operation, repeat U, repeat V (int32 each), the image
// length L (int32), then L bytes of a JPEG stream.
#ifndef VORPLUG_TRANSFER_MAPPING_CHUNK_READER_H
#define VORPLUG_TRANSFER_MAPPING_CHUNK_READER_H

#include "host/types.h"

// Reads a "MAPP" body (the tag already read) and gives the shape a new
// material made as for "TX2D" (named after the shape, made unique) holding
// one image texture: the mapping's projection, axes, UV scale and rotation
// and repeats, the texture's target and operation, and an image of the
// material library (named after the material, made unique among images)
// holding the decoded JPEG pixels (four components as RGBA, one as grey).
// An image length of 0 or a JPEG that does not decode gives the texture
// with an image without pixels, and a warning on standard error.
//
// Returns 1 when the body was read whole; 0 when it does not fit the data
// or its image length is negative (nothing is created).  A material the
// library cannot make whole (memory running out) is neither attached nor
// kept, and reading stops as for any memory that cannot be had
// (markOutOfMemory); pixels that cannot be had leave the image empty, with
// a warning.
[[nodiscard]] int readMappingChunk(HostShape *shape);

#endif  // VORPLUG_TRANSFER_MAPPING_CHUNK_READER_H
