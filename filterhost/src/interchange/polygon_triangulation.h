// polygon_triangulation.h -- triangles of a polygon for the formats that hold
// triangles only: ear clipping (earcut.hpp) in the polygon's best-fit plane.
#ifndef FILTERHOST_POLYGON_TRIANGULATION_H
#define FILTERHOST_POLYGON_TRIANGULATION_H

#include <cstdint>
#include <vector>

#include "polygon_mesh.h"

namespace filterhost {

// Appends the triangles of face `face` to `triangles`, three positions
// within the face's corners (0 .. corners-1) each.  The triangles cover the
// polygon as projected on its best-fit plane (a concave polygon keeps its
// area), each wound as the polygon is (its normal on the side of the
// polygon's Newell normal); repeated and collinear corners give no
// triangle without area, and a polygon without area gives none.
void triangulateFace(const PolygonMesh &mesh, size_t face, std::vector<uint32_t> &triangles);

}  // namespace filterhost

#endif  // FILTERHOST_POLYGON_TRIANGULATION_H
