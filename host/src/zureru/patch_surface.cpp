// patch_surface.cpp -- whether a sound patch record has a surface the
// tessellation can sample.
//
// The host keeps patches as they were stored, also those that describe no
// surface: a degree of 0 in either direction (piecewise constant, every
// sample a control point), or a weight that is not finite and positive (the
// weighted sum could vanish or flip sign, and dividing it out means
// nothing).  Such a patch tessellates to an empty mesh.
#include <cmath>

#include "zureru/patch.h"

namespace standin::internal {

bool patchHasSurface(const PatchRecord *patch) {
    if (patch->ku - patch->nu - 1 < 1 || patch->kv - patch->nv - 1 < 1) return false;
    const double *weights = patch->weights[0];
    const long long count = static_cast<long long>(patch->nu) * patch->nv;
    for (long long k = 0; k < count; ++k)
        if (!std::isfinite(weights[k]) || !(weights[k] > 0.0)) return false;
    return true;
}

}  // namespace standin::internal
