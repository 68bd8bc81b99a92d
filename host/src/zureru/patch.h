// patch.h -- NURBS patch records: checking and tessellation (zureru only).
#ifndef HOST_ZURERU_PATCH_H
#define HOST_ZURERU_PATCH_H

#include <vector>

#include "hostinternal.h"

namespace standin::internal {

// True when the record is complete and consistent: positive counts, at
// least one more knot than points in each direction, degrees of at most 32, non-decreasing finite
// knots with a non-empty parameter range, and the point and weight rows laid
// out in one block each as the record describes.
bool patchIsSound(const PatchRecord *patch);
// For a sound record: true when it has a surface to sample, degrees of at
// least 1 and every weight finite and positive.
bool patchHasSurface(const PatchRecord *patch);
// Releases the shape's patch record and all its parts.
void releasePatchOf(HostShape *shape);
// The grid mesh of a patch shape (quads), or an empty mesh when the patch
// is not sound or has no surface; null only when memory runs out.
GeneratedMesh *tessellatePatch(const HostShape *shape, HostTransformFn transform);
// The surface's unit normal at each vertex of that grid (tessellated with
// no transform), zero where the surface has none; empty when it has no grid.
std::vector<float> patchNormals(const HostShape *shape);
// Shares the tessellation budget over the scene's patches from now on (see
// standin::beginOutput); endSceneOutput (reset) puts each patch back on its own.
void beginSceneOutput();
void endSceneOutput();
// A mesh record with room for the given counts (zeroed), or null.
GeneratedMesh *allocateMesh(int32_t vertices, int32_t faces, int32_t faceWords, int32_t pairs);

}  // namespace standin::internal

#endif
