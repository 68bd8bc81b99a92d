// scene_summary.h -- the readable description that `filterhost info` prints.
#ifndef FILTERHOST_SCENE_SUMMARY_H
#define FILTERHOST_SCENE_SUMMARY_H

#include <string>

#include "scene_data.h"

namespace filterhost {

// One line for the view, one for the shape count, then one line per shape
// (kind, counts, colour, material, patch size), group members indented
// under their group.
std::string summariseScene(const SceneData &scene);

} // namespace filterhost

#endif // FILTERHOST_SCENE_SUMMARY_H
