// meshbuild.h -- building a mesh shape's edges and vertex records (zureru
// only).
#ifndef HOST_ZURERU_MESHBUILD_H
#define HOST_ZURERU_MESHBUILD_H

#include <cstdint>

#include "hostinternal.h"

namespace standin::internal {

// What one build makes: the edge list, the vertex records, or both.
enum BuildParts : unsigned { kBuildEdges = 1, kBuildRecords = 2 };

// Builds the asked-for parts of a mesh shape in one checked walk over its
// faces (faces with an index outside the vertex list are passed over, a
// negative corner count or a face running past the list ends the walk, a
// negative face count means no faces):
// - edges: each undirected edge once as (low, high), ascending, into the
//   shape's private edge list;
// - records: the 20-byte vertex records (unit normal summed from the
//   area-weighted face normals, planar u, v) into `vertexRecords`, as many
//   as its block holds, and the bounds.
// Large meshes are built on several threads, each owning a range of
// vertices; the results are the same to the bit as on one thread.  False
// when memory ran short (the shape then keeps no edges).
bool buildMesh(HostShape *shape, unsigned parts);

// The shape's edge list, built first when Cree_aretes_forme asked for it
// and no build has made it since.
const EdgeList &edgesOf(HostShape *shape);

// Threads for the building of large meshes (0: from the environment
// variable FILTERHOST_BUILD_THREADS, else the default) and the face-list
// words from which a mesh counts as large.
void setBuildThreading(int threads, int64_t fromWords);
void resetBuildThreading();

}  // namespace standin::internal

#endif
