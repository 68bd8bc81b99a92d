// scene_summary.h -- the readable description that `filterhost info` prints.
#ifndef FILTERHOST_SCENE_SUMMARY_H
#define FILTERHOST_SCENE_SUMMARY_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "scene_data.h"

namespace filterhost {

// One line for the view, one for the shape count, then one line per shape
// (kind, counts, colour, material, patch size), group members indented
// under their group.
std::string summariseScene(const SceneData &scene);

// The same for the scene's view and `count` top-level shapes made one at a
// time by `shape(i)`, the text going to `write` in pieces of some 64 KiB
// (false from it stops the writing), so a scene of many shapes is never
// described whole in memory.
void streamSceneSummary(const SceneData &view, std::size_t count,
                        const std::function<ShapeData(std::size_t)> &shape,
                        const std::function<bool(std::string_view)> &write);

}  // namespace filterhost

#endif  // FILTERHOST_SCENE_SUMMARY_H
