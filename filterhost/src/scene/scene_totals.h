// scene_totals.h -- the totals of the host scene that `info --summary`
// prints for each input: shapes, groups, vertices, faces, patches,
// materials, images and the bounding box.
#ifndef FILTERHOST_SCENE_TOTALS_H
#define FILTERHOST_SCENE_TOTALS_H

#include <array>
#include <cstdint>
#include <string>

namespace filterhost {

struct SceneTotals {
    uint64_t shapes = 0;  // every shape at any depth that is not a group (patches included)
    uint64_t groups = 0;
    uint64_t vertices = 0;  // of the meshes
    uint64_t faces = 0;
    uint64_t patches = 0;
    uint64_t materials = 0;  // in the scene's material library
    uint64_t images = 0;
    bool hasBox = false;  // a finite vertex or control point was seen
    std::array<float, 3> low{}, high{};
};

// The totals of the host scene as it is now, hidden shapes included; the
// box holds the meshes' vertices and the patches' control points.
SceneTotals totalHostScene();

// "3 shapes, 1 group, 13 vertices, 12 faces, 1 patch, 1 material, 0
// images, box (-1, 0, -1) to (1, 2, 1)" ("no box" when empty).
std::string describeTotals(const SceneTotals &totals);

// One line of JSON: {"input", "shapes", ..., "box": {"min", "max"} or null,
// "message"}.
std::string totalsLine(const std::string &input, const SceneTotals &totals,
                       const std::string &message);

}  // namespace filterhost

#endif  // FILTERHOST_SCENE_TOTALS_H
