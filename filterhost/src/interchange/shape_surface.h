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
struct rt_texture2d;
struct rt_texture3d;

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

// What of a shape's material leaves: the base colour's texture (the first
// enabled 2D mapping: an image that has or loads pixels, or a procedural
// texture to bake) and the first enabled solid texture (as vertex
// colours).
struct MaterialTextures {
    rt_image *image = nullptr;
    rt_texture2d *procedural = nullptr;
    TextureFrame frame;
    rt_texture3d *solid = nullptr;
};
MaterialTextures materialTexturesOf(rt_scene *library, const std::string &materialName);

// The values of every corner of the shape's polygons (in the order of
// polygons.corners): normals (shapeCornerNormals); with `textured`, the
// texture coordinates of the material's 2D texture (for a baked
// procedural one, v turned to the image's rows: the pattern's (u, v) at
// (u, 1 - v)); the solid texture's colours at the vertices; then what a
// file read through Assimp gave the corners (shape_attributes.h) in their
// place.  Empty lists are values the shape has none of.
struct CornerValues {
    std::vector<std::array<float, 3>> normals;
    std::vector<std::array<float, 2>> coordinates;
    std::vector<std::array<float, 4>> colours;
};
CornerValues cornerValuesOf(const HostShape &shape, const PolygonMesh &polygons,
                            const MaterialTextures &textures, bool textured);

// The corners' vertices: one for each distinct position, normal, texture
// coordinates and colour of the corners, numbered in the order of their
// first corners.
struct CornerVertices {
    std::vector<unsigned> vertexOf;    // the vertex of each corner
    std::vector<size_t> sourceCorner;  // the first corner of each vertex
};
CornerVertices weldCorners(const PolygonMesh &polygons, const CornerValues &values);

}  // namespace filterhost

#endif  // FILTERHOST_SHAPE_SURFACE_H
