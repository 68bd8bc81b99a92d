// scene_data.h -- the scene as the document describes it, in plain values.
//
// The document reader fills these records after checking every value, so
// building host shapes from them cannot fail half-way; the writer turns the
// host scene back into the same records before it writes JSON.
#ifndef FILTERHOST_SCENE_DATA_H
#define FILTERHOST_SCENE_DATA_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "face_list.h"
#include "host/types.h"

namespace filterhost {

// A NURBS patch: nu x nv control points in rows by u (point (i, j) at
// i*nv + j), each x, y, z, w; the knot counts exceed the point counts by the
// degree plus one.
struct PatchData {
    int32_t nu = 0;
    int32_t nv = 0;
    std::vector<double> uKnots;
    std::vector<double> vKnots;
    std::vector<float> points;  // 4 floats per control point
};

// Render parameters: colour on the 0 to 255 scale, angle in degrees.
struct RenderData {
    std::array<float, 3> colour{255.0f, 255.0f, 255.0f};
    float angle = 0.0f;
};

struct ShapeData {
    std::string name;
    uint32_t status = HOST_STATUS_MESH;
    HostSmoothing smoothing{};
    std::array<float, 3> position{};
    std::optional<std::array<uint8_t, 3>> colour;
    std::optional<RenderData> render;
    std::string material;            // "" when none
    std::vector<float> vertices;     // 3 floats per vertex
    FaceList faces;                  // vertex indices per face
    std::vector<int32_t> pairWords;  // two vertex indices per pair
    std::optional<PatchData> patch;
    int32_t param1 = 0;               // shapeParam1
    int32_t param2 = 0;               // shapeParam2
    std::vector<ShapeData> children;  // groups only
    bool keptInPart = false;          // from a damaged input, in part (not in documents)
    // A mesh read only to be described (CaptureArrays::CountsOnly): its
    // vertex and face counts, with `vertices` and `faces` left empty.
    std::optional<std::array<size_t, 2>> meshCounts;
};

struct SceneData {
    std::optional<std::array<std::array<float, 3>, 3>> view;  // eye, target, up
    std::vector<ShapeData> shapes;
};

// The view a document stands for when it names none.
inline constexpr std::array<std::array<float, 3>, 3> kDefaultView{
    {{0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}};

// Patch parameters given to a patch that names none (the value the host
// also supplies for a zero parameter).
inline constexpr int32_t kDefaultPatchParam = 5;

// Deepest nesting of groups that a document may hold.
inline constexpr int kMaxGroupDepth = 64;

// Most vertices, faces, face corners, pairs, knots or control points that
// one shape of a document may hold.
inline constexpr int64_t kMaxCount = int64_t{1} << 24;

// Most vertices or faces, and most face corners, of one mesh read from
// another format.  At these every array the host keeps of the mesh (12
// bytes a vertex, 20 of vertex record, a word a face and a corner) stays
// under 2 GiB, the most one host block holds; the reader's memory limit
// (--memory) bounds the work before that.
inline constexpr int64_t kMaxMeshElements = int64_t{1} << 26;
inline constexpr int64_t kMaxMeshCorners = int64_t{1} << 28;

// Why a mesh of these counts is refused ("has more than ..."), or "".
inline std::string meshCountRefusal(int64_t vertices, int64_t faces, int64_t corners) {
    if (vertices > kMaxMeshElements || faces > kMaxMeshElements)
        return "has more than " + std::to_string(kMaxMeshElements) + " vertices or faces";
    if (corners > kMaxMeshCorners)
        return "has more than " + std::to_string(kMaxMeshCorners) + " face corners";
    return "";
}

}  // namespace filterhost

#endif  // FILTERHOST_SCENE_DATA_H
