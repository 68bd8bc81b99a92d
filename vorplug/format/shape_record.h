// shape_record.h -- the shape record ("SHAP" ... "ESHA") in both directions:
// the chunks the export writes into a record, in order, and the reader of
// each chunk the import takes inside one.
//
// A new chunk kind of the shape record is a file of its own (its writer and
// its reader) and one line in each list of shape_record.cpp.
#ifndef VORPLUG_FORMAT_SHAPE_RECORD_H
#define VORPLUG_FORMAT_SHAPE_RECORD_H

#include <cstdint>

#include "host/types.h"
#include "shell/filter_state.h"

// Writes one whole shape record: "SHAP", the colour chunk, the texture
// chunks, the geometry chunk ("GEOM" for `mesh`, or "NURB" from the shape's
// own patch record when `mesh` is null), "ESHA".
void writeShapeRecord(FilterState *state, HostShape *shape, const GeneratedMesh *mesh);

// Reads the body of one chunk of a shape record (its tag already read)
// into the shape; false when the chunk is at fault (not applied, the read
// cursor then says why).
using ShapeChunkReader = bool (*)(HostShape *shape);

// The reader of the chunk tagged `tag` inside a shape record; null for a
// tag no reader takes (the import passes it over).
ShapeChunkReader shapeChunkReader(uint32_t tag);

#endif  // VORPLUG_FORMAT_SHAPE_RECORD_H
