// Reverse_write / Reverse_read through __dosBuf and __dosRes.
#include <cstring>

#include "host_fixture.h"

using ByteOrderTest = HostTest;

TEST_F(ByteOrderTest, WriteReversesEachItemIntoTheBuffer) {
    const uint32_t words[2] = {0x01020304u, 0xA0B0C0D0u};
    Reverse_write(words, 2, 4);
    // Machine order is little-endian here: the reversed items read big-endian.
    const unsigned char expected[8] = {1, 2, 3, 4, 0xA0, 0xB0, 0xC0, 0xD0};
    ASSERT_NE(__dosBuf, nullptr);
    EXPECT_EQ(std::memcmp(__dosBuf, expected, 8), 0);
    const char tag[4] = {'O', 'c', '4', 'd'};
    // Items of one byte have nothing to reverse, so text passes through in order.
    Reverse_write(tag, 4, 1);
    EXPECT_EQ(std::memcmp(__dosBuf, "Oc4d", 4), 0);
    const uint16_t length = 0x0102;
    Reverse_write(&length, 1, 2);
    EXPECT_EQ(static_cast<unsigned char *>(__dosBuf)[0], 0x01);
}

TEST_F(ByteOrderTest, WriteGrowsTheBufferForLargeRuns) {
    // The run needs 400000 bytes. The checks look at the last item, at offset 399996, where a
    // buffer that was too small would show.
    std::vector<uint32_t> words(100000, 0x11223344u);
    Reverse_write(words.data(), static_cast<int32_t>(words.size()), 4);
    const auto *bytes = static_cast<unsigned char *>(__dosBuf);
    EXPECT_EQ(bytes[4 * 99999], 0x11);
    EXPECT_EQ(bytes[4 * 99999 + 3], 0x44);
}

TEST_F(ByteOrderTest, ReadReversesOnlyTheItemsActuallyRead) {
    uint32_t words[3] = {0x01020304u, 0x01020304u, 0x01020304u};
    // __dosRes holds the number of items read: with 2 of 3, the third word keeps its order.
    __dosRes = 2;
    Reverse_read(words, 3, 4);
    EXPECT_EQ(words[0], 0x04030201u);
    EXPECT_EQ(words[1], 0x04030201u);
    EXPECT_EQ(words[2], 0x01020304u);
    // A result above the count is limited to the count, so only the first word is turned back.
    __dosRes = 5;
    Reverse_read(words, 1, 4);
    EXPECT_EQ(words[0], 0x01020304u);
    EXPECT_EQ(words[1], 0x04030201u);
    // A negative result, as from a failed read, must change nothing.
    __dosRes = -1;
    Reverse_read(words, 3, 4);
    EXPECT_EQ(words[0], 0x01020304u);
}
