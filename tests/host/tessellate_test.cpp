// Patch tessellation against surfaces with known answers.
#include <cmath>

#include "host_fixture.h"

namespace {

// A patch shape (mesh + patch bits) with the given control net.
HostShape *patchShape(int32_t nu, int32_t nv, const std::vector<double> &uKnots,
                      const std::vector<double> &vKnots, const std::vector<float> &pointsXYZW,
                      int32_t stepsU = 0, int32_t stepsV = 0) {
    HostShape *shape = standin::newShape(HOST_STATUS_MESH | HOST_STATUS_PATCH, "patch");
    shape->shapeParam1 = stepsU;
    shape->shapeParam2 = stepsV;
    standin::setPatch(shape, nu, nv, uKnots, vKnots, pointsXYZW);
    return shape;
}

std::vector<double> rampKnots(int count) {
    std::vector<double> knots;
    for (int i = 0; i < count; ++i) knots.push_back(i);
    return knots;
}

const float *vertexAt(const GeneratedMesh *mesh, int32_t columns, int32_t a, int32_t b) {
    return mesh->vertices + 3 * (a * columns + b);
}

} // namespace

using TessellateTest = HostTest;

TEST_F(TessellateTest, BilinearPatchMeetsItsCornersAndInterpolates) {
    // Points (i, j): (0,0) (0,1) / (1,0) (1,1) with heights 0, 1, 2, 4.
    HostShape *shape = patchShape(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1},
                                  {0, 0, 0, 1, 0, 1, 1, 1, 1, 0, 2, 1, 1, 1, 4, 1});
    GeneratedMesh *mesh = Generate_New(shape, 0x80, nullptr);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->vertexCount, 36) << "5 steps each way by default";
    EXPECT_EQ(mesh->faceCount, 25);
    EXPECT_EQ(mesh->faceListLength, 125);
    for (int32_t a = 0; a <= 5; ++a)
        for (int32_t b = 0; b <= 5; ++b) {
            const float u = a / 5.0f, v = b / 5.0f;
            const float *p = vertexAt(mesh, 6, a, b);
            EXPECT_NEAR(p[0], u, 1e-6);
            EXPECT_NEAR(p[1], v, 1e-6);
            EXPECT_NEAR(p[2], (1 - u) * v * 1 + u * (1 - v) * 2 + u * v * 4, 1e-5);
        }
    EXPECT_EQ(std::vector<int32_t>(mesh->faceList, mesh->faceList + 5),
              (std::vector<int32_t>{4, 0, 6, 7, 1}));
    Generate_Close(mesh);
    standin::freeShape(shape);
}

TEST_F(TessellateTest, RationalQuadraticQuarterCircleLiesOnTheCircle) {
    const float w = static_cast<float>(std::sqrt(0.5));
    // u: the quarter arc from (1,0) to (0,1); v: extruded from z = 0 to 1.
    HostShape *shape = patchShape(3, 2, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 1},
                                  {1, 0, 0, 1, 1, 0, 1, 1,
                                   1, 1, 0, w, 1, 1, 1, w,
                                   0, 1, 0, 1, 0, 1, 1, 1},
                                  16, 1);
    GeneratedMesh *mesh = standin::tessellate(shape, nullptr);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->vertexCount, 17 * 2);
    for (int32_t i = 0; i < mesh->vertexCount; ++i) {
        const float *p = mesh->vertices + 3 * i;
        EXPECT_NEAR(p[0] * p[0] + p[1] * p[1], 1.0, 1e-5) << i;
    }
    EXPECT_NEAR(vertexAt(mesh, 2, 8, 0)[0], std::sqrt(0.5), 1e-5) << "mid-parameter at 45 degrees";
    EXPECT_NEAR(vertexAt(mesh, 2, 16, 1)[1], 1.0, 1e-6);
    EXPECT_NEAR(vertexAt(mesh, 2, 16, 1)[2], 1.0, 1e-6);
    Generate_Close(mesh);
    standin::freeShape(shape);
}

