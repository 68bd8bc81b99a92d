// Host blocks: accounting, zero fill (of small blocks and the first 64 KiB of
// large ones), Realloc, fault injection, overflow.
#include <cstring>
#include <vector>

#include "host_fixture.h"
#include "rtlib/rtlib.h"

using MemoryTest = HostTest;

// Exercises the host's allocator through Alloc, AllocSafe and Realloc: zero fill, counts of live
// blocks and bytes, injected failures, refused sizes and a byte limit. The counters, the armed
// fault and the limit belong to the host and not to a block, so the tests compare with values read
// beforehand, and the fixtures reset the host and look for leaks. Blocks from AllocSafe go back
// through FreeSafe, the others through Free. A request for zero elements still gives a block that
// is counted and must be freed.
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

// A small block is zero-filled whole, a large one (and the growth of a
// Realloc) over its first 64 KiB, whatever the memory held before; the
// rest is left for the caller to fill (and is not read here: its bytes are
// undefined).
TEST_F(MemoryTest, OnlyTheFirst64KiBOfALargeBlockAreZeroFilled) {
    constexpr int32_t kZeroed = 64 * 1024, kLarge = 1 << 20;
    auto *dirty = static_cast<unsigned char *>(Alloc(kLarge + 4096, 1));
    ASSERT_NE(dirty, nullptr);
    // Fills memory that the next Alloc may well get again, so that zeros found there come from the
    // host and not from fresh pages. The extra 4096 bytes let the freed block hold the next
    // request.
    std::memset(dirty, 0xA5, kLarge + 4096);
    Free(dirty);
    auto *large = static_cast<unsigned char *>(Alloc(kLarge, 1));
    ASSERT_NE(large, nullptr);
    for (int32_t i = 0; i < kZeroed; ++i) ASSERT_EQ(large[i], 0) << "at " << i;
    std::memset(large, 0x5A, kLarge);
    // Shrinking to 16 bytes and growing again makes everything from byte 16 on new growth, which
    // must read as zero although it held 0x5A before.
    large = static_cast<unsigned char *>(Realloc(large, 16));
    ASSERT_NE(large, nullptr);
    large = static_cast<unsigned char *>(Realloc(large, kLarge));
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large[15], 0x5A);
    // Ends at 64 KiB from the start of the block, which lies within the first 64 KiB of the growth
    // that began at byte 16.
    for (int32_t i = 16; i < kZeroed; ++i) ASSERT_EQ(large[i], 0) << "at " << i;
    Free(large);
    auto *again = static_cast<unsigned char *>(Alloc(kLarge, 1));
    ASSERT_NE(again, nullptr);
    std::memset(again, 0xA5, kLarge);
    Free(again);
    again = static_cast<unsigned char *>(AllocSafe(kLarge, 1));
    ASSERT_NE(again, nullptr);
    for (int32_t i = 0; i < kZeroed; ++i) ASSERT_EQ(again[i], 0) << "at " << i;
    FreeSafe(again);
}

TEST_F(MemoryTest, ReallocKeepsContentsAndZeroesGrowth) {
    auto *block = static_cast<unsigned char *>(Alloc(4, 1));
    std::memcpy(block, "abcd", 4);
    // The growth of 4092 bytes is below 64 KiB, so all of it must be zero.
    block = static_cast<unsigned char *>(Realloc(block, 4096));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, "abcd", 4), 0);
    for (int i = 4; i < 4096; ++i) ASSERT_EQ(block[i], 0);
    block = static_cast<unsigned char *>(Realloc(block, 2));
    EXPECT_EQ(std::memcmp(block, "ab", 2), 0);
    Free(block);
    // Realloc of null acts as a plain allocation.
    void *fresh = Realloc(nullptr, 8);
    EXPECT_NE(fresh, nullptr);
    Free(fresh);
}

TEST_F(MemoryTest, FaultInjectionFailsExactlyTheKthCall) {
    // Alloc and AllocSafe share one count, so the third call fails whichever function makes it.
    // The fault fires once: the fourth call succeeds.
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
    // The old block stays the caller's after a failure, so the result must not be stored over the
    // only pointer to it.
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
    // Each of the three ways to allocate counts as one call, and the frees add nothing.
    EXPECT_EQ(standin::allocationCalls(), before + 3);
    standin::failAllocationAt(1);
    // Drops the fault armed just before; if it stayed, the next Alloc would give null.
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

// 65536 * 65536 is 2^32, whose low 32 bits are 0: computed in 32 bits it would pass for an empty
// request, which does get a block. INT32_MAX * 2 no longer fits a signed 32-bit size.
INSTANTIATE_TEST_SUITE_P(Sizes, MemoryBadSizeTest,
                         ::testing::Values(BadSize{-1, 4}, BadSize{4, -1}, BadSize{INT32_MIN, 1},
                                           BadSize{INT32_MAX, INT32_MAX}, BadSize{INT32_MAX, 2},
                                           BadSize{65536, 65536}));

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
    // Refused for its negative size, which leaves the block valid until the Free below.
    EXPECT_EQ(Realloc(block, -1), nullptr);
    EXPECT_EQ(AllocSafe(INT32_MAX, 2), nullptr);
    // Three kinds of refusal count alike: the injected fault, the negative size and the product
    // that overflows.
    EXPECT_EQ(standin::allocationFailures(), before + 3);
    Free(block);
#ifndef __SANITIZE_ADDRESS__  // where a request that large stops the program
    // The material library's hooks are the host's from the start.
    EXPECT_EQ(rt_allocate(SIZE_MAX / 2, 8), nullptr);
    EXPECT_EQ(rt_resize(nullptr, SIZE_MAX / 2), nullptr);
    // The two rt_ requests add to the same count: 3 + 2 = 5.
    EXPECT_EQ(standin::allocationFailures(), before + 5);
#endif
}

