// Host blocks: accounting, zero fill, Realloc, fault injection, overflow.
#include <cstring>

#include "host_fixture.h"
#include "rtlib/rtlib.h"

using MemoryTest = HostTest;

TEST_F(MemoryTest, BlocksAreZeroFilledCountedAndReleasedByFree) {
    auto *block = static_cast<unsigned char *>(Alloc(10, 7));
    auto *safe = static_cast<unsigned char *>(AllocSafe(3, 5));
    void *empty = Alloc(0, 16);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(safe, nullptr);
    ASSERT_NE(empty, nullptr);
    for (int i = 0; i < 70; ++i) ASSERT_EQ(block[i], 0);
    for (int i = 0; i < 15; ++i) ASSERT_EQ(safe[i], 0);
    EXPECT_EQ(standin::liveBlocks(), baseline_ + 3);
    Free(block);
    FreeSafe(safe);
    Free(empty);
    Free(nullptr);
    EXPECT_EQ(standin::liveBlocks(), baseline_);
}

TEST_F(MemoryTest, ReallocKeepsContentsAndZeroesGrowth) {
    auto *block = static_cast<unsigned char *>(Alloc(4, 1));
    std::memcpy(block, "abcd", 4);
    block = static_cast<unsigned char *>(Realloc(block, 4096));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, "abcd", 4), 0);
    for (int i = 4; i < 4096; ++i) ASSERT_EQ(block[i], 0);
    block = static_cast<unsigned char *>(Realloc(block, 2));
    EXPECT_EQ(std::memcmp(block, "ab", 2), 0);
    Free(block);
    void *fresh = Realloc(nullptr, 8);
    EXPECT_NE(fresh, nullptr);
    Free(fresh);
}

TEST_F(MemoryTest, FaultInjectionFailsExactlyTheKthCall) {
    standin::failAllocationAt(3);
    void *first = Alloc(1, 8);
    void *second = AllocSafe(1, 8);
    void *third = Alloc(1, 8);
    void *fourth = Alloc(1, 8);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(third, nullptr);
    EXPECT_NE(fourth, nullptr);
    Free(first);
    FreeSafe(second);
    Free(fourth);
}

TEST_F(MemoryTest, FailedReallocLeavesTheOldBlockIntact) {
    auto *block = static_cast<char *>(Alloc(1, 6));
    std::memcpy(block, "hello", 6);
    standin::failAllocationAt(1);
    EXPECT_EQ(Realloc(block, 1 << 20), nullptr);
    EXPECT_STREQ(block, "hello");
    EXPECT_EQ(standin::liveBlocks(), baseline_ + 1);
    Free(block);
}

TEST_F(MemoryTest, CallsAreCountedAndResetClearsTheFault) {
    const long before = standin::allocationCalls();
    Free(Alloc(1, 1));
    Free(Realloc(nullptr, 1));
    FreeSafe(AllocSafe(1, 1));
    EXPECT_EQ(standin::allocationCalls(), before + 3);
    standin::failAllocationAt(1);
    standin::reset();
    void *block = Alloc(1, 1);
    EXPECT_NE(block, nullptr);
    Free(block);
}

struct BadSize {
    int32_t count;
    int32_t size;
};

class MemoryBadSizeTest : public HostTest, public ::testing::WithParamInterface<BadSize> {};

TEST_P(MemoryBadSizeTest, NegativeOrOverflowingSizesGiveNull) {
    EXPECT_EQ(Alloc(GetParam().count, GetParam().size), nullptr);
    EXPECT_EQ(AllocSafe(GetParam().count, GetParam().size), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MemoryBadSizeTest,
                         ::testing::Values(BadSize{-1, 4}, BadSize{4, -1}, BadSize{INT32_MIN, 1},
                                           BadSize{INT32_MAX, INT32_MAX}, BadSize{INT32_MAX, 2}, BadSize{65536, 65536}));

TEST_F(MemoryTest, TextsAreHostBlocks) {
    char *text = standin::newText("path/to/file");
    EXPECT_STREQ(text, "path/to/file");
    EXPECT_EQ(standin::liveBlocks(), baseline_ + 1);
    Free(text);
}

TEST_F(MemoryTest, RequestsThatCannotBeSatisfiedAreRecorded) {
    const long before = standin::allocationFailures();
    void *block = Alloc(4, 4);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(standin::allocationFailures(), before) << "a request that was met";
    standin::failAllocationAt(1);
    EXPECT_EQ(Alloc(4, 4), nullptr);
    EXPECT_EQ(Realloc(block, -1), nullptr);
    EXPECT_EQ(AllocSafe(INT32_MAX, 2), nullptr);
    EXPECT_EQ(standin::allocationFailures(), before + 3);
    Free(block);
#ifndef __SANITIZE_ADDRESS__ // where a request that large stops the program
    // The material library's hooks are the host's from the start.
    EXPECT_EQ(rt_allocate(std::size_t(1) << 62, 8), nullptr);
    EXPECT_EQ(rt_resize(nullptr, SIZE_MAX), nullptr);
    EXPECT_EQ(standin::allocationFailures(), before + 5);
#endif
}

TEST_F(MemoryTest, DiagnosticTextsAreKeptInOrderUntilReset) {
    StandinDiagnostic("first");
    StandinDiagnostic(nullptr);
    StandinDiagnostic("second");
    EXPECT_EQ(standin::diagnostics(), (std::vector<std::string>{"first", "second"}));
    standin::reset();
    EXPECT_TRUE(standin::diagnostics().empty());
}
