// Tests of the export's output stream: patches land on the right bytes
// whether they are still buffered or already in the file, and failures of
// the file are kept.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "filtershell/output_stream.h"
#include "test_platform.h"

namespace {

using filtershell::OutputStream;

// Drives OutputStream against real stdio files and compares what reaches them, byte by byte, with
// an image built by hand. Two parameterized suites put big-endian words through a buffer of chosen
// size, then patch or rewind at a chosen offset; the other tests cover runs longer than the buffer
// and files that refuse a seek or a write. The tests flush before they read a file back, since
// bytes may still sit in the stream's buffer. The helper here reads from the start of the file and
// leaves its position at the end.
std::vector<unsigned char> contents(std::FILE *file) {
    std::vector<unsigned char> bytes;
    std::rewind(file);
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
    return bytes;
}

// Puts words 0 .. count-1, then patches four bytes at byte `offset` with 0xFF.
struct PatchCase {
    // Also serves as the test's name suffix, so gtest needs it unique in the suite and made of
    // letters, digits or underscores.
    const char *label;
    // Buffer size in bytes: 64 holds 16 words, so 100 words (400 bytes) overrun it, while 4096
    // holds them all.
    std::size_t capacity;
    uint32_t count;
    // Must leave offset + 4 within the 4 * count bytes put, because the expected image is
    // overwritten at the same place.
    int64_t offset;
};

// gtest finds this by argument-dependent lookup and prints the label instead of the struct's raw
// bytes.
void PrintTo(const PatchCase &c, std::ostream *os) { *os << c.label; }

class Patches : public ::testing::TestWithParam<PatchCase> {};

TEST_P(Patches, LandOnTheBytesTheyReplace) {
    const PatchCase &c = GetParam();
    std::FILE *file = testplatform::scratchFile();
    ASSERT_NE(file, nullptr);
    std::vector<unsigned char> buffer(c.capacity);
    {
        OutputStream out(file, buffer.data(), buffer.size());
        for (uint32_t i = 0; i < c.count; ++i) out.putWord(i);
        const unsigned char ones[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        out.patch(c.offset, ones, sizeof ones);
        // Put after the patch to show that writing goes on at the end: had the patch left the
        // position at its offset, these two bytes would land there.
        out.putHalf(0x0102);
        EXPECT_EQ(out.position(), 4 * int64_t{c.count} + 2);
        EXPECT_TRUE(out.flush());
        EXPECT_FALSE(out.failed());
    }
    std::vector<unsigned char> expected;
    for (uint32_t i = 0; i < c.count; ++i)
        for (int shift = 24; shift >= 0; shift -= 8)
            expected.push_back(static_cast<unsigned char>(i >> shift));
    for (int64_t i = 0; i < 4; ++i) expected[static_cast<size_t>(c.offset + i)] = 0xFF;
    expected.insert(expected.end(), {0x01, 0x02});
    EXPECT_EQ(contents(file), expected);
    std::fclose(file);
}

// Offset 62 covers bytes 62 to 65, across the first 64-byte boundary. With 33 words (132 bytes),
// 124 is the last word before byte 128; with 20 words, 64 is the first byte of the second buffer
// load.
INSTANTIATE_TEST_SUITE_P(OutputStream, Patches,
                         ::testing::Values(PatchCase{"StillBuffered", 4096, 100, 28},
                                           PatchCase{"AlreadyInTheFile", 64, 100, 12},
                                           PatchCase{"StraddlingTheFlush", 64, 100, 62},
                                           PatchCase{"InTheLastFlushedBlock", 64, 33, 124},
                                           PatchCase{"AtTheStartOfTheBuffer", 64, 20, 64}),
                         [](const auto &info) { return std::string(info.param.label); });

// Puts words 0 .. count-1, goes back to byte `offset`, then puts `again`
// words 0x40000000 + i: the file holds the first words up to the offset,
// then the new ones.
struct RewindCase {
    const char *label;
    std::size_t capacity;
    uint32_t count;
    // At most 4 * count: the expected image is cut here with resize, which would pad with zeros
    // beyond its end.
    int64_t offset;
    uint32_t again;
};

void PrintTo(const RewindCase &c, std::ostream *os) { *os << c.label; }

class Rewinds : public ::testing::TestWithParam<RewindCase> {};

TEST_P(Rewinds, DropWhatCameAfterTheOffset) {
    const RewindCase &c = GetParam();
    std::FILE *file = testplatform::scratchFile();
    ASSERT_NE(file, nullptr);
    std::vector<unsigned char> buffer(c.capacity);
    {
        OutputStream out(file, buffer.data(), buffer.size());
        for (uint32_t i = 0; i < c.count; ++i) out.putWord(i);
        out.rewind(c.offset);
        EXPECT_EQ(out.position(), c.offset);
        // The top byte 0x40 tells the new words from the old ones, whose top byte is 0, so a
        // leftover cannot pass for a new word.
        for (uint32_t i = 0; i < c.again; ++i) out.putWord(0x40000000u + i);
        const unsigned char ones[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        out.patch(0, ones, sizeof ones);  // patches still land where they belong
        EXPECT_TRUE(out.flush());
        EXPECT_FALSE(out.failed());
    }
    std::vector<unsigned char> expected;
    for (uint32_t i = 0; i < c.count; ++i)
        for (int shift = 24; shift >= 0; shift -= 8)
            expected.push_back(static_cast<unsigned char>(i >> shift));
    expected.resize(static_cast<std::size_t>(c.offset));
    for (uint32_t i = 0; i < c.again; ++i)
        for (int shift = 24; shift >= 0; shift -= 8)
            expected.push_back(static_cast<unsigned char>((0x40000000u + i) >> shift));
    for (std::size_t i = 0; i < 4; ++i) expected[i] = 0xFF;
    EXPECT_EQ(contents(file), expected);
    std::fclose(file);
}

// Where 64-byte buffers have already spilled into the file, the new words reach at least the old
// end: 40 + 4 * 90 = 400 = 4 * 100 is the exact fit, and 100 new words end at 440. StillBuffered
// ends at 80 instead of 400, with everything still in its 4096 bytes.
INSTANTIATE_TEST_SUITE_P(OutputStream, Rewinds,
                         ::testing::Values(RewindCase{"StillBuffered", 4096, 100, 40, 10},
                                           RewindCase{"IntoTheFile", 64, 100, 40, 100},
                                           RewindCase{"IntoTheFileWrittenOverExactly", 64, 100, 40,
                                                      90},
                                           RewindCase{"ToTheStart", 64, 50, 0, 60},
                                           RewindCase{"ToWhereItStands", 64, 30, 120, 5}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST(OutputStream, RunsLongerThanTheBufferArriveWhole) {
    std::FILE *file = testplatform::scratchFile();
    ASSERT_NE(file, nullptr);
    std::vector<uint32_t> words(1000);
    // The four bytes of 0x01020304 differ, so a wrong byte order shows at once. The product wraps
    // modulo 2^32 from i = 255 on, which is defined for unsigned values.
    for (uint32_t i = 0; i < words.size(); ++i) words[i] = 0x01020304u * i;
    const char text[] = "a name longer than the buffer of this stream";
    unsigned char buffer[64];
    {
        OutputStream out(file, buffer, sizeof buffer);
        out.putWords(words.data(), words.size());
        // The text fills bytes 4000 to 4043 and so crosses the 64-byte boundary at 4032; the - 1
        // leaves out the terminating null.
        out.putBytes(text, sizeof text - 1);
        EXPECT_TRUE(out.flush());
    }
    const std::vector<unsigned char> bytes = contents(file);
    ASSERT_EQ(bytes.size(), 4 * words.size() + sizeof text - 1);
    for (size_t i = 0; i < words.size(); ++i) {
        const uint32_t v = (uint32_t{bytes[4 * i]} << 24) | (uint32_t{bytes[4 * i + 1]} << 16) |
                           (uint32_t{bytes[4 * i + 2]} << 8) | bytes[4 * i + 3];
        ASSERT_EQ(v, words[i]) << "word " << i;
    }
    EXPECT_EQ(std::string(bytes.end() - (sizeof text - 1), bytes.end()), text);
    std::fclose(file);
}

TEST(OutputStream, PatchOfWrittenBytesFailsOnAStreamThatCannotSeek) {
    std::FILE *pipe = ::popen("cat > /dev/null", "w");
    ASSERT_NE(pipe, nullptr);
    unsigned char buffer[64];
    OutputStream out(pipe, buffer, sizeof buffer);
    // 160 bytes overrun the 64-byte buffer, so byte 0 has already gone down the pipe when it is
    // patched, and a pipe cannot seek back.
    for (uint32_t i = 0; i < 40; ++i) out.putWord(i);
    const unsigned char zero[4] = {};
    out.patch(0, zero, sizeof zero);
    EXPECT_TRUE(out.failed());
    EXPECT_FALSE(out.flush());
    ::pclose(pipe);
}

TEST(OutputStream, FullDeviceFailsAndStaysFailed) {
    struct stat info {};
    if (::stat("/dev/full", &info) != 0 || !S_ISCHR(info.st_mode)) GTEST_SKIP() << "no /dev/full";
    std::FILE *file = std::fopen("/dev/full", "wb");
    ASSERT_NE(file, nullptr);
    // Without stdio's own buffer a write reaches the device at once. Otherwise the 160 bytes could
    // wait there and the failure would not show before the flush.
    std::setvbuf(file, nullptr, _IONBF, 0);
    unsigned char buffer[64];
    OutputStream out(file, buffer, sizeof buffer);
    for (uint32_t i = 0; i < 40; ++i) out.putWord(i);
    EXPECT_TRUE(out.failed());
    out.putWord(1);
    EXPECT_FALSE(out.flush());
    // 40 words before the check and one after the failure: 41 * 4 = 164.
    EXPECT_EQ(out.position(), 41 * 4) << "positions still count what was put";
    std::fclose(file);
}

}  // namespace
