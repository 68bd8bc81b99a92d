// The scene: check-in, ownership, render parameters, material stamps, reset.

#include "host_fixture.h"

namespace {

constexpr int32_t kRender = 0x726e6420;  // 'rnd '
constexpr int32_t kShader = 0x73686164;  // 'shad'

// Builds a shape as the import does, every part from Alloc.
HostShape *importedPatch() {
    // The new shape starts as a mesh, and the patch bit is added to that.
    HostShape *shape = Init_GEN3D(8192, 0);
    dataSetGEN3DStatus(shape, HOST_STATUS_PATCH, 1);
    auto *patch = static_cast<PatchRecord *>(Alloc(1, sizeof(PatchRecord)));
    // Two control points each way at degree 1 need 2 + 1 + 1 = 4 knots, which is where ku and kv
    // come from.
    patch->nu = patch->nv = 2;
    patch->ku = patch->kv = 4;
    patch->degreeU = patch->degreeV = 1;
    patch->uKnots = static_cast<double *>(Alloc(4, 8));
    patch->vKnots = static_cast<double *>(Alloc(4, 8));
    // The first two knots of each vector are not written; the clamped vector 0 0 1 1 relies on
    // Alloc handing out zeroed memory. The point coordinates rely on it too.
    patch->uKnots[2] = patch->uKnots[3] = patch->vKnots[2] = patch->vKnots[3] = 1.0;
    // The row tables have one entry more than the two rows.
    patch->points = static_cast<float **>(Alloc(3, sizeof(float *)));
    patch->weights = static_cast<double **>(Alloc(3, sizeof(double *)));
    auto *points = static_cast<float *>(Alloc(4, 12));
    auto *weights = static_cast<double *>(Alloc(4, 8));
    for (int i = 0; i <= 2; ++i) {
        // Rows are two points of three floats apart: row 1 starts at float 6, and entry 2 lands on
        // float 12, the end of the 12-float block. That last entry marks the end and must not be
        // read through.
        patch->points[i] = points + i * 2 * 3;
        patch->weights[i] = weights + i * 2;
    }
    for (int k = 0; k < 4; ++k) weights[k] = 1.0;
    shape->patch = patch;
    shape->shapeParam1 = shape->shapeParam2 = 5;
    // Called after the patch and its tables are attached, since it prepares the shape from them.
    CreatePatchTopo(shape);
    return shape;
}

}  // namespace

using SceneTest = HostTest;

// One shape is in the scene beforehand, so the expected 3 is that one plus the two checked in,
// with the newcomers behind it in array order.
TEST_F(SceneTest, CheckInAppendsInOrderAndTheSceneOwnsTheShapes) {
    standin::appendTopLevel(standin::newShape(HOST_STATUS_MESH, "existing"));
    HostShape *first = meshShape({0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}}, "first");
    HostShape *second = importedPatch();
    // A null array starts a new one, and the returned pointer is the array to go on with.
    void *array = arrayAddEntry(arrayAddEntry(nullptr, first), second);
    _TRUN_CheckInQuiet_Array(static_cast<HostShape **>(array));
    _TRUN_CheckInQuiet_Array(static_cast<HostShape **>(array));  // already in: no duplicates
    // This releases the array alone; the two shapes now belong to the scene and are still read
    // below.
    Free(array);
    const std::vector<HostShape *> top = standin::topLevel();
    ASSERT_EQ(top.size(), 3u);
    EXPECT_STREQ(top[0]->shapeName, "existing");
    EXPECT_EQ(top[1], first);
    EXPECT_EQ(top[2], second);
    EXPECT_EQ(arraySize(winGetScene()), 3);
    // A null array must be accepted quietly; the call returning is the whole check.
    _TRUN_CheckInQuiet_Array(nullptr);
    // The fixture's reset() must free every block of both shapes.
}

// Just the outer group is put at top level. The leaf sits two levels down and the patch has many
// blocks of its own, so reset has to walk the children to get back to the baseline.
TEST_F(SceneTest, ResetFreesNestedGroupsAndTheirBlocks) {
    HostShape *group = standin::newShape(HOST_STATUS_GROUP, "outer");
    HostShape *inner = standin::newShape(HOST_STATUS_GROUP, "inner");
    standin::appendChild(group, inner);
    standin::appendChild(inner, meshShape({0, 0, 0}, {}, "leaf"));
    standin::appendChild(group, importedPatch());
    standin::appendTopLevel(group);
    // Without this the final comparison could pass on shapes that never allocated anything.
    EXPECT_GT(standin::liveBlocks(), baseline_);
    standin::reset();
    EXPECT_EQ(standin::liveBlocks(), baseline_);
    EXPECT_TRUE(standin::topLevel().empty());
}

