// The current view and the running filter's scene-to-file transform.
#include "host_fixture.h"

using ViewTest = HostTest;

TEST_F(ViewTest, DefaultViewAndSetView) {
    HostView view{};
    // The call fills a struct the caller owns, so the same view is handed in again after the
    // change and its fields have to be overwritten.
    _TRUN_Get_current_view(&view);
    EXPECT_EQ(view.eye[2], 10.0f);
    EXPECT_EQ(view.target[0], 0.0f);
    EXPECT_EQ(view.up[1], 1.0f);
    HostView custom{{1, 2, 3}, {4, 5, 6}, {0, 0, 1}, 30.0f};
    standin::setView(custom);
    _TRUN_Get_current_view(&view);
    EXPECT_EQ(view.eye[1], 2.0f);
    EXPECT_EQ(view.target[2], 6.0f);
    EXPECT_EQ(view.up[2], 1.0f);
    standin::reset();
    // Reset drops the custom view, whose eye z was 3, and restores the default eye at z = 10.
    EXPECT_EQ(standin::view().eye[2], 10.0f);
}

struct TransformCase {
    const char *name;
    double scale;
    const char *x, *y, *z;
    // Component i is the scene axis named by x, y or z in that order, negated after a minus sign
    // and then multiplied by scale.
    float expected[3];
};

class TransformTest : public HostTest, public ::testing::WithParamInterface<TransformCase> {};

TEST_P(TransformTest, SceneToFileAndBack) {
    const TransformCase &c = GetParam();
    standin::Registration registration;
    registration.name = "T";
    registration.scale = c.scale;
    registration.axisX = c.x;
    registration.axisY = c.y;
    registration.axisZ = c.z;
    standin::setActiveRegistration(registration);
    float vector[3] = {1, 2, 3};
    _TRUN_ctxtTransformIO(vector, 1);
    for (int axis = 0; axis < 3; ++axis) EXPECT_FLOAT_EQ(vector[axis], c.expected[axis]) << axis;
    // The reverse call starts from the transformed vector, so it must undo both the scale and the
    // axis mapping to get back to 1, 2, 3.
    _TRUN_ctxtTransformIO(vector, 0);
    EXPECT_FLOAT_EQ(vector[0], 1.0f);
    EXPECT_FLOAT_EQ(vector[1], 2.0f);
    EXPECT_FLOAT_EQ(vector[2], 3.0f);
}

// "rotated" turns (1, 2, 3) into (2*2, -3*2, 1*2) = (4, -6, 2). "mirrored" also shows that a
// lower-case axis letter is accepted.
INSTANTIATE_TEST_SUITE_P(
    Registrations, TransformTest,
    ::testing::Values(TransformCase{"identity", 1.0, "X", "Y", "Z", {1, 2, 3}},
                      TransformCase{"scaled", 2.0, "X", "Y", "Z", {2, 4, 6}},
                      TransformCase{"rotated", 2.0, "Y", "-Z", "X", {4, -6, 2}},
                      TransformCase{"mirrored", 0.5, "-X", "Z", "y", {-0.5f, 1.5f, 1}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ViewTest, NoFilterOrOtherModesLeaveVectorsAlone) {
    float vector[3] = {1, 2, 3};
    // No registration has been made active at this point, so there is nothing to transform by.
    _TRUN_ctxtTransformIO(vector, 1);
    EXPECT_EQ(vector[0], 1.0f);
    standin::Registration registration;
    registration.scale = 3.0;
    standin::setActiveRegistration(registration);
    // A mode other than 0 and 1 must do nothing even with a filter active: applying the scale of 3
    // would turn the last component into 9.
    _TRUN_ctxtTransformIO(vector, 7);
    EXPECT_EQ(vector[2], 3.0f);
    // There is no result to check here; the test passes if the call returns.
    _TRUN_ctxtTransformIO(nullptr, 1);
}

TEST_F(ViewTest, DialogTextNamesTheActiveFilter) {
    standin::Registration registration;
    registration.name = "RADedurar";
    registration.realName = "VOR";
    standin::setActiveRegistration(registration);
    // The text must carry realName, "VOR", and not the registration's name.
    EXPECT_STREQ(_TRUN_extFindRealNameById(gTargetContext->identifier, 1, 3, 0),
                 "Exporting 3 shapes to VOR");
}
