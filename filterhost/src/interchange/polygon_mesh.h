// polygon_mesh.h -- a mesh of polygons as the Assimp writer hands it to the
// modules that make its per-corner values (texture coordinates, normals)
// and its triangles.
#ifndef FILTERHOST_POLYGON_MESH_H
#define FILTERHOST_POLYGON_MESH_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace filterhost {

// Face f has the corners corners[faceStart[f]] .. corners[faceStart[f+1]-1],
// each a vertex index below vertexCount (checked by whoever fills it).
struct PolygonMesh {
    const float *positions = nullptr;  // 3 floats per vertex
    int32_t vertexCount = 0;
    std::vector<int32_t> corners;
    std::vector<size_t> faceStart{0};

    size_t faceCount() const { return faceStart.size() - 1; }
    std::array<double, 3> position(int32_t vertex) const {
        const float *p = positions + size_t(vertex) * 3;
        return {p[0], p[1], p[2]};
    }
};

using Vector3 = std::array<double, 3>;

inline Vector3 operator-(const Vector3 &a, const Vector3 &b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline double dot(const Vector3 &a, const Vector3 &b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline Vector3 cross(const Vector3 &a, const Vector3 &b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The polygon's area vector by Newell's method: its direction is the normal
// of the polygon's best-fit plane (counter-clockwise corners face it), its
// length twice the area projected on that plane.  Zero for a polygon
// without area.
Vector3 newellNormal(const PolygonMesh &mesh, size_t face);

}  // namespace filterhost

#endif  // FILTERHOST_POLYGON_MESH_H
