// mesh_chunk.h -- the polygon mesh chunk "GEOM".
//
// Body after the tag: length (16 + 12 V + 4 W), V, F, W, smoothing value,
// V vertices (x, y, z float32), then W face-list words (for each face its
// corner count n, then n zero-based vertex indices), all big-endian.
#ifndef VORPLUG_FORMAT_MESH_CHUNK_H
#define VORPLUG_FORMAT_MESH_CHUNK_H

#include "host/types.h"
#include "shell/filter_state.h"

// Writes one complete shape record ("SHAP", colour and texture chunks,
// "GEOM", "ESHA") for the generated mesh of `shape`.  Returns 1.
int writeMeshShape(FilterState *state, HostShape *shape, const GeneratedMesh *mesh);

// Reads a "GEOM" body (the tag already read) into the empty mesh shape and
// builds its edges.  Returns 1; 0 when the body does not hold together
// (the shape is then left untouched) or its arrays cannot be allocated.
// A body cut short by the end of the data gives the shape the vertices
// read in full and, when all are there, the complete faces among them:
// it returns 1 with the cursor marked corrupt (data end inside the chunk).
[[nodiscard]] int readMeshBody(HostShape *shape);

#endif // VORPLUG_FORMAT_MESH_CHUNK_H
