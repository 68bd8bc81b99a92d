// shape_surface.cpp -- a shape's surface as the interchange writer and the
// renderer take it from the host.
#include "shape_surface.h"

#include <cmath>

#include "host/standin.h"
#include "mesh_normals.h"
#include "shape_attributes.h"
#include "texture_baking.h"
#include "rtlib/rtlib.h"

namespace filterhost {

// Gathers from the host what a writer or renderer needs to draw a shape: one colour, clean
// polygons, the material's textures and a value set for each corner. polygonsOf comes first, and
// its corner order is the index that normals, coordinates, colours and the final vertex numbers
// all share. cornerValuesOf fills those lists from the textures materialTexturesOf picked, then
// lets values kept from an imported file replace them. weldCorners finally joins corners that
// agree in everything, giving vertices that hold a single value of each kind.
std::array<uint8_t, 3> shapeDisplayColour(const HostShape &shape) {
    std::array<uint8_t, 3> colour{kDefaultGrey, kDefaultGrey, kDefaultGrey};
    if (auto render = standin::render(&shape)) {
        for (int i = 0; i < 3; ++i) {
            const float c = render->colour[i];
            // The negated test sends NaN to 0 together with negative values, and both bounds are
            // tested before rounding, so the cast stays within a byte: 127.5 gives 128, 300 gives
            // 255.
            colour[i] = !(c > 0.0f) ? 0 : c >= 255.0f ? 255 : uint8_t(std::lround(c));
        }
    } else if (shape.hasColour &&
               (shape.shapeColour[0] | shape.shapeColour[1] | shape.shapeColour[2]) != 0) {
        colour = {shape.shapeColour[0], shape.shapeColour[1], shape.shapeColour[2]};
    }
    return colour;
}

PolygonMesh polygonsOf(const GeneratedMesh &generated) {
    PolygonMesh polygons;
    const int32_t vertexCount = generated.vertices ? generated.vertexCount : 0;
    // The empty result still has faceStart {0}, so faceCount() is 0 and callers need no special
    // case.
    if (vertexCount <= 0 || !generated.faceList) return polygons;
    // The positions are borrowed, not copied: `generated` must keep its vertices for as long as
    // the polygons are used.
    polygons.positions = generated.vertices;
    polygons.vertexCount = vertexCount;
    int64_t at = 0;
    const int64_t length = generated.faceListLength;
    // At most the list's words less one count a face (a list whose counts
    // disagree gives less).
    if (generated.faceCount > 0 && length > generated.faceCount) {
        // The list 3 0 1 2 4 0 1 2 3 has 9 words and 2 faces, so 7 corners are reserved.
        polygons.corners.reserve(size_t(length - generated.faceCount));
        polygons.faceStart.reserve(size_t(generated.faceCount) + 1);
    }
    for (int32_t f = 0; f < generated.faceCount && at < length; ++f) {
        const int32_t corners = generated.faceList[at++];
        // Tested against the words left before any index is read, so the loop below stays inside
        // the list; a negative count would move the cursor backwards.
        if (corners < 0 || corners > length - at) break;
        bool inside = corners >= 3;
        for (int32_t k = 0; k < corners && inside; ++k)
            inside = generated.faceList[at + k] >= 0 && generated.faceList[at + k] < vertexCount;
        if (inside) {
            polygons.corners.insert(polygons.corners.end(), generated.faceList + at,
                                    generated.faceList + at + corners);
            polygons.faceStart.push_back(polygons.corners.size());
        }
        // A rejected face is stepped over as well, so that the next count is read from the right
        // word. In 2 0 1 3 0 1 2 the cursor goes from 1 to 3 and finds the triangle. Dropped faces
        // shift the numbering: face f here need not be the host's face f.
        at += corners;
    }
    return polygons;
}

std::vector<std::array<float, 3>> shapeCornerNormals(const HostShape &shape,
                                                     const PolygonMesh &polygons) {
    const bool patch = (shape.status & HOST_STATUS_PATCH) != 0;
    const bool smooth = patch || (shape.status & HOST_STATUS_SMOOTHED) != 0;
    double angle = patch ? 180.0 : kDefaultSmoothingAngle;
    if (auto render = standin::render(&shape); !patch && render && render->angle > 0.0f)
        angle = render->angle;
    std::vector<std::array<float, 3>> normals = cornerNormals(polygons, smooth, angle);
    if (!patch) return normals;
    // A patch's corners take its surface's own normal where it has one (so
    // that patches meeting along an edge shade alike there), on the side
    // its faces face; the mesh's mean stands where the surface has none.
    const std::vector<float> surface = standin::patchNormals(&shape);
    // The loop below indexes this list by vertex, so a list of any other size, an empty one
    // included, leaves the mesh's normals in place.
    if (surface.size() != size_t(polygons.vertexCount) * 3) return normals;
    for (size_t k = 0; k < polygons.corners.size() && k < normals.size(); ++k) {
        const float *n = surface.data() + size_t(polygons.corners[k]) * 3;
        if (n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f) continue;
        const std::array<float, 3> &mean = normals[k];
        // A surface normal (0, 0, 1) at a corner whose mean is (0, 0, -1) has a negative product
        // and is turned round; a product of zero leaves it as it is.
        const float side = n[0] * mean[0] + n[1] * mean[1] + n[2] * mean[2] < 0.0f ? -1.0f : 1.0f;
        normals[k] = {side * n[0], side * n[1], side * n[2]};
    }
    return normals;
}

MaterialTextures materialTexturesOf(rt_scene *library, const std::string &materialName) {
    MaterialTextures found;
    rt_material *material = rt_material_find(library, materialName.c_str());
    if (!material) return found;
    const int count = rt_material_texture_count(material);
    // Positions count from 1. The walk goes on after a 2D texture is found, since a solid one may
    // still follow.
    for (int position = 1; position <= count; ++position) {
        rt_texture *texture = rt_material_texture(material, position);
        int32_t enabled = 1;
        rt_texture_interface(texture, RT_GET | RT_TEXTURE_ENABLED, &enabled, RT_END);
        if (!texture || !enabled) continue;
        if (rt_texture3d *solid = rt_texture_texture3d(texture)) {
            if (!found.solid) found.solid = solid;
            continue;
        }
        rt_mapping *mapping = rt_texture_mapping(texture);
        // A mapping whose image is missing or does not load sets neither pointer, so the next
        // enabled texture gets its turn.
        if (!mapping || found.image || found.procedural) continue;
        if (rt_texture2d *procedural = rt_mapping_texture2d(mapping)) {
            found.procedural = procedural;
            found.frame = textureFrameOf(mapping);
            continue;
        }
        char name[RT_NAME_SIZE] = {};
        rt_mapping_interface(mapping, RT_GET | RT_MAPPING_IMAGE_NAME, name, RT_END);
        rt_image *image = rt_image_find(library, name);
        if (!image) continue;
        unsigned char *pixels = nullptr;
        rt_image_interface(image, RT_GET | RT_IMAGE_PIXELS, &pixels, RT_END);
        if (!pixels && rt_image_load(image) != 0) continue;
        found.image = image;
        found.frame = textureFrameOf(mapping);
    }
    return found;
}

CornerValues cornerValuesOf(const HostShape &shape, const PolygonMesh &polygons,
                            const MaterialTextures &textures, bool textured) {
    CornerValues values;
    values.normals = shapeCornerNormals(shape, polygons);
    if (textured && (textures.image || textures.procedural)) {
        values.coordinates = projectCorners(textures.frame, polygons);
        // materialTexturesOf sets at most one of the two, so only a procedural texture gets here.
        // The turn comes after the UV transform: v = 0.25 becomes 0.75, and 1.25 becomes -0.25.
        if (!textures.image)
            for (auto &uv : values.coordinates) uv[1] = 1.0f - uv[1];
    }
    if (textures.solid) {
        // A solid colour depends on the position alone, so it is sampled once a vertex and then
        // copied to that vertex's corners.
        const auto atVertex =
            solidColours(textures.solid, polygons.positions, size_t(polygons.vertexCount));
        values.colours.reserve(polygons.corners.size());
        for (int32_t vertex : polygons.corners) values.colours.push_back(atVertex[size_t(vertex)]);
    }
    // What a file read through Assimp gave each corner (a mesh as it was
    // read: the same corners).
    const CornerAttributes *kept = cornerAttributes(&shape);
    // The kept lists are indexed by corner, and this count is the only test that they belong to
    // these polygons; if polygonsOf dropped a face, they are ignored.
    if (kept && kept->corners == polygons.corners.size()) {
        // A zero normal means none was given, and the computed one stays.
        for (size_t k = 0; k < kept->normals.size() && k < values.normals.size(); ++k)
            if (kept->normals[k] != std::array<float, 3>{0, 0, 0})
                values.normals[k] = kept->normals[k];
        // Replaces the projected coordinates as a whole, and also applies when `textured` is
        // false.
        if (!kept->coordinates.empty()) values.coordinates = kept->coordinates;
        if (!kept->colours.empty()) values.colours = kept->colours;
    }
    return values;
}

CornerVertices weldCorners(const PolygonMesh &polygons, const CornerValues &values) {
    const auto &normals = values.normals;
    const auto &coordinates = values.coordinates;
    const auto &colours = values.colours;
    CornerVertices welded;
    // The vertices made for a host vertex are a list: first[vertex], then
    // next[] of each.
    constexpr unsigned kNone = ~0u;
    welded.vertexOf.resize(polygons.corners.size());
    std::vector<unsigned> first(size_t(polygons.vertexCount), kNone), next;
    welded.sourceCorner.reserve(size_t(polygons.vertexCount));
    next.reserve(size_t(polygons.vertexCount));
    for (size_t k = 0; k < polygons.corners.size(); ++k) {
        // `link` points at the slot that ends the walk, be it first[vertex] or the tail's next[],
        // so a new vertex is attached by writing through it.
        unsigned *link = &first[size_t(polygons.corners[k])];
        while (*link != kNone) {
            const size_t corner = welded.sourceCorner[*link];
            // Comparing with the first corner is enough, as those that joined the vertex equal it
            // exactly. A cube with flat normals has three different ones at each of its 8
            // positions, and so gets 24 vertices.
            if (normals[corner] == normals[k] &&
                (coordinates.empty() || coordinates[corner] == coordinates[k]) &&
                (colours.empty() || colours[corner] == colours[k]))
                break;
            link = &next[*link];
        }
        unsigned made = *link;
        if (made == kNone) {
            // sourceCorner and next grow together, so one number names the same vertex in both.
            made = *link = unsigned(welded.sourceCorner.size());
            welded.sourceCorner.push_back(k);
            next.push_back(kNone);  // `link` may point into `next`: not used after this
        }
        welded.vertexOf[k] = made;
    }
    return welded;
}

}  // namespace filterhost
