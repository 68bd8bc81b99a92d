// shape_surface.h -- a shape's surface as the interchange writer and the
// renderer take it from the host: its polygons, the normals of its
// corners from the host's smoothing, its colour and its image texture.
#ifndef FILTERHOST_SHAPE_SURFACE_H
#define FILTERHOST_SHAPE_SURFACE_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/types.h"
#include "polygon_mesh.h"
#include "texture_projection.h"

struct rt_image;
struct rt_scene;

namespace filterhost {

// The host's colour for a black shape.
inline constexpr uint8_t kDefaultGrey = 204;

// The largest image whose pixels are read or written: 256 MiB.
inline constexpr uint64_t kMaxImageBytes = uint64_t{1} << 28;

// The shape's render colour (rounded, held to 0 to 255), else its own
// colour when it has one that is not black, else the host's grey.
std::array<uint8_t, 3> shapeDisplayColour(const HostShape &shape);

// The polygons of a mesh that Generate_New gave, over its vertices: faces
// of three or more corners that all lie inside the vertices (others are
// passed over; a face list whose counts run past its end stops there).
PolygonMesh polygonsOf(const GeneratedMesh &generated);

// A unit normal for every corner of the shape's polygons (mesh_normals.h):
// patches smooth everywhere (their surface's normals, as the tessellation
// gives them); a smoothed mesh split at edges sharper than its render
// angle (else kDefaultSmoothingAngle); other meshes flat.
std::vector<std::array<float, 3>> shapeCornerNormals(const HostShape &shape,
                                                     const PolygonMesh &polygons);

// The corners' vertices: one for each distinct position, normal and
// texture coordinates (`coordinates` may be empty) of the corners.
struct CornerVertices {
    std::vector<unsigned> vertexOf;  // the vertex of each corner
    std::vector<size_t> sourceCorner; // the first corner of each vertex
};
CornerVertices weldCorners(const PolygonMesh &polygons,
                           const std::vector<std::array<float, 3>> &normals,
                           const std::vector<std::array<float, 2>> &coordinates);

struct ImageTexture {
    rt_image *image = nullptr;
    TextureFrame frame;
};

// The first image mapping of the material whose image has (or loads)
// pixels.
std::optional<ImageTexture> imageTextureOf(rt_scene *library, const std::string &materialName);

} // namespace filterhost

#endif // FILTERHOST_SHAPE_SURFACE_H
