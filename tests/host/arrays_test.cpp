// Host arrays: growth, copies, sizes and the scene's array.
#include "host_fixture.h"

using ArraysTest = HostTest;

// Null starts a new array. Each call's result replaces the old handle, since growth may move the
// array.
TEST_F(ArraysTest, AddEntryStartsGrowsAndKeepsOrder) {
    void *array = nullptr;
    std::vector<int> items(1000);
    for (int i = 0; i < 1000; ++i) {
        array = arrayAddEntry(array, &items[i]);
        ASSERT_NE(array, nullptr);
    }
    EXPECT_EQ(arraySize(array), 1000);
    auto **entries = static_cast<int **>(array);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(entries[i], &items[i]);
    // After a thousand additions one block is left above the baseline, so growth must give back
    // whatever it outgrew.
    EXPECT_EQ(standin::liveBlocks(), baseline_ + 1);
    Free(array);
}

TEST_F(ArraysTest, CopyIsIndependentAndOwnedByTheCaller) {
    int a = 0, b = 0;
    void *array = arrayAddEntry(arrayAddEntry(nullptr, &a), &b);
    void *copy = arrayCopy(array);
    ASSERT_NE(copy, array);
    EXPECT_EQ(arraySize(copy), 2);
    // Growing the copy to 3 entries must leave the original at 2, which shared storage would not.
    copy = arrayAddEntry(copy, &a);
    EXPECT_EQ(arraySize(copy), 3);
    EXPECT_EQ(arraySize(array), 2);
    EXPECT_EQ(static_cast<int **>(copy)[1], &b);
    Free(array);
    Free(copy);
}

// Null copies to null, but an empty array copies to a real block of size 0 that the caller must
// free.
TEST_F(ArraysTest, EmptyAndNullArrays) {
    EXPECT_EQ(arraySize(nullptr), 0);
    EXPECT_EQ(arrayCopy(nullptr), nullptr);
    HostShape **empty = standin::newArray({});
    EXPECT_EQ(arraySize(empty), 0);
    void *copy = arrayCopy(empty);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(arraySize(copy), 0);
    Free(copy);
    Free(empty);
}

TEST_F(ArraysTest, SceneArrayFollowsTheTopLevelAndBelongsToTheHost) {
    EXPECT_EQ(arraySize(winGetScene()), 0);
    HostShape *first = standin::newShape(HOST_STATUS_MESH, "a");
    HostShape *second = standin::newShape(HOST_STATUS_GROUP, "g");
    standin::appendChild(second, standin::newShape(HOST_STATUS_MESH, "child"));
    standin::appendTopLevel(first);
    standin::appendTopLevel(second);
    // Counted once all three shapes exist, so a difference could come only from winGetScene. The
    // scene's size is 2 because the child hangs under the group.
    const long live = standin::liveBlocks();
    HostShape **scene = winGetScene();
    EXPECT_EQ(standin::liveBlocks(), live) << "the host's own array is not counted";
    ASSERT_EQ(arraySize(scene), 2);
    EXPECT_EQ(scene[0], first);
    EXPECT_EQ(scene[1], second);
    EXPECT_EQ(winGetScene(), scene) << "unchanged scene, same handle";
}
