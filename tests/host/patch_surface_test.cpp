// Patches the host keeps as stored but that have no surface to sample:
// a degree of 0, a weight that is not finite and positive, no control
// points in a direction.  Each tessellates to an empty mesh, at once.
#include <cmath>
#include <cstring>
#include <limits>

#include "host_fixture.h"

namespace {

struct SurfacelessPatch {
    const char *name;
    int32_t nu, nv;
    std::vector<double> uKnots, vKnots;
    std::vector<float> weights;  // one per control point, rows by u
};

class SurfacelessPatchTest : public HostTest,
                             public ::testing::WithParamInterface<SurfacelessPatch> {};

TEST_P(SurfacelessPatchTest, KeptAsStoredAndTessellatesToNoMesh) {
    const SurfacelessPatch &c = GetParam();
    std::vector<float> points;
    for (float w : c.weights) points.insert(points.end(), {1.0f, 2.0f, 3.0f, w});
    HostShape *shape = standin::newShape(HOST_STATUS_MESH | HOST_STATUS_PATCH, "patch");
    standin::setPatch(shape, c.nu, c.nv, c.uKnots, c.vKnots, points);
    ASSERT_NE(shape->patch, nullptr) << "the host holds the patch";
    EXPECT_EQ(shape->patch->nu, c.nu);
    EXPECT_EQ(shape->patch->ku, static_cast<int32_t>(c.uKnots.size()));
    GeneratedMesh *mesh = Generate_New(shape, 0, nullptr);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertexCount, 0);
    EXPECT_EQ(mesh->faceCount, 0);
    Generate_Close(mesh);
    standin::freeShape(shape);
}

const std::vector<double> kLinear = {0, 0, 1, 1};
const std::vector<float> kUnitWeights = {1, 1, 1, 1};

INSTANTIATE_TEST_SUITE_P(
    Patches, SurfacelessPatchTest,
    ::testing::Values(SurfacelessPatch{"degree_zero_in_u", 2, 2, {0, 1, 2}, kLinear, kUnitWeights},
                      SurfacelessPatch{"degree_zero_in_v", 2, 2, kLinear, {0, 1, 2}, kUnitWeights},
                      SurfacelessPatch{"zero_weight", 2, 2, kLinear, kLinear, {1, 0, 1, 1}},
                      SurfacelessPatch{"negative_weight", 2, 2, kLinear, kLinear, {1, 1, -0.5f, 1}},
                      SurfacelessPatch{"weights_cancel", 2, 2, kLinear, kLinear, {1, -1, -1, 1}},
                      SurfacelessPatch{"not_finite_weight",
                                       2,
                                       2,
                                       kLinear,
                                       kLinear,
                                       {1, 1, 1, std::numeric_limits<float>::infinity()}},
                      SurfacelessPatch{"nan_weight", 2, 2, kLinear, kLinear, {1, NAN, 1, 1}},
                      SurfacelessPatch{"no_points_in_u", 0, 2, {0}, kLinear, {}},
                      SurfacelessPatch{"no_points_in_v", 3, 0, {0, 0, 0.5, 1, 1}, {7}, {}},
                      SurfacelessPatch{
                          "decreasing_knots", 2, 2, {0, 1, 0.5, 1}, kLinear, kUnitWeights}),
    [](const auto &info) { return std::string(info.param.name); });

// A negative face count is no faces wherever the host walks them: no
// edges, zero vertex normals, no faces in the generated mesh.
TEST_F(HostTest, NegativeFaceCountWalksNoFaces) {
    HostShape *shape = standin::newShape(HOST_STATUS_MESH, "mesh");
    standin::setMesh(shape, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}});
    ASSERT_GT(standin::edgeCount(shape), 0);
    shape->faceCount = -1;
    Cree_aretes_forme(shape);
    Project_GEN3D(shape);
    EXPECT_EQ(standin::edgeCount(shape), 0);
    float normal[3] = {1, 1, 1};
    std::memcpy(normal, shape->vertexRecords, sizeof normal);
    EXPECT_EQ(normal[0], 0.0f);
    EXPECT_EQ(normal[2], 0.0f);
    GeneratedMesh *mesh = Generate_New(shape, 0, nullptr);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertexCount, 3);
    EXPECT_LE(mesh->faceCount, 0);
    Generate_Close(mesh);
    standin::freeShape(shape);
}

}  // namespace
