// Patch tessellation against surfaces with known answers.
#include <array>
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

}  // namespace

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
    HostShape *shape =
        patchShape(3, 2, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 1},
                   {1, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, w, 1, 1, 1, w, 0, 1, 0, 1, 0, 1, 1, 1}, 16, 1);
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
                                  {0, 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1,
                                   5, 0, 0, 1, 5, 1, 0, 1, 6, 0, 0, 1, 6, 1, 0, 1},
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

// ---- the budget: finer samplings than it allows are thinned evenly -------

namespace {

// Knots of a clamped curve of `points` control points and degree `degree`
// with its interior knots evenly spread over [0, 1].
std::vector<double> clampedKnots(int32_t points, int32_t degree) {
    std::vector<double> knots(static_cast<std::size_t>(degree + 1), 0.0);
    const int32_t interior = points - degree - 1;
    for (int32_t i = 1; i <= interior; ++i) knots.push_back(double(i) / (interior + 1));
    knots.insert(knots.end(), static_cast<std::size_t>(degree + 1), 1.0);
    return knots;
}

// A flat net: point (i, j) at (i, j, 0), weight 1.
std::vector<float> flatNet(int32_t nu, int32_t nv) {
    std::vector<float> points;
    for (int32_t i = 0; i < nu; ++i)
        for (int32_t j = 0; j < nv; ++j)
            points.insert(points.end(), {float(i), float(j), 0.0f, 1.0f});
    return points;
}

constexpr long long kMostVertices = 1LL << 20;
constexpr long long kMostTerms = 1LL << 26;

}  // namespace

TEST_F(TessellateTest, HighDegreePatchAskingForSixteenMillionVerticesIsThinnedToTheBudget) {
    // Degree 32 both ways, 4 spans each, 1000 steps a span: 4001 x 4001
    // samples asked for, each vertex summing 33 x 33 control points.
    const int32_t n = 36, degree = 32;
    HostShape *shape = patchShape(n, n, clampedKnots(n, degree), clampedKnots(n, degree),
                                  flatNet(n, n), 1000, 1000);
    GeneratedMesh *mesh = standin::tessellate(shape, nullptr);
    ASSERT_NE(mesh, nullptr);
    const long long vertices = mesh->vertexCount;
    const auto side = static_cast<int32_t>(std::llround(std::sqrt(double(vertices))));
    ASSERT_EQ(static_cast<long long>(side) * side, vertices) << "thinned alike in both directions";
    EXPECT_LE(vertices * 33 * 33 + 2LL * side * 33 * 33, kMostTerms);
    EXPECT_GT(side, 200) << "no coarser than the budget needs";
    EXPECT_EQ(mesh->faceCount, (side - 1) * (side - 1));
    // The range's ends stay: a clamped patch meets its corner points.
    const float *first = vertexAt(mesh, side, 0, 0),
                *last = vertexAt(mesh, side, side - 1, side - 1);
    EXPECT_NEAR(first[0], 0.0, 1e-4);
    EXPECT_NEAR(first[1], 0.0, 1e-4);
    EXPECT_NEAR(last[0], n - 1, 1e-3);
    EXPECT_NEAR(last[1], n - 1, 1e-3);
    Generate_Close(mesh);
    standin::freeShape(shape);
}

TEST_F(TessellateTest, LongThinGridIsThinnedEvenlyAlongItsLength) {
    // Degree 1 both ways: 2 rows and 3999 spans of 1000 steps along v, so
    // about four million samples asked for along the strip.
    const int32_t nv = 4000;
    HostShape *shape = patchShape(2, nv, {0, 0, 1, 1}, rampKnots(nv + 2), flatNet(2, nv), 1, 1000);
    GeneratedMesh *mesh = standin::tessellate(shape, nullptr);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->vertexCount % 2, 0);
    const int32_t columns = mesh->vertexCount / 2;
    EXPECT_LE(mesh->vertexCount, kMostVertices);
    EXPECT_GE(mesh->vertexCount, kMostVertices * 9 / 10);
    // The net is x = i, y = j, so y is the parameter along the strip; the
    // kept samples are spread evenly from one end to the other (each one a
    // sample asked for, so the gaps differ by at most one step, 0.001).
    EXPECT_NEAR(vertexAt(mesh, columns, 0, 0)[1], 0.0, 1e-6);
    EXPECT_NEAR(vertexAt(mesh, columns, 1, columns - 1)[1], nv - 1, 1e-3);
    const double gap = double(nv - 1) / (columns - 1);
    for (int32_t b = 1; b < columns; ++b) {
        const double step = vertexAt(mesh, columns, 1, b)[1] - vertexAt(mesh, columns, 1, b - 1)[1];
        ASSERT_NEAR(step, gap, 0.0015) << "column " << b;
        ASSERT_FLOAT_EQ(vertexAt(mesh, columns, 1, b)[0], 1.0f);
    }
    Generate_Close(mesh);
    standin::freeShape(shape);
}

TEST_F(TessellateTest, ThinnedGridStillFollowsTheSurface) {
    // The rational quarter circle, asked for with far more samples than fit
    // beside a second direction of many spans: every kept vertex still lies
    // on the circle.
    const float w = static_cast<float>(std::sqrt(0.5));
    const int32_t nv = 3000;
    std::vector<float> points;
    const float arc[3][3] = {{1, 0, w}, {1, 1, w}, {0, 1, 1}};
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < nv; ++j) {
            const float weight = i == 1 ? w : 1.0f;
            points.insert(points.end(), {arc[i][0], arc[i][1], float(j), weight});
        }
    HostShape *shape = patchShape(3, nv, {0, 0, 0, 1, 1, 1}, rampKnots(nv + 2), points, 1000, 1000);
    GeneratedMesh *mesh = standin::tessellate(shape, nullptr);
    ASSERT_NE(mesh, nullptr);
    EXPECT_LE(mesh->vertexCount, kMostVertices);
    EXPECT_GT(mesh->vertexCount, 0);
    for (int32_t i = 0; i < mesh->vertexCount; i += 97) {
        const float *p = mesh->vertices + 3 * i;
        ASSERT_NEAR(p[0] * p[0] + p[1] * p[1], 1.0, 1e-4) << i;
    }
    Generate_Close(mesh);
    standin::freeShape(shape);
}

