// mesh_normals.h -- the normals a mesh leaves with, from the host's
// smoothing of its shape.
#ifndef FILTERHOST_MESH_NORMALS_H
#define FILTERHOST_MESH_NORMALS_H

#include <array>
#include <vector>

#include "polygon_mesh.h"

namespace filterhost {

// The crease angle of a smoothed shape whose render parameters give none
// (or an angle of 0 or less).
inline constexpr double kDefaultSmoothingAngle = 30.0;

// A unit normal for every corner of the mesh, in the order of
// mesh.corners.  Without `smooth` each corner gets its face's normal (the
// normal of its best-fit plane).  With it, a corner gets the mean of the
// normals of the faces around its vertex that meet its own face at less
// than `angleDegrees` (weighted by their area), so the shading is smooth
// across such edges and split at sharper ones.  A face without area takes
// the mean of its vertices' faces, else +z.
std::vector<std::array<float, 3>> cornerNormals(const PolygonMesh &mesh, bool smooth,
                                                double angleDegrees);

}  // namespace filterhost

#endif  // FILTERHOST_MESH_NORMALS_H
