// polygon_triangulation.cpp -- polygons into triangles through earcut.hpp.
#include "polygon_triangulation.h"

#include <cmath>
#include <utility>

#include <mapbox/earcut.hpp>

namespace filterhost {

Vector3 newellNormal(const PolygonMesh &mesh, size_t face) {
    const size_t begin = mesh.faceStart[face], end = mesh.faceStart[face + 1];
    Vector3 normal{0, 0, 0};
    if (end - begin < 3) return normal;
    // About the first corner, so that far from the origin the sums keep
    // their precision.
    const Vector3 base = mesh.position(mesh.corners[begin]);
    for (size_t k = begin; k < end; ++k) {
        const Vector3 a = mesh.position(mesh.corners[k]) - base;
        const Vector3 b = mesh.position(mesh.corners[k + 1 < end ? k + 1 : begin]) - base;
        normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
        normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
        normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    return normal;
}

void triangulateFace(const PolygonMesh &mesh, size_t face, std::vector<uint32_t> &triangles) {
    const size_t begin = mesh.faceStart[face], end = mesh.faceStart[face + 1];
    const size_t count = end - begin;
    if (count < 3) return;
    const Vector3 normal = newellNormal(mesh, face);
    const double length = std::sqrt(dot(normal, normal));
    if (!(length > 0.0) || !std::isfinite(length)) return;
    const Vector3 n{normal[0] / length, normal[1] / length, normal[2] / length};
    // The measure below which a triangle counts as having no area.
    const double tiny = length / 2.0 * 1e-9;
    // Triangles and quads, the common faces, without the general cut: a
    // triangle as it is; a quad cut along a diagonal whose two triangles
    // both face the polygon's side (a concave quad has one such diagonal).
    auto facing = [&](uint32_t a, uint32_t b, uint32_t c) {
        const Vector3 pa = mesh.position(mesh.corners[begin + a]);
        const Vector3 t = cross(mesh.position(mesh.corners[begin + b]) - pa,
                                mesh.position(mesh.corners[begin + c]) - pa);
        return dot(t, n) / 2.0 > tiny;
    };
    if (count == 3) {
        triangles.insert(triangles.end(), {0, 1, 2});
        return;
    }
    if (count == 4) {
        if (facing(0, 1, 2) && facing(0, 2, 3)) {
            triangles.insert(triangles.end(), {0, 1, 2, 0, 2, 3});
            return;
        }
        if (facing(1, 2, 3) && facing(1, 3, 0)) {
            triangles.insert(triangles.end(), {1, 2, 3, 1, 3, 0});
            return;
        }
    }
    // An orthonormal frame (x, y) of the plane with x cross y = n, so that
    // the polygon's corners run counter-clockwise in it.
    const Vector3 helper = std::fabs(n[0]) < 0.6 ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
    Vector3 x = cross(helper, n);
    const double xLength = std::sqrt(dot(x, x));
    x = {x[0] / xLength, x[1] / xLength, x[2] / xLength};
    const Vector3 y = cross(n, x);

    const Vector3 base = mesh.position(mesh.corners[begin]);
    std::vector<std::vector<std::array<double, 2>>> rings(1);
    std::vector<std::array<double, 2>> &ring = rings[0];
    ring.reserve(count);
    for (size_t k = begin; k < end; ++k) {
        const Vector3 p = mesh.position(mesh.corners[k]) - base;
        ring.push_back({dot(p, x), dot(p, y)});
    }
    const std::vector<uint32_t> found = mapbox::earcut<uint32_t>(rings);

    for (size_t t = 0; t + 2 < found.size(); t += 3) {
        uint32_t a = found[t], b = found[t + 1], c = found[t + 2];
        const auto &pa = ring[a], &pb = ring[b], &pc = ring[c];
        const double twice = (pb[0] - pa[0]) * (pc[1] - pa[1]) - (pc[0] - pa[0]) * (pb[1] - pa[1]);
        if (!(std::fabs(twice) / 2.0 > tiny)) continue;
        if (twice < 0) std::swap(b, c);
        triangles.insert(triangles.end(), {a, b, c});
    }
}

}  // namespace filterhost