// The budget holds for the whole scene in one output: ten patches that each
// ask for as much as one may have share it evenly, the same mesh however
// often a shape is generated; a patch alone in the scene keeps its own grid,
// and outside an output each patch has the whole budget.
TEST_F(TessellateTest, ScenePatchesShareOneBudgetInAnOutput) {
    // One span each way, 1000 steps: 1001 x 1001 samples, within one patch's
    // budget.
    const auto bigPatch = [] {
        return patchShape(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1}, flatNet(2, 2), 1000, 1000);
    };
    const auto vertices = [](HostShape *shape) {
        GeneratedMesh *mesh = Generate_New(shape, 0, nullptr);
        EXPECT_NE(mesh, nullptr);
        const long long count = mesh != nullptr ? mesh->vertexCount : 0;
        EXPECT_TRUE(mesh == nullptr || mesh->faceCount > 0);
        Generate_Close(mesh);
        return count;
    };
    HostShape *alone = bigPatch();
    standin::appendTopLevel(alone);
    standin::beginOutput();
    EXPECT_EQ(vertices(alone), 1001 * 1001) << "a single patch is unchanged";

    // Nine more, one of them inside a group.
    HostShape *group = standin::newShape(HOST_STATUS_GROUP, "group");
    standin::appendTopLevel(group);
    std::vector<HostShape *> patches{alone};
    for (int i = 1; i < 10; ++i) {
        patches.push_back(bigPatch());
        if (i == 5)
            standin::appendChild(group, patches.back());
        else
            standin::appendTopLevel(patches.back());
    }
    EXPECT_EQ(vertices(patches[3]), 1001 * 1001) << "no share before the output begins";
    standin::beginOutput();
    long long total = 0;
    for (HostShape *patch : patches) {
        const long long count = vertices(patch);
        EXPECT_LE(count, kMostVertices / 10);
        EXPECT_GE(count, kMostVertices / 10 * 9 / 10) << "no coarser than the share needs";
        EXPECT_EQ(vertices(patch), count) << "the same mesh when generated again";
        total += count;
    }
    EXPECT_LE(total, kMostVertices);
    standin::reset();
    HostShape *after = bigPatch();
    EXPECT_EQ(vertices(after), 1001 * 1001) << "reset ends the output";
    standin::freeShape(after);
}

// The surface's normals at the grid's vertices: on an octant of the unit
// sphere (revolved quarter arc, a pole where its last row collapses) each
// normal lies along its vertex's position, except at the pole, where the
// surface has none and the normal is zero; a plane's are its normal.
TEST_F(TessellateTest, SurfaceNormalsFollowTheSurface) {
    const float h = static_cast<float>(std::sqrt(0.5));
    // Profile (radius, height, weight) from the equator to the pole, turned
    // a quarter round z.
    const float profile[3][3] = {{1, 0, 1}, {1, 1, h}, {0, 1, 1}};
    std::vector<float> points;
    for (const auto &p : profile)
        for (const auto &turn : {std::array<float, 3>{1, 0, 1}, std::array<float, 3>{1, 1, h},
                                 std::array<float, 3>{0, 1, 1}})
            points.insert(points.end(), {p[0] * turn[0], p[0] * turn[1], p[1], p[2] * turn[2]});
    HostShape *sphere =
        patchShape(3, 3, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1}, points, 6, 6);
    GeneratedMesh *mesh = standin::tessellate(sphere, nullptr);
    ASSERT_NE(mesh, nullptr);
    const std::vector<float> normals = standin::patchNormals(sphere);
    ASSERT_EQ(normals.size(), size_t(mesh->vertexCount) * 3);
    int poles = 0;
    for (int32_t i = 0; i < mesh->vertexCount; ++i) {
        const float *p = mesh->vertices + 3 * i, *n = normals.data() + 3 * i;
        if (std::fabs(p[2] - 1.0f) < 1e-6f) {
            EXPECT_EQ(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 0.0f) << "the pole, vertex " << i;
            ++poles;
            continue;
        }
        EXPECT_NEAR(std::fabs(n[0] * p[0] + n[1] * p[1] + n[2] * p[2]), 1.0f, 1e-5)
            << "vertex " << i;
    }
    EXPECT_EQ(poles, 7) << "the collapsed row";
    Generate_Close(mesh);
    standin::freeShape(sphere);

    HostShape *plane = patchShape(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1},
                                  {0, 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1});
    const std::vector<float> flat = standin::patchNormals(plane);
    ASSERT_EQ(flat.size(), 36u * 3);
    for (size_t i = 0; i < flat.size(); i += 3) {
        EXPECT_NEAR(std::fabs(flat[i + 2]), 1.0f, 1e-6);
        EXPECT_EQ(flat[i + 2], flat[2]) << "one side";
    }
    standin::freeShape(plane);

    HostShape *mesh_shape = standin::newShape(HOST_STATUS_MESH, "mesh");
    EXPECT_TRUE(standin::patchNormals(mesh_shape).empty()) << "not a patch";
    standin::freeShape(mesh_shape);
}
