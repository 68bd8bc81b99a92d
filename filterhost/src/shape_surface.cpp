// shape_surface.cpp -- a shape's surface as the interchange writer and the
// renderer take it from the host.
#include "shape_surface.h"

#include <cmath>

#include "host/standin.h"
#include "mesh_normals.h"
#include "rtlib/rtlib.h"

namespace filterhost {

std::array<uint8_t, 3> shapeDisplayColour(const HostShape &shape)
{
    std::array<uint8_t, 3> colour{kDefaultGrey, kDefaultGrey, kDefaultGrey};
    if (auto render = standin::render(&shape)) {
        for (int i = 0; i < 3; ++i) {
            const float c = render->colour[i];
            colour[i] = !(c > 0.0f) ? 0 : c >= 255.0f ? 255 : uint8_t(std::lround(c));
        }
    } else if (shape.hasColour &&
               (shape.shapeColour[0] | shape.shapeColour[1] | shape.shapeColour[2]) != 0) {
        colour = {shape.shapeColour[0], shape.shapeColour[1], shape.shapeColour[2]};
    }
    return colour;
}

// The face list holds a corner count followed by that many vertex indices, face after face:
// 3,0,1,2,3,0,2,3 is two triangles. Without vertices or a face list the result is empty.
PolygonMesh polygonsOf(const GeneratedMesh &generated)
{
    PolygonMesh polygons;
    const int32_t vertexCount = generated.vertices ? generated.vertexCount : 0;
    if (vertexCount <= 0 || !generated.faceList)
        return polygons;
    polygons.positions = generated.vertices;
    polygons.vertexCount = vertexCount;
    int64_t at = 0;
    const int64_t length = generated.faceListLength;
    // At most the list's words less one count a face (a list whose counts
    // disagree gives less).
    if (generated.faceCount > 0 && length > generated.faceCount) {
        // In a consistent list of length 8 with 2 faces, 8 - 2 leaves 6 corners.
        polygons.corners.reserve(size_t(length - generated.faceCount));
        polygons.faceStart.reserve(size_t(generated.faceCount) + 1);
    }
    for (int32_t f = 0; f < generated.faceCount && at < length; ++f) {
        const int32_t corners = generated.faceList[at++];
        // A bad count also hides where the next face begins, so reading stops here and keeps the
        // faces already taken. Comparing with length - at keeps every index read below inside the
        // list.
        if (corners < 0 || corners > length - at)
            break;
        // One index out of range rejects the whole face, but its count is still good, so the walk
        // steps over it and goes on.
        bool inside = corners >= 3;
        for (int32_t k = 0; k < corners && inside; ++k)
            inside = generated.faceList[at + k] >= 0 && generated.faceList[at + k] < vertexCount;
        if (inside) {
            polygons.corners.insert(polygons.corners.end(), generated.faceList + at,
                                    generated.faceList + at + corners);
            // Records where the face just added ends in corners, which is where the next one
            // starts.
            polygons.faceStart.push_back(polygons.corners.size());
        }
        at += corners;
    }
    return polygons;
}

std::vector<std::array<float, 3>> shapeCornerNormals(const HostShape &shape,
                                                     const PolygonMesh &polygons)
{
    // A patch is smoothed at 180 degrees whatever its render angle says; for other shapes a render
    // angle of 0 or less leaves the default in force.
    const bool patch = (shape.status & HOST_STATUS_PATCH) != 0;
    const bool smooth = patch || (shape.status & HOST_STATUS_SMOOTHED) != 0;
    double angle = patch ? 180.0 : kDefaultSmoothingAngle;
    if (auto render = standin::render(&shape); !patch && render && render->angle > 0.0f)
        angle = render->angle;
    return cornerNormals(polygons, smooth, angle);
}

// Needs one normal per corner, coordinates that are empty or also one per corner, and corner
// indices below vertexCount, as polygonsOf leaves them. Positions are compared by vertex index, so
// two vertices at the same point stay apart. A cube's 24 corners give 24 vertices with flat
// normals, but 8 when the corners at each position share one normal.
CornerVertices weldCorners(const PolygonMesh &polygons,
                           const std::vector<std::array<float, 3>> &normals,
                           const std::vector<std::array<float, 2>> &coordinates)
{
    CornerVertices welded;
    welded.vertexOf.resize(polygons.corners.size());
    // For each mesh vertex, the corners that started a new welded vertex, with its number; a
    // corner is compared only with those at its own position.
    std::vector<std::vector<std::pair<size_t, unsigned>>> byVertex{size_t(polygons.vertexCount)};
    for (size_t k = 0; k < polygons.corners.size(); ++k) {
        auto &seen = byVertex[size_t(polygons.corners[k])];
        unsigned found = ~0u;
        // The comparison is exact, so normals that differ in the last bit stay separate.
        for (const auto &[corner, index] : seen)
            if (normals[corner] == normals[k] &&
                (coordinates.empty() || coordinates[corner] == coordinates[k])) {
                found = index;
                break;
            }
        if (found == ~0u) {
            // The new number is the size before the push, which keeps sourceCorner[number]
            // pointing at the corner that started it.
            found = unsigned(welded.sourceCorner.size());
            seen.emplace_back(k, found);
            welded.sourceCorner.push_back(k);
        }
        welded.vertexOf[k] = found;
    }
    return welded;
}

// A texture that cannot be used is passed over rather than ending the search, so a later one can
// still supply the image.
std::optional<ImageTexture> imageTextureOf(rt_scene *library, const std::string &materialName)
{
    rt_material *material = rt_material_find(library, materialName.c_str());
    if (!material)
        return std::nullopt;
    const int count = rt_material_texture_count(material);
    // Texture positions count from 1, so the last one is count itself.
    for (int position = 1; position <= count; ++position) {
        rt_mapping *mapping = rt_texture_mapping(rt_material_texture(material, position));
        if (!mapping || rt_mapping_texture2d(mapping))
            continue;
        char name[RT_NAME_SIZE] = {};
        ImageTexture texture;
        rt_mapping_interface(mapping, RT_GET | RT_MAPPING_IMAGE_NAME, name, RT_END);
        texture.frame = textureFrameOf(mapping);
        rt_image *image = rt_image_find(library, name);
        if (!image)
            continue;
        unsigned char *pixels = nullptr;
        rt_image_interface(image, RT_GET | RT_IMAGE_PIXELS, &pixels, RT_END);
        // Loading is tried only when the image has no pixels yet; a result other than 0 moves on
        // to the next texture.
        if (!pixels && rt_image_load(image) != 0)
            continue;
        texture.image = image;
        return texture;
    }
    return std::nullopt;
}

} // namespace filterhost
