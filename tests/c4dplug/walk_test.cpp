// Tests of the chunk walk behind the "open" command: where it stops, and why,
// on written documents and on cut-off or hostile bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "c4d_walk.h"
#include "c4d_writer.h"
#include "host_said.h"
#include "test_support.h"
#include "test_platform.h"

namespace {

using Bytes = std::vector<unsigned char>;
using c4dplug::WalkEnd;

// Writes the highest byte first, so 5200 (0x1450) becomes 0, 0, 0x14, 0x50. The shift is signed
// because the loop ends when it drops below zero.
void append32(Bytes &b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<unsigned char>(v >> shift));
}
// The header takes 16 bytes, which is why the expected positions below are sums that start at 16.
Bytes header() {
    Bytes b = {'M', 'C', '5', '0'};
    append32(b, 8);
    b.insert(b.end(), {'D', 'O', 'K', '5'});
    append32(b, 5200);
    return b;
}
// The announced length and the number of payload bytes are separate arguments, so a case can
// announce 999 bytes and supply 40, or announce a negative length. Returns the buffer it was
// given, not a copy.
Bytes &chunk(Bytes &b, uint32_t id, int32_t length, size_t payload = 0) {
    append32(b, id);
    append32(b, static_cast<uint32_t>(length));
    b.insert(b.end(), payload, 0x11);
    return b;
}
// The left operand is taken by value and extended, so shared pieces such as kEnd are not changed
// by joining.
Bytes operator+(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes chunkBytes(uint32_t id, int32_t length, size_t payload) {
    Bytes b;
    return chunk(b, id, length, payload);
}
const Bytes kEnd = chunkBytes(0, 0, 0);

// The rewind is needed twice over: the walk has to start at byte 0, and a stream open for update
// needs a reposition between writing and reading. The write is skipped for an empty case, whose
// data pointer may be null.
c4dplug::WalkSummary walkBytes(const Bytes &bytes) {
    std::FILE *file = testplatform::scratchFile();
    EXPECT_NE(file, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    const c4dplug::WalkSummary summary = c4dplug::c4dWalkFile(file);
    std::fclose(file);
    return summary;
}

// What a walk over the bytes must report. A chunk counts once its 8-byte header has been read
// whole, so the end marker and a chunk with a negative length are included, while a header cut off
// after 5 bytes is not.
struct WalkCase {
    const char *label;
    Bytes bytes;
    WalkEnd end;
    int32_t chunks;
    int64_t position;
};

void PrintTo(const WalkCase &c, std::ostream *os) { *os << c.label; }

class Walk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Walk, EndsWhereExpected) {
    const WalkCase &c = GetParam();
    const c4dplug::WalkSummary summary = walkBytes(c.bytes);
    EXPECT_EQ(summary.end, c.end);
    EXPECT_EQ(summary.chunks, c.chunks);
    EXPECT_EQ(summary.position, c.position);
}

// Positions add up piece by piece: ChunksSkippedByLength is 16 + (8 + 30) + 8 + (8 + 3) + 8 = 81.
// A chunk of type 2000 takes 8 + 40 bytes whatever length it announces, and when one byte is
// lacking the position stays at the last byte there, 63. The skip past the end succeeds and lands
// beyond the 32-bit range, hence the 64-bit sum; only the read after it falls short.
INSTANTIATE_TEST_SUITE_P(
    C4dWalk, Walk,
    ::testing::Values(
        WalkCase{"Empty", {}, WalkEnd::ShortRead, 0, 0},
        WalkCase{"HeaderCutOff", Bytes{'M', 'C', '5', '0', 0, 0}, WalkEnd::ShortRead, 0, 6},
        WalkCase{"HeaderOnly", header(), WalkEnd::ShortRead, 0, 16},
        WalkCase{"HeaderAndEndMarker", header() + kEnd, WalkEnd::EndMarker, 1, 24},
        WalkCase{"BytesAfterEndMarkerAreNotRead", header() + kEnd + chunkBytes(5020, 4, 4),
                 WalkEnd::EndMarker, 1, 24},
        WalkCase{"ChunksSkippedByLength",
                 header() + chunkBytes(5020, 30, 30) + chunkBytes(777, 0, 0) +
                     chunkBytes(5021, 3, 3) + kEnd,
                 WalkEnd::EndMarker, 4, 16 + 38 + 8 + 11 + 8},
        WalkCase{"FixedSizeChunkAdvances40WhateverItsLength",
                 header() + chunkBytes(2000, 999, 40) + kEnd, WalkEnd::EndMarker, 2, 16 + 48 + 8},
        WalkCase{"FixedSizeChunkWithZeroLength", header() + chunkBytes(2000, 0, 40) + kEnd,
                 WalkEnd::EndMarker, 2, 16 + 48 + 8},
        WalkCase{"FixedSizeChunkCutOff", header() + chunkBytes(2000, 40, 39), WalkEnd::ShortRead, 1,
                 16 + 8 + 39},
        WalkCase{"HighByteIsNotPartOfTheType",
                 header() + chunkBytes(0x05000000u | 2000u, 7, 40) + chunkBytes(0x7F000000u, 0, 0),
                 WalkEnd::EndMarker, 2, 16 + 48 + 8},
        WalkCase{"NegativeLengthEnds", header() + chunkBytes(5020, -16, 0) + kEnd,
                 WalkEnd::NegativeLength, 1, 24},
        WalkCase{"SeekPastTheEndEndsOnTheNextRead", header() + chunkBytes(5020, 0x7FFFFFFF, 4),
                 WalkEnd::ShortRead, 1, 16 + 8 + int64_t{0x7FFFFFFF}},
        WalkCase{"NoEndMarker", header() + chunkBytes(5020, 4, 4), WalkEnd::ShortRead, 1, 28},
        WalkCase{"ChunkHeaderCutOff", header() + Bytes{0, 0, 0x13, 0x9C, 0}, WalkEnd::ShortRead, 0,
                 21}),
    [](const auto &info) { return std::string(info.param.label); });

class WalkWritten : public ::testing::Test {
   protected:
    void SetUp() override {
        standin::reset();
        standin::setQuiet(true);
    }
    void TearDown() override { standin::reset(); }
    testsupport::TempDir dir_;
};

// The count is 4 for three shapes plus the end marker: the walk steps over an object chunk by its
// length and does not count the chunks inside it. A position equal to the file size shows that the
// lengths add up to the last byte.
TEST_F(WalkWritten, WrittenDocumentIsWalkedToItsEndMarker) {
    std::vector<HostShape *> shapes = {
        testsupport::triangleShape("a"),
        testsupport::meshShape("b", std::vector<float>(12, 2.0f), {{0, 1, 2, 3}}),
        testsupport::triangleShape("c")};
    for (HostShape *shape : shapes) standin::appendTopLevel(shape);
    const std::string path = dir_.path("walk.c4d");
    c4dplug::FilterState state{};
    HostShape **array = standin::newArray(shapes);
    char *text = standin::newText(path);
    ASSERT_TRUE(c4dplug::c4dWriteFile(&state, array, text));
    Free(text);
    Free(array);

    std::FILE *file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    const c4dplug::WalkSummary summary = c4dplug::c4dWalkFile(file);
    std::fclose(file);
    EXPECT_EQ(summary.end, WalkEnd::EndMarker);
    EXPECT_EQ(summary.chunks, 4);
    EXPECT_EQ(summary.position, static_cast<int64_t>(testsupport::readBytes(path).size()));
}

TEST_F(WalkWritten, ScanOfAMissingFileRaisesNothingAndTellsTheHost) {
    char *path = standin::newText(dir_.path("absent.c4d"));
    c4dplug::c4dScanFile(path);
    Free(path);
    EXPECT_TRUE(standin::alerts().empty());
    EXPECT_TRUE(standin::errors().empty());
    EXPECT_EQ(standin::diagnostics(), hostShouldHear({"the file cannot be opened"}));
}

// What the scan tells the host's diagnostic service of a walk that ends
// short, and nothing for one that reaches its end marker.
TEST_F(WalkWritten, ScanTellsTheHostWhyAWalkEndedShort) {
    // The byte numbers follow from the pieces: 16 + 8 + 4 = 28 for the missing end marker, and 16
    // + 8 = 24 for the negative length, where the walk stops right after the chunk's header.
    const struct {
        Bytes bytes;
        std::vector<std::string> said;
    } cases[] = {
        {header() + kEnd, {}},
        {header() + chunkBytes(5020, 4, 4), {"cut short at byte 28, before the end marker"}},
        {header() + chunkBytes(5020, -16, 0) + kEnd,
         {"damaged at byte 24: a chunk length is negative"}},
    };
    for (const auto &c : cases) {
        // The whole list of diagnostics is compared below, so messages of the previous case must
        // be gone first.
        standin::reset();
        const std::string file = dir_.path("scan.c4d");
        std::FILE *out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), out);
        // Closing flushes the buffered bytes, so the scan, which opens the file by its path, finds
        // them.
        std::fclose(out);
        char *path = standin::newText(file);
        c4dplug::c4dScanFile(path);
        Free(path);
        EXPECT_EQ(standin::diagnostics(), hostShouldHear(c.said));
        EXPECT_TRUE(standin::alerts().empty());
    }
}

}  // namespace
