// mesh_normals.cpp -- face and smoothed corner normals.
#include "mesh_normals.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace filterhost {
namespace {

bool normalise(Vector3 &v) {
    const double length = std::sqrt(dot(v, v));
    if (!(length > 0.0) || !std::isfinite(length)) return false;
    v = {v[0] / length, v[1] / length, v[2] / length};
    return true;
}

std::array<float, 3> toFloat(const Vector3 &v) {
    std::array<float, 3> out{float(v[0]), float(v[1]), float(v[2])};
    // Rounding to float can leave a length a little off one; once more in
    // float.
    const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    if (length > 0.0f)
        for (float &c : out) c /= length;
    return out;
}

}  // namespace

std::vector<std::array<float, 3>> cornerNormals(const PolygonMesh &mesh, bool smooth,
                                                double angleDegrees) {
    const size_t faces = mesh.faceCount();
    std::vector<Vector3> area(faces), unitNormal(faces);
    std::vector<char> hasArea(faces);
    for (size_t f = 0; f < faces; ++f) {
        area[f] = newellNormal(mesh, f);
        unitNormal[f] = area[f];
        hasArea[f] = normalise(unitNormal[f]);
    }
    std::vector<std::array<float, 3>> normals(mesh.corners.size());
    // A shape left flat whose faces all have area: each corner its face's
    // normal, without the faces around the vertices.
    if (!smooth && std::all_of(hasArea.begin(), hasArea.end(), [](char has) { return has != 0; })) {
        for (size_t f = 0; f < faces; ++f) {
            const std::array<float, 3> normal = toFloat(unitNormal[f]);
            for (size_t k = mesh.faceStart[f]; k < mesh.faceStart[f + 1]; ++k) normals[k] = normal;
        }
        return normals;
    }
    // The faces around each vertex (each once per corner there).
    std::vector<size_t> firstOf(size_t(mesh.vertexCount) + 1, 0);
    for (int32_t vertex : mesh.corners) ++firstOf[size_t(vertex) + 1];
    for (size_t i = 1; i < firstOf.size(); ++i) firstOf[i] += firstOf[i - 1];
    std::vector<size_t> around(mesh.corners.size());
    {
        std::vector<size_t> fill(firstOf.begin(), firstOf.end() - 1);
        for (size_t f = 0; f < faces; ++f)
            for (size_t k = mesh.faceStart[f]; k < mesh.faceStart[f + 1]; ++k)
                around[fill[size_t(mesh.corners[k])]++] = f;
    }

    const double limit = std::cos(std::clamp(angleDegrees, 0.0, 180.0) * std::numbers::pi / 180.0);
    // The sum of the faces around a vertex, in the order of `around`: with
    // `face`, only those that meet it at less than the angle (and itself).
    auto sumAt = [&](size_t vertex, size_t face, bool withFace) {
        Vector3 sum{0, 0, 0};
        size_t last = faces;  // a face of two corners at the vertex counts once
        for (size_t a = firstOf[vertex]; a < firstOf[vertex + 1]; ++a) {
            const size_t g = around[a];
            if (g == last || !hasArea[g]) continue;
            last = g;
            if (withFace && g != face && !(dot(unitNormal[face], unitNormal[g]) > limit)) continue;
            for (int i = 0; i < 3; ++i) sum[i] += area[g][i];
        }
        return sum;
    };
    // A corner whose face meets every face around its vertex at less than
    // the angle takes the normal of them all, made once for the vertex
    // (the same sum in the same order as the corner's own).
    enum : char { kNotMade, kMade, kNoLength };
    std::vector<char> sharedState(smooth ? size_t(mesh.vertexCount) : 0, kNotMade);
    std::vector<std::array<float, 3>> shared(sharedState.size());
    for (size_t f = 0; f < faces; ++f) {
        for (size_t k = mesh.faceStart[f]; k < mesh.faceStart[f + 1]; ++k) {
            const size_t vertex = size_t(mesh.corners[k]);
            Vector3 normal = unitNormal[f];
            if (smooth || !hasArea[f]) {
                bool all = true;  // no face around is left out
                if (hasArea[f])
                    for (size_t a = firstOf[vertex]; a < firstOf[vertex + 1] && all; ++a) {
                        const size_t g = around[a];
                        all = !hasArea[g] || g == f || dot(unitNormal[f], unitNormal[g]) > limit;
                    }
                if (all && smooth) {
                    char &state = sharedState[vertex];
                    if (state == kNotMade) {
                        Vector3 sum = sumAt(vertex, f, false);
                        state = normalise(sum) ? kMade : kNoLength;
                        if (state == kMade) shared[vertex] = toFloat(sum);
                    }
                    if (state == kMade) {
                        normals[k] = shared[vertex];
                        continue;
                    }
                    if (!hasArea[f]) normal = {0, 0, 1};
                } else {
                    Vector3 sum = sumAt(vertex, f, hasArea[f]);
                    if (normalise(sum))
                        normal = sum;
                    else if (!hasArea[f])
                        normal = {0, 0, 1};
                }
            }
            normals[k] = toFloat(normal);
        }
    }
    return normals;
}

}  // namespace filterhost
