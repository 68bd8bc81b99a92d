// mesh_chunk.h -- the polygon mesh chunk "GEOM".
//
// Body after the tag: length (16 + 12 V + 4 W), V, F, W, smoothing value,
// V vertices (x, y, z float32), then W face-list words (for each face its
// corner count n, then n zero-based vertex indices), all big-endian.
#ifndef VORPLUG_FORMAT_MESH_CHUNK_H
#define VORPLUG_FORMAT_MESH_CHUNK_H

#include "host/types.h"
#include "shell/filter_state.h"

// Writes the "GEOM" chunk of a shape record for the generated mesh of
// `shape` (format/shape_record.cpp writes the record around it).
void writeMeshChunk(FilterState *state, HostShape *shape, const GeneratedMesh *mesh);

// Reads a "GEOM" body (the tag already read) into the empty mesh shape and
// builds its edges.  Returns 1; 0 when the body does not hold together
// (the shape is then left untouched) or its arrays cannot be allocated.
// A body cut short by the end of the data gives the shape the vertices
// read in full and, when all are there, the complete faces among them:
// it returns 1 with the cursor marked corrupt (data end inside the chunk).
[[nodiscard]] int readMeshBody(HostShape *shape);

// The shape record's "GEOM" reader: readMeshBody, then the shape's vertex
// records (vertexCount items of kVertexRecordBytes) and Project_GEN3D.
// False when the body is at fault, memory runs short, or the body was cut
// short (the shape then keeps what was read).
constexpr int32_t kVertexRecordBytes = 20;
[[nodiscard]] bool readMeshChunk(HostShape *shape);

#endif  // VORPLUG_FORMAT_MESH_CHUNK_H