// The stamp must reach leafA through the inner group as well as the direct child leafB, and must
// not spill over to the next top-level shape.
TEST_F(SceneTest, MaterialAttachesToTheShapeAndAllItsMembers) {
    HostShape *group = standin::newShape(HOST_STATUS_GROUP, "outer");
    HostShape *inner = standin::newShape(HOST_STATUS_GROUP, "inner");
    HostShape *leafA = standin::newShape(HOST_STATUS_MESH, "a");
    HostShape *leafB = standin::newShape(HOST_STATUS_MESH, "b");
    HostShape *outside = standin::newShape(HOST_STATUS_MESH, "outside");
    standin::appendChild(group, inner);
    standin::appendChild(inner, leafA);
    standin::appendChild(group, leafB);
    standin::appendTopLevel(group);
    standin::appendTopLevel(outside);
    EXPECT_EQ(_TRUN_AttacheMatiereRecurs(group, "Brick"), 1);
    for (HostShape *shape : {group, inner, leafA, leafB}) {
        EXPECT_EQ(standin::materialStamp(shape), "Brick");
        EXPECT_STREQ(stampGetData(shape, kRender, kShader), "Brick");
    }
    EXPECT_EQ(stampGetData(outside, kRender, kShader), nullptr);
    EXPECT_EQ(stampGetData(leafA, kShader, kRender), nullptr) << "other codes give null";
    // An empty stamp reads back as null, the same as having no stamp.
    standin::setMaterialStamp(leafA, "");
    EXPECT_EQ(stampGetData(leafA, kRender, kShader), nullptr);
}

// The return value tells whether the shape has render parameters of its own, but the array is
// filled either way: with 0 returned it holds defaults such as 204 and 30.
TEST_F(SceneTest, RenderParametersOnlyWhenGiven) {
    HostShape *shape = standin::newShape(HOST_STATUS_MESH, "s");
    // One word more than the call may write, preset to -1, so that an overrun shows in params[20].
    float params[21];
    for (float &word : params) word = -1.0f;
    EXPECT_EQ(_TRUN_rendu_get_basic_params(shape, params), 0);
    EXPECT_EQ(params[4], 204.0f);
    EXPECT_EQ(params[19], 30.0f);
    EXPECT_EQ(params[0], 0.0f);
    EXPECT_EQ(params[20], -1.0f) << "no more than 20 words are written";
    shape->hasColour = 1;
    shape->shapeColour[0] = 255;
    shape->shapeColour[1] = 128;
    shape->shapeColour[2] = 0;
    EXPECT_EQ(_TRUN_rendu_get_basic_params(shape, params), 0)
        << "a shape's own colour is not a render parameter";
    EXPECT_EQ(params[4], 204.0f);
    // The first three values land from params[4] on, so 10 is at 4 and 30 at 6; the last one, 60,
    // goes to params[19].
    standin::setRender(shape, 10, 20, 30, 60);
    EXPECT_NE(_TRUN_rendu_get_basic_params(shape, params), 0);
    EXPECT_EQ(params[4], 10.0f);
    EXPECT_EQ(params[6], 30.0f);
    EXPECT_EQ(params[19], 60.0f);
    ASSERT_TRUE(standin::render(shape).has_value());
    standin::clearRender(shape);
    EXPECT_FALSE(standin::render(shape).has_value());
    // This shape never joined the scene, so the test has to free it.
    standin::freeShape(shape);
}

TEST_F(SceneTest, WindowAndTargetContextExist) {
    ASSERT_NE(gWindow, nullptr);
    ASSERT_NE(gTargetContext, nullptr);
    // The fixture has already reset the scene when the test runs, so this also shows that the
    // library was made again.
    EXPECT_NE(gWindow->materialLibrary, nullptr);  // made at start-up, remade by reset()
    EXPECT_NE(gTargetContext->identifier, 0);
}

// Both calls have to be without effect: the child is in the scene through its group, the group
// directly. Reading the child's name afterwards goes through memory that would be gone had either
// call freed it.
TEST_F(SceneTest, FreeShapeLeavesSceneShapesToReset) {
    HostShape *group = standin::newShape(HOST_STATUS_GROUP, "g");
    HostShape *child = standin::newShape(HOST_STATUS_MESH, "c");
    standin::appendChild(group, child);
    standin::appendTopLevel(group);
    standin::freeShape(child);
    standin::freeShape(group);
    ASSERT_EQ(standin::topLevel().size(), 1u);
    EXPECT_STREQ(standin::topLevel()[0]->firstChild->shapeName, "c");
}
