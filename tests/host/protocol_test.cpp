// Argument protocol: matching by keyword and type, fresh caller-owned copies.
#include "host_fixture.h"

using ProtocolTest = HostTest;

// Both matches run against the same result, so a match does not use the argument up. The count
// rises by exactly two while the list and its result still exist, which means those two add
// nothing to it and each matched text is one block. The texts have to be freed here; freeing the
// list does not release them.
TEST_F(ProtocolTest, TextValueIsAFreshCopyOwnedByTheCaller) {
    HostArgList *list = standin::newArgList({{"save", HOST_ARG_TEXT, "/tmp/out.v3d", {}}});
    HostProtoResult *result = _TRUN_protoGetResult(list);
    char *first = nullptr;
    char *second = nullptr;
    ASSERT_TRUE(_TRUN_protoMatch(result, "save", HOST_ARG_TEXT, &first));
    ASSERT_TRUE(_TRUN_protoMatch(result, "save", HOST_ARG_TEXT, &second));
    EXPECT_STREQ(first, "/tmp/out.v3d");
    EXPECT_NE(first, second);
    EXPECT_EQ(standin::liveBlocks(), baseline_ + 2);
    Free(first);
    Free(second);
    standin::freeArgList(list);
    EXPECT_EQ(standin::liveBlocks(), baseline_);
}

// The same shape is passed twice and the copy keeps both entries, giving size 2. An empty argument
// still yields a real array of size 0, so it has to be freed like the other. Freeing an array
// leaves the shapes it points to alone, hence the separate freeShape.
TEST_F(ProtocolTest, ArrayValueIsANewArrayAlsoWhenEmpty) {
    HostShape *shape = standin::newShape(HOST_STATUS_MESH, "s");
    HostArgList *list = standin::newArgList(
        {{"shapes", HOST_ARG_ARRAY, "", {shape, shape}}, {"none", HOST_ARG_ARRAY, "", {}}});
    HostProtoResult *result = _TRUN_protoGetResult(list);
    HostShape **shapes = nullptr;
    HostShape **none = nullptr;
    ASSERT_TRUE(_TRUN_protoMatch(result, "shapes", HOST_ARG_ARRAY, &shapes));
    ASSERT_TRUE(_TRUN_protoMatch(result, "none", HOST_ARG_ARRAY, &none));
    ASSERT_EQ(arraySize(shapes), 2);
    EXPECT_EQ(shapes[1], shape);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(arraySize(none), 0);
    Free(shapes);
    Free(none);
    standin::freeArgList(list);
    standin::freeShape(shape);
}

TEST_F(ProtocolTest, MismatchesLeaveTheOutPlaceAlone) {
    HostArgList *list = standin::newArgList({{"open", HOST_ARG_TEXT, "in.v3d", {}}});
    HostProtoResult *result = _TRUN_protoGetResult(list);
    // The pointer is never followed; it is a value that a stray write of null or of a copy would
    // change.
    char *sentinel = reinterpret_cast<char *>(0x1);
    EXPECT_FALSE(_TRUN_protoMatch(result, "save", HOST_ARG_TEXT, &sentinel));
    EXPECT_FALSE(_TRUN_protoMatch(result, "open", HOST_ARG_ARRAY, &sentinel));
    EXPECT_FALSE(_TRUN_protoMatch(result, "OPEN", HOST_ARG_TEXT, &sentinel));
    EXPECT_FALSE(_TRUN_protoMatch(nullptr, "open", HOST_ARG_TEXT, &sentinel));
    EXPECT_EQ(sentinel, reinterpret_cast<char *>(0x1));
    EXPECT_EQ(_TRUN_protoGetResult(nullptr), nullptr);
    standin::freeArgList(list);
}

TEST_F(ProtocolTest, ReturnsAreCountedUntilReset) {
    _TRUN_protoReturn();
    _TRUN_protoReturn();
    EXPECT_EQ(standin::protoReturns(), 2);
    standin::reset();
    EXPECT_EQ(standin::protoReturns(), 0);
}
