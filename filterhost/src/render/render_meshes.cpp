// render_meshes.cpp -- the host scene's visible shapes as meshes to draw,
// made as the interchange writer makes its meshes (shape_surface.h): the
// polygons Generate_New gives (patches tessellated by the host), normals
// from the host's smoothing, triangles by ear clipping, texture
// coordinates and colours of the material's textures (an image, a
// procedural 2D texture baked at kDefaultBakeSize, a solid texture as
// vertex colours), or those a file read through Assimp gave its corners.
#include "render_scene.h"

#include <cstring>

#include "filtershell/material_library.h"
#include "host/standin.h"
#include "command_texture.h"
#include "polygon_triangulation.h"
#include "rtlib/rtlib.h"
#include "scene_data.h"
#include "session.h"
#include "shape_surface.h"

namespace filterhost {
namespace {

// The image's pixels as RGBA rows from the top; false when it has none
// to give or they exceed kMaxImageBytes.
bool rgbaOf(rt_image *image, RenderMesh &mesh) {
    unsigned char *pixels = nullptr;
    int32_t width = 0, height = 0, format = 0;
    rt_image_interface(image, RT_GET | RT_IMAGE_PIXELS, &pixels, RT_GET | RT_IMAGE_WIDTH, &width,
                       RT_GET | RT_IMAGE_HEIGHT, &height, RT_GET | RT_IMAGE_FORMAT, &format,
                       RT_END);
    if (!pixels || width <= 0 || height <= 0 || width > kMaxRenderTextureSide ||
        height > kMaxRenderTextureSide || uint64_t(width) * uint64_t(height) * 4 > kMaxImageBytes)
        return false;
    unsigned char palette[256][4] = {};
    if (format == RT_IMAGE_INDEXED)
        rt_image_interface(image, RT_GET | RT_IMAGE_PALETTE, &palette[0][0], RT_END);
    const size_t count = size_t(width) * size_t(height);
    mesh.image.resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
        unsigned char *out = &mesh.image[i * 4];
        if (format == RT_IMAGE_RGBA) {
            std::memcpy(out, pixels + i * 4, 4);
        } else if (format == RT_IMAGE_RGB) {
            std::memcpy(out, pixels + i * 3, 3);
            out[3] = 255;
        } else if (format == RT_IMAGE_INDEXED) {
            std::memcpy(out, palette[pixels[i]], 3);
            out[3] = 255;
        } else {
            out[0] = out[1] = out[2] = pixels[i];
            out[3] = 255;
        }
    }
    mesh.imageWidth = width;
    mesh.imageHeight = height;
    return true;
}

void collectShape(HostShape &shape, int depth, rt_scene *library, std::vector<RenderMesh> &meshes) {
    if (shape.status & HOST_STATUS_HIDDEN) return;
    if (shape.status & HOST_STATUS_GROUP) {
        // As deep and as many as a scene document holds: a host scene could
        // even hold a cycle.
        int64_t siblings = 0;
        if (depth < kMaxGroupDepth)
            for (HostShape *child = shape.firstChild; child && siblings < kMaxCount;
                 child = child->nextSibling, ++siblings)
                collectShape(*child, depth + 1, library, meshes);
        return;
    }
    const standin::GeneratedMeshPtr generated = standin::generateMesh(&shape);
    if (!generated) return;
    const PolygonMesh polygons = polygonsOf(*generated);
    if (polygons.faceCount() == 0) return;
    RenderMesh mesh;
    // A polygon of n corners gives at most n - 2 triangles.
    mesh.triangles.reserve(3 * (polygons.corners.size() - 2 * polygons.faceCount()));
    for (size_t f = 0; f < polygons.faceCount(); ++f) {
        const size_t before = mesh.triangles.size();
        triangulateFace(polygons, f, mesh.triangles);
        for (size_t t = before; t < mesh.triangles.size(); ++t)
            mesh.triangles[t] = uint32_t(polygons.faceStart[f] + mesh.triangles[t]);
    }
    if (mesh.triangles.empty()) return;
    MaterialTextures textures;
    const std::string stamp = standin::materialStamp(&shape);
    if (library && !stamp.empty()) textures = materialTexturesOf(library, stamp);
    bool textured = false;
    if (textures.image) {
        textured = rgbaOf(textures.image, mesh);
    } else if (textures.procedural) {
        // Baked as the Assimp writer bakes it (at its default size).
        mesh.image = renderTexture2d(textures.procedural, kDefaultBakeSize, kDefaultBakeSize, 1);
        mesh.imageWidth = mesh.imageHeight = kDefaultBakeSize;
        textured = true;
    }
    const CornerValues values = cornerValuesOf(shape, polygons, textures, textured);
    if (values.coordinates.empty()) {
        mesh.image.clear();
        mesh.imageWidth = mesh.imageHeight = 0;
    }
    // One vertex for each distinct position, normal, coordinates and colour.
    const CornerVertices welded = weldCorners(polygons, values);
    for (uint32_t &corner : mesh.triangles) corner = welded.vertexOf[corner];
    const size_t vertices = welded.sourceCorner.size();
    mesh.positions.reserve(vertices * 3);
    mesh.normals.reserve(vertices * 3);
    mesh.coordinates.reserve(mesh.image.empty() ? 0 : vertices * 2);
    mesh.colours.reserve(values.colours.empty() ? 0 : vertices * 4);
    for (size_t k : welded.sourceCorner) {
        const float *p = generated->vertices + size_t(polygons.corners[k]) * 3;
        mesh.positions.insert(mesh.positions.end(), p, p + 3);
        mesh.normals.insert(mesh.normals.end(), values.normals[k].begin(), values.normals[k].end());
        if (!mesh.image.empty())
            mesh.coordinates.insert(mesh.coordinates.end(), values.coordinates[k].begin(),
                                    values.coordinates[k].end());
        if (!values.colours.empty())
            mesh.colours.insert(mesh.colours.end(), values.colours[k].begin(),
                                values.colours[k].end());
    }
    const std::array<uint8_t, 3> colour = shapeDisplayColour(shape);
    for (int i = 0; i < 3; ++i) mesh.colour[size_t(i)] = colour[size_t(i)] / 255.0f;
    meshes.push_back(std::move(mesh));
}

}  // namespace

std::vector<RenderMesh> collectRenderMeshes(const std::vector<HostShape *> &topLevel) {
    rt_scene *library = filtershell::currentMaterialLibrary();
    std::vector<RenderMesh> meshes;
    standin::beginOutput();
    for (HostShape *shape : topLevel) collectShape(*shape, 1, library, meshes);
    return meshes;
}

}  // namespace filterhost
