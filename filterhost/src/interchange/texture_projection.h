// texture_projection.h -- texture coordinates from a mapping of the
// material library: the one place that says how a mapping's frame,
// projection, UV transform and repeats place its 2D source on a mesh.
// Every writer that gives texture coordinates takes them from here; the
// formulas are described in docs/mapping.md.
#ifndef FILTERHOST_TEXTURE_PROJECTION_H
#define FILTERHOST_TEXTURE_PROJECTION_H

#include <array>
#include <cstdint>
#include <vector>

#include "polygon_mesh.h"

struct rt_mapping;

namespace filterhost {

enum Projection : int32_t {
    kPlanar = 1,       // along the u and v axes
    kCylindrical = 2,  // around the w axis
    kSpherical = 3,    // around the origin
    kBox = 4,          // the face's dominant axis picks the plane
};

struct TextureFrame {
    int32_t projection = kPlanar;  // any other number: planar
    Vector3 origin{0, 0, 0};
    Vector3 axisU{1, 0, 0};
    Vector3 axisV{0, 1, 0};
    Vector3 axisW{0, 0, 1};
    std::array<double, 2> scale{1, 1};
    std::array<double, 2> offset{0, 0};
    double rotation = 0;  // degrees, counter-clockwise
    std::array<double, 2> repeat{1, 1};
};

// The frame of a mapping of the library (its fields as the token interface
// gives them).
TextureFrame textureFrameOf(rt_mapping *mapping);

// The texture coordinates (u, v; v upwards in the image) of every corner
// of the mesh, in the order of mesh.corners.  Corners of one vertex may get
// different coordinates: on the seam of a cylindrical or spherical
// projection each face gets coordinates continuous across it (so the
// texture repeats past 1 instead of being squeezed backwards across the
// face), and box projection picks the plane per face.
std::vector<std::array<float, 2>> projectCorners(const TextureFrame &frame,
                                                 const PolygonMesh &mesh);

}  // namespace filterhost

#endif  // FILTERHOST_TEXTURE_PROJECTION_H
