// shape_attributes.h -- what a file read through Assimp gives each face
// corner besides its position (normals, texture coordinates, vertex
// colours), kept beside the host shape it became, for filterhost only (the
// host scene and the plug-ins never see it), so that a conversion between
// two such formats writes them out unchanged.
#ifndef FILTERHOST_SHAPE_ATTRIBUTES_H
#define FILTERHOST_SHAPE_ATTRIBUTES_H

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/types.h"
#include "scene_data.h"

namespace filterhost {

// Per face corner, in the order of the shape's faces; an empty list is a
// value the file did not give.
struct CornerAttributes {
    std::string source;  // the file they came from
    std::vector<std::array<float, 3>> normals;
    std::vector<std::array<float, 2>> coordinates;  // first set, v upwards
    std::vector<std::array<float, 4>> colours;      // first set, 0 to 1
    size_t corners = 0;                             // corners of the shape's faces

    bool empty() const { return normals.empty() && coordinates.empty() && colours.empty(); }
};

// Keeps `attributes[i]` beside the i-th mesh shape of `scene` (shapes in
// document order, groups' children in place) once the scene has been built
// into the host as the top-level shapes from `firstNew` on.
void keepCornerAttributes(const SceneData &scene, size_t firstNew,
                          std::vector<std::shared_ptr<CornerAttributes>> attributes);

// The attributes kept beside a host shape, or null.
const CornerAttributes *cornerAttributes(const HostShape *shape);

// "filterhost: warning: FILE: texture coordinates, normals are not kept in
// .v3d files", once for each input whose values the shapes (all top-level
// shapes without `shapes`) carry.
void warnAttributesNotKept(const std::string &extension,
                           const std::optional<std::vector<HostShape *>> &shapes);

}  // namespace filterhost

#endif  // FILTERHOST_SHAPE_ATTRIBUTES_H