TEST_F(TessellateTest, StepsPerSpanAndEmptySpans) {
    // Degree 1 in u over knots 0 0 0.5 0.5 1 1: spans [0,0.5], (empty), [0.5,1].
    HostShape *shape = patchShape(4, 2, {0, 0, 0.5, 0.5, 1, 1}, {0, 0, 1, 1},
                                  {0, 0, 0, 1, 0, 1, 0, 1,
                                   1, 0, 0, 1, 1, 1, 0, 1,
                                   5, 0, 0, 1, 5, 1, 0, 1,
                                   6, 0, 0, 1, 6, 1, 0, 1},
                                  2, 3);
    GeneratedMesh *mesh = Generate_New(shape, 0x80, nullptr);
    ASSERT_NE(mesh, nullptr);
    // A degree 1 curve with a doubled knot jumps: two spans of 2 steps each.
    ASSERT_EQ(mesh->vertexCount, (2 * 2 + 1) * (3 + 1));
    EXPECT_NEAR(vertexAt(mesh, 4, 1, 0)[0], 0.5, 1e-6);
    EXPECT_NEAR(vertexAt(mesh, 4, 4, 0)[0], 6.0, 1e-6);
    EXPECT_NEAR(vertexAt(mesh, 4, 0, 1)[1], 1.0 / 3.0, 1e-6);
    Generate_Close(mesh);
    standin::freeShape(shape);
}

TEST_F(TessellateTest, TransformIsAppliedToPatchVertices) {
    standin::Registration registration;
    registration.scale = 10.0;
    standin::setActiveRegistration(registration);
    HostShape *shape = patchShape(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1},
                                  {0, 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1}, 1, 1);
    GeneratedMesh *mesh = Generate_New(shape, 0x80, _TRUN_ctxtTransformIO);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->vertexCount, 4);
    EXPECT_FLOAT_EQ(vertexAt(mesh, 2, 1, 1)[0], 10.0f);
    EXPECT_FLOAT_EQ(vertexAt(mesh, 2, 1, 1)[1], 10.0f);
    Generate_Close(mesh);
    standin::freeShape(shape);
}

struct BadPatch {
    const char *name;
    int32_t nu, nv;
    std::vector<double> uKnots, vKnots;
};

class BadPatchTest : public HostTest, public ::testing::WithParamInterface<BadPatch> {};

TEST_P(BadPatchTest, UnsoundPatchGivesAnEmptyMesh) {
    const BadPatch &c = GetParam();
    std::vector<float> points(static_cast<std::size_t>(c.nu * c.nv * 4), 1.0f);
    HostShape *shape = patchShape(c.nu, c.nv, c.uKnots, c.vKnots, points);
    GeneratedMesh *mesh = Generate_New(shape, 0x80, nullptr);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertexCount, 0);
    EXPECT_EQ(mesh->faceCount, 0);
    Generate_Close(mesh);
    standin::freeShape(shape);
}

INSTANTIATE_TEST_SUITE_P(
    Patches, BadPatchTest,
    ::testing::Values(BadPatch{"too_few_u_knots", 2, 2, {0, 1}, {0, 0, 1, 1}},
                      BadPatch{"too_few_v_knots", 2, 2, {0, 0, 1, 1}, {0, 0}},
                      BadPatch{"decreasing_knots", 2, 2, {0, 1, 0, 1}, {0, 0, 1, 1}},
                      BadPatch{"empty_range", 2, 2, {0, 0, 0, 0}, {0, 0, 1, 1}},
                      BadPatch{"not_finite", 2, 2, {0, 0, NAN, 1}, {0, 0, 1, 1}},
                      BadPatch{"degree_too_high", 40, 2, rampKnots(74), {0, 0, 1, 1}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TessellateTest, BrokenRowTableIsRefused) {
    HostShape *shape = patchShape(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1}, std::vector<float>(16, 1.0f));
    float *saved = shape->patch->points[1];
    shape->patch->points[1] = nullptr;
    CreatePatchTopo(shape);
    GeneratedMesh *mesh = Generate_New(shape, 0x80, nullptr);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertexCount, 0);
    Generate_Close(mesh);
    shape->patch->points[1] = saved;
    standin::freeShape(shape);
}