TEST_F(MemoryTest, DiagnosticTextsAreKeptInOrderUntilReset) {
    StandinDiagnostic("first");
    StandinDiagnostic(nullptr);
    StandinDiagnostic("second");
    // The null text adds no entry, not even an empty one.
    EXPECT_EQ(standin::diagnostics(), (std::vector<std::string>{"first", "second"}));
    standin::reset();
    EXPECT_TRUE(standin::diagnostics().empty());
}

// ---- byte accounting and the memory limit ---------------------------------

class MemoryLimitTest : public HostTest {
   protected:
    void TearDown() override {
        // Done here and not at the end of a test, so that a failed assertion that leaves early
        // cannot pass the limit on to later tests.
        standin::setMemoryLimit(0);
        HostTest::TearDown();
    }
};

TEST_F(MemoryLimitTest, BlocksAreCountedWithTheirHeadersUntilFreed) {
    const std::size_t before = standin::liveBytes();
    void *block = Alloc(100, 1);
    ASSERT_NE(block, nullptr);
    // The 100 bytes asked for plus the host's overhead for a block, which the next checks hold to
    // between 0 and 64 bytes.
    const std::size_t one = standin::liveBytes() - before;
    EXPECT_GE(one, 100u);
    EXPECT_LE(one, 100u + 64u);
    block = Realloc(block, 1000);
    ASSERT_NE(block, nullptr);
    // Growing from 100 to 1000 adds exactly 900, so the overhead does not change with the size.
    EXPECT_EQ(standin::liveBytes() - before, one + 900);
    // The peak restarts from what is held now. Called after the Free, it would miss the block that
    // the last check expects in it.
    standin::resetPeakBytes();
    Free(block);
    EXPECT_EQ(standin::liveBytes(), before);
    EXPECT_EQ(standin::peakBytes() - before, one + 900);
}

TEST_F(MemoryLimitTest, AllocationsPastTheLimitGiveNullAndLeaveWhatIsHeld) {
    // Set relative to what is already held, which leaves room for 4096 bytes more.
    standin::setMemoryLimit(standin::liveBytes() + 4096);
    void *small = Alloc(1000, 1);
    ASSERT_NE(small, nullptr);
    static_cast<unsigned char *>(small)[999] = 7;
    // 1000 bytes are held, so another 4000 would make 5000 and pass the 4096 allowed.
    EXPECT_EQ(Alloc(4000, 1), nullptr);
    EXPECT_EQ(AllocSafe(4000, 1), nullptr);
    EXPECT_EQ(Realloc(small, 8000), nullptr);
    EXPECT_EQ(static_cast<unsigned char *>(small)[999], 7) << "a failed Realloc keeps the block";
    // Shapes fit until the limit, then the host refuses the next one
    // instead of running out.
    std::vector<HostShape *> shapes;
    while (HostShape *shape = Init_GEN3D(8192, 0)) {
        shapes.push_back(shape);
        // Ends the loop with a failure should the limit not take hold; otherwise it would go on
        // until memory ran out.
        ASSERT_LT(shapes.size(), 100u);
    }
    EXPECT_GT(shapes.size(), 5u);
    EXPECT_LE(standin::liveBytes(), standin::memoryLimit());
    for (HostShape *shape : shapes) standin::freeShape(shape);
    Free(small);
    // Zero means no limit, so the size refused above is granted now.
    standin::setMemoryLimit(0);
    void *fine = Alloc(4000, 1);
    EXPECT_NE(fine, nullptr);
    Free(fine);
}

TEST_F(MemoryLimitTest, AnEmptyShapeCostsAtMostTwoHundredFiftySixBytes) {
    constexpr int kShapes = 1000;
    std::vector<HostShape *> shapes;
    const std::size_t before = standin::liveBytes();
    for (int i = 0; i < kShapes; ++i) shapes.push_back(Init_GEN3D(8192, 0));
    HostShape **array = standin::newArray(shapes);
    _TRUN_CheckInQuiet_Array(array);
    // Only the array is freed: the shapes now belong to the scene, and the fixture's reset
    // releases them.
    Free(array);
    // Held by the scene: the records, their names and the scene's list.
    EXPECT_LE((standin::liveBytes() - before) / kShapes, 256u);
    // Shows that all the shapes are in the scene, so the average above covers the full thousand.
    EXPECT_EQ(standin::topLevel().size(), std::size_t(kShapes));
}
