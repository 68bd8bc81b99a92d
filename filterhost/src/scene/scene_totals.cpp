// scene_totals.cpp -- totals of the host scene, walked in place (nothing of
// the scene is copied, so a large file is summed at the cost of reading it).
#include "scene_totals.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "filtershell/material_library.h"
#include "host/standin.h"
#include "rtlib/rtlib.h"
#include "scene_data.h"

namespace filterhost {
namespace {

// Grows the box by one point. A point with any NaN or infinite coordinate is skipped whole, since
// it would spoil the box. The first finite point sets both corners, so the zeros they start with
// never count as a point.
void include(SceneTotals &totals, const float *point) {
    if (!std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2])) return;
    if (!totals.hasBox) {
        totals.low = totals.high = {point[0], point[1], point[2]};
        totals.hasBox = true;
        return;
    }
    for (int axis = 0; axis < 3; ++axis) {
        totals.low[axis] = std::min(totals.low[axis], point[axis]);
        totals.high[axis] = std::max(totals.high[axis], point[axis]);
    }
}

// Adds one shape and, for a group, its members. A group counts under groups only: one holding two
// meshes adds 1 group and 2 shapes. A group at kMaxGroupDepth is still counted, but its members
// are not visited.
void totalShape(const HostShape &shape, int depth, SceneTotals &totals) {
    if (shape.status & HOST_STATUS_GROUP) {
        ++totals.groups;
        if (depth < kMaxGroupDepth)
            for (const HostShape *child = shape.firstChild; child; child = child->nextSibling)
                totalShape(*child, depth + 1, totals);
        return;
    }
    ++totals.shapes;
    // The patch pointer decides here, not the status bit, and any mesh counts on such a shape are
    // ignored. Control points are read as one run of nu * nv triples from points[0], so the rows
    // must lie one after another. The product is taken in 64 bits because two large 32-bit counts
    // could overflow.
    if (const PatchRecord *patch = shape.patch) {
        ++totals.patches;
        if (patch->points && patch->nu > 0 && patch->nv > 0 && patch->points[0])
            for (int64_t i = 0; i < int64_t(patch->nu) * patch->nv; ++i)
                include(totals, patch->points[0] + i * 3);
        return;
    }
    // A negative count is raised to 0 first; cast directly to uint64_t, -1 would become an
    // enormous total.
    const int32_t vertices = std::max(shape.vertexCount, 0);
    totals.vertices += uint64_t(vertices);
    // Takes the shape's own face count without walking the face list, so it can exceed what
    // captureShape finds in a list that ends early.
    totals.faces += uint64_t(std::max(shape.faceCount, 0));
    if (shape.vertices)
        for (int32_t i = 0; i < vertices; ++i) include(totals, shape.vertices + int64_t(i) * 3);
}

std::string number(float value) {
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string point(const std::array<float, 3> &p) {
    return "(" + number(p[0]) + ", " + number(p[1]) + ", " + number(p[2]) + ")";
}

std::string count(uint64_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

SceneTotals totalHostScene() {
    SceneTotals totals;
    // Top-level shapes are depth 1, as in captureShape, so both stop at the same nesting level.
    for (const HostShape *shape : standin::topLevel()) totalShape(*shape, 1, totals);
    // With no current library both totals stay 0. No callback is passed, as only the returned
    // counts are wanted, and a negative result is taken as 0.
    if (rt_scene *library = filtershell::currentMaterialLibrary()) {
        totals.materials = uint64_t(std::max(rt_foreach_material(library, nullptr, nullptr), 0));
        totals.images = uint64_t(std::max(rt_foreach_image(library, nullptr, nullptr), 0));
    }
    return totals;
}

// The corners are read only when hasBox is set; otherwise they are still zeros and would look like
// a real box at the origin.
std::string describeTotals(const SceneTotals &totals) {
    return count(totals.shapes, "shape", "shapes") + ", " +
           count(totals.groups, "group", "groups") + ", " +
           count(totals.vertices, "vertex", "vertices") + ", " +
           count(totals.faces, "face", "faces") + ", " + count(totals.patches, "patch", "patches") +
           ", " + count(totals.materials, "material", "materials") + ", " +
           count(totals.images, "image", "images") + ", " +
           (totals.hasBox ? "box " + point(totals.low) + " to " + point(totals.high) : "no box");
}

std::string totalsLine(const std::string &input, const SceneTotals &totals,
                       const std::string &message) {
    // An ordered_json keeps its keys in insertion order. Entering "box" as null holds its place
    // before "message", and the assignment below replaces the value without moving the key.
    nlohmann::ordered_json line = {{"input", input},
                                   {"shapes", totals.shapes},
                                   {"groups", totals.groups},
                                   {"vertices", totals.vertices},
                                   {"faces", totals.faces},
                                   {"patches", totals.patches},
                                   {"materials", totals.materials},
                                   {"images", totals.images},
                                   {"box", nullptr},
                                   {"message", message}};
    // The floats are stored as doubles, so they can print with more digits than in describeTotals:
    // 0.1f becomes 0.10000000149011612.
    if (totals.hasBox) line["box"] = {{"min", totals.low}, {"max", totals.high}};
    // An indent of -1 keeps the object on one line, and line breaks inside strings are escaped.
    // The replace handler substitutes U+FFFD for invalid UTF-8, which a file name may hold; the
    // default handler would throw.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace filterhost
