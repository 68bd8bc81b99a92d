// texture_projection.cpp -- the projections of docs/mapping.md.
#include "texture_projection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "rtlib/rtlib.h"

namespace filterhost {
namespace {

// A unit vector along `axis`, else `fallback` (an axis of no length or not
// finite).
Vector3 unit(const Vector3 &axis, const Vector3 &fallback) {
    const double length = std::sqrt(dot(axis, axis));
    // Written as a negation so that a NaN length, which fails every comparison, takes the fallback
    // too.
    if (!(length > 0.0) || !std::isfinite(length)) return fallback;
    return {axis[0] / length, axis[1] / length, axis[2] / length};
}

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// The low end and the span of values, a span of 0 taken as 1.
struct Extent {
    // The ends start inverted, so the first value added sets both. With none added the span is
    // negative and normalised() gives 0.
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void add(double value) {
        low = std::min(low, value);
        high = std::max(high, value);
    }
    // With values from 2 to 6, 3 gives 0.25. A flat or infinite extent gives 0 for every value,
    // which avoids a division by zero.
    double normalised(double value) const {
        const double span = high - low;
        return span > 0.0 && std::isfinite(span) ? (value - low) / span : 0.0;
    }
};

}  // namespace

TextureFrame textureFrameOf(rt_mapping *mapping) {
    TextureFrame frame;
    int32_t projection = kPlanar;
    // The starting values describe a planar mapping along the coordinate axes, shown once, and
    // stay wherever the library writes nothing.
    float origin[3] = {}, u[3] = {1, 0, 0}, v[3] = {0, 1, 0}, w[3] = {0, 0, 1};
    float scale[2] = {1, 1}, offset[2] = {0, 0}, rotation = 0, repeat[2] = {1, 1};
    rt_mapping_interface(mapping, RT_GET | RT_MAPPING_PROJECTION, &projection,
                         RT_GET | RT_MAPPING_ORIGIN, origin, RT_GET | RT_MAPPING_AXIS_U, u,
                         RT_GET | RT_MAPPING_AXIS_V, v, RT_GET | RT_MAPPING_AXIS_W, w,
                         RT_GET | RT_MAPPING_UV_SCALE, scale, RT_GET | RT_MAPPING_UV_OFFSET, offset,
                         RT_GET | RT_MAPPING_UV_ROTATION, &rotation, RT_GET | RT_MAPPING_REPEAT_U,
                         &repeat[0], RT_GET | RT_MAPPING_REPEAT_V, &repeat[1], RT_END);
    frame.projection = projection;
    for (int i = 0; i < 3; ++i) {
        // The origin is made finite here, but the axes are copied as read: projectCorners passes
        // them through unit(), which replaces unusable ones.
        frame.origin[i] = finiteOr(origin[i], 0.0);
        frame.axisU[i] = u[i];
        frame.axisV[i] = v[i];
        frame.axisW[i] = w[i];
    }
    for (int i = 0; i < 2; ++i) {
        frame.scale[i] = finiteOr(scale[i], 1.0);
        frame.offset[i] = finiteOr(offset[i], 0.0);
        // A repeat below one (or none) shows the image once.
        frame.repeat[i] = repeat[i] >= 1.0f && std::isfinite(repeat[i]) ? repeat[i] : 1.0;
    }
    frame.rotation = finiteOr(rotation, 0.0);
    return frame;
}

std::vector<std::array<float, 2>> projectCorners(const TextureFrame &frame,
                                                 const PolygonMesh &mesh) {
    // Each axis is normalised on its own; they are not made perpendicular to each other, so a
    // skewed frame gives skewed coordinates.
    const Vector3 u = unit(frame.axisU, {1, 0, 0});
    const Vector3 v = unit(frame.axisV, {0, 1, 0});
    const Vector3 w = unit(frame.axisW, {0, 0, 1});
    // Every vertex in the mapping's frame, and the shape's extent along
    // each axis.
    std::vector<Vector3> local(size_t(mesh.vertexCount));
    Extent extent[3];
    std::vector<bool> used(size_t(mesh.vertexCount), false);
    // Only vertices that a corner uses may widen the extent; a stray vertex far away would
    // otherwise squeeze the texture on the visible faces.
    for (int32_t vertex : mesh.corners) used[size_t(vertex)] = true;
    for (int32_t i = 0; i < mesh.vertexCount; ++i) {
        const Vector3 p = mesh.position(i) - frame.origin;
        local[size_t(i)] = {dot(p, u), dot(p, v), dot(p, w)};
        if (used[size_t(i)])
            for (int k = 0; k < 3; ++k) extent[k].add(local[size_t(i)][k]);
    }

    // An unknown projection number becomes planar here, so the tests below deal with four known
    // values.
    const int32_t projection = frame.projection == kCylindrical || frame.projection == kSpherical ||
                                       frame.projection == kBox
                                   ? frame.projection
                                   : kPlanar;
    // Repeats, then the UV transform: scale, rotation about (0, 0), offset.
    const double angle = frame.rotation * std::numbers::pi / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    // Repeats and scale multiply before the rotation, so they count along the mapping's own axes.
    // With repeat 2, scale 1, rotation 90 and no offset, (0.5, 0) becomes (1, 0) and then (0, 1).
    auto transformed = [&](const std::array<double, 2> &st) -> std::array<float, 2> {
        const double a = st[0] * frame.repeat[0] * frame.scale[0];
        const double b = st[1] * frame.repeat[1] * frame.scale[1];
        const double x = c * a - s * b + frame.offset[0];
        const double y = s * a + c * b + frame.offset[1];
        return {float(finiteOr(x, 0.0)), float(finiteOr(y, 0.0))};
    };
    if (projection == kPlanar) {
        // A vertex's coordinates are the same at each of its corners: made
        // once a vertex.
        std::vector<std::array<float, 2>> atVertex(size_t(mesh.vertexCount));
        for (int32_t i = 0; i < mesh.vertexCount; ++i)
            if (used[size_t(i)]) {
                const Vector3 &p = local[size_t(i)];
                atVertex[size_t(i)] =
                    transformed({extent[0].normalised(p[0]), extent[1].normalised(p[1])});
            }
        std::vector<std::array<float, 2>> coordinates(mesh.corners.size());
        for (size_t k = 0; k < mesh.corners.size(); ++k)
            coordinates[k] = atVertex[size_t(mesh.corners[k])];
        return coordinates;
    }
    const double turn = 2.0 * std::numbers::pi;
    // Kept for each corner, not each vertex, since one vertex may need different values in two
    // faces: another pair of axes in a box, another side of the seam round a cylinder or sphere.
    std::vector<std::array<double, 2>> st(mesh.corners.size());
    for (size_t face = 0; face < mesh.faceCount(); ++face) {
        const size_t begin = mesh.faceStart[face], end = mesh.faceStart[face + 1];
        // The two frame axes that carry s and t for this face.
        int first = 0, second = 1;
        if (projection == kBox) {
            const Vector3 normal = newellNormal(mesh, face);
            const double nu = std::fabs(dot(normal, u)), nv = std::fabs(dot(normal, v)),
                         nw = std::fabs(dot(normal, w));
            // The axis nearest the face's normal is dropped and the other two carry the texture.
            // Only the sizes are compared, so the normal needs no unit length. Ties go to u, then
            // v; a face without area has three zeros and so uses v and w.
            if (nu >= nv && nu >= nw)
                first = 1, second = 2;
            else if (nv >= nw)
                first = 0, second = 2;
        }
        for (size_t k = begin; k < end; ++k) {
            const Vector3 &p = local[size_t(mesh.corners[k])];
            if (projection == kPlanar || projection == kBox) {
                // The extent is the whole shape's, not the face's, so neighbouring faces that use
                // the same axes continue one another's texture.
                st[k] = {extent[first].normalised(p[first]), extent[second].normalised(p[second])};
            } else {
                // atan2 gives minus pi to pi, moved here to 0 to 1: the u axis lies at 0.5, the v
                // axis at 0.75, and the seam on the side opposite u.
                const double around = std::atan2(p[1], p[0]) / turn + 0.5;
                double height = extent[2].normalised(p[2]);
                if (projection == kSpherical) {
                    // A sphere's height is the latitude seen from the frame's origin, not a share
                    // of the extent: 0.5 at the equator, 1 at the pole along w. The clamp keeps a
                    // ratio rounded past 1 from making asin return NaN.
                    const double radius = std::sqrt(dot(p, p));
                    height = radius > 0.0 ? 0.5 + std::asin(std::clamp(p[2] / radius, -1.0, 1.0)) /
                                                      std::numbers::pi
                                          : 0.5;
                }
                st[k] = {finiteOr(around, 0.0), finiteOr(height, 0.0)};
            }
        }
        if (projection != kCylindrical && projection != kSpherical) continue;
        // The seam: each corner's angle taken within half a turn of the
        // face's first corner that lies off the axis; corners on the axis
        // (a pole) have no angle of their own and take the mean of the
        // others.
        size_t reference = end;
        double sum = 0;
        int offAxis = 0;
        std::vector<bool> onAxis(end - begin);
        for (size_t k = begin; k < end; ++k) {
            const Vector3 &p = local[size_t(mesh.corners[k])];
            const double across = std::hypot(p[0], p[1]);
            const double size = std::sqrt(dot(p, p));
            // The limit is relative to the distance from the origin, so the shape's units do not
            // matter. A corner at the origin itself compares 0 with 0 and counts as on the axis.
            onAxis[k - begin] = !(across > size * 1e-9);
            if (onAxis[k - begin]) continue;
            if (reference == end) reference = k;
            // Takes off whole turns only. With the reference at 0.95, a corner at 0.05 differs by
            // -0.9, which rounds to -1, and becomes 1.05: the face spans 0.1 of the image instead
            // of running back across 0.9 of it. Results may therefore lie outside 0 to 1.
            st[k][0] -= std::round(st[k][0] - st[reference][0]);
            sum += st[k][0];
            ++offAxis;
        }
        // A second pass, because the mean needs the shifted angles of all the other corners: a
        // pole between 0.95 and 1.05 gets 1.0. A face wholly on the axis gets 0.5.
        for (size_t k = begin; k < end; ++k)
            if (onAxis[k - begin]) st[k][0] = offAxis > 0 ? sum / offAxis : 0.5;
    }

    // The UV transform comes last, since a step of 1 in s is a full turn only before repeats,
    // scale and rotation are applied.
    std::vector<std::array<float, 2>> coordinates(st.size());
    for (size_t k = 0; k < st.size(); ++k) coordinates[k] = transformed(st[k]);
    return coordinates;
}

}  // namespace filterhost
