// Record streams: big-endian items assembled byte by byte, padded strings,
// growth by exact reservations and bounds-checked reads.
#include "rtlib/records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The copy stops at the cursor, so the zero-filled rest of the capacity never enters a comparison.
// A stream that has written nothing gives an empty vector, even when its buffer is null.
std::vector<unsigned char> written(const rt_stream *s) {
    return std::vector<unsigned char>(s->buffer, s->buffer + s->cursor);
}

// The buffer is released on its own and the pointer cleared first, so the struct that reaches
// rt_stream_free no longer points at released memory. A unique_ptr does not call its deleter for
// null, so s can be dereferenced unchecked.
struct StreamDeleter {
    void operator()(rt_stream *s) const {
        if (s->buffer) rt_release(s->buffer);
        s->buffer = nullptr;
        rt_stream_free(&s);
    }
};
using StreamPtr = std::unique_ptr<rt_stream, StreamDeleter>;

StreamPtr writer(uint32_t initial) { return StreamPtr(rt_stream_new(initial)); }

// A reading stream over bytes the test keeps.
rt_stream readerOver(std::vector<unsigned char> &bytes) {
    // The stream borrows the vector's storage: the vector must outlive it and must not be resized
    // meanwhile. It is a plain value and must not go into a StreamPtr, whose deleter would release
    // memory the vector owns.
    return rt_stream{bytes.data(), 0, static_cast<uint32_t>(bytes.size())};
}

TEST(StreamNew, RoundsTheCapacityAndZeroFills) {
    const struct {
        // The capacity is the initial size rounded up to a multiple of four: 122 becomes 124 and
        // 126 becomes 128, while 0 stays 0 and leaves the buffer null.
        uint32_t initial, capacity;
    } cases[] = {{0, 0}, {1, 4}, {4, 4}, {122, 124}, {126, 128}};
    for (const auto &c : cases) {
        StreamPtr s = writer(c.initial);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->capacity, c.capacity) << c.initial;
        EXPECT_EQ(s->cursor, 0u);
        if (c.capacity == 0) {
            EXPECT_EQ(s->buffer, nullptr);
        } else {
            ASSERT_NE(s->buffer, nullptr);
            for (uint32_t i = 0; i < c.capacity; ++i) EXPECT_EQ(s->buffer[i], 0) << i;
        }
    }
}

TEST(StreamReserve, GrowsByExactlyTheRoundedCountAndKeepsContent) {
    StreamPtr s = writer(0);
    ASSERT_EQ(rt_stream_reserve(s.get(), 10), 0);
    EXPECT_EQ(s->capacity, 12u);
    ASSERT_EQ(rt_stream_put_int(s.get(), 0x01020304), 0);
    // 26 rounds up to 28 and is added to the capacity, 12 + 28 = 40. The eight bytes still free
    // behind the cursor are not counted towards the request.
    ASSERT_EQ(rt_stream_reserve(s.get(), 26), 0);
    EXPECT_EQ(s->capacity, 40u) << "growth is the reservation, no doubling";
    EXPECT_EQ(written(s.get()), (std::vector<unsigned char>{1, 2, 3, 4}));
    // Covers both the unused part of the first reservation and the newly added bytes; growth has
    // to zero what it adds.
    for (uint32_t i = 4; i < s->capacity; ++i) EXPECT_EQ(s->buffer[i], 0) << i;
    EXPECT_EQ(rt_stream_reserve(s.get(), 0), 0);
    EXPECT_EQ(s->capacity, 40u);
}

TEST(StreamReserve, RefusesToPassThirtyTwoBits) {
    StreamPtr s = writer(8);
    // Rounding 0xfffffffe up to a multiple of four gives 2^32, which wraps to 0 in 32 bits. The
    // call has to report 1 and leave capacity and buffer as they were.
    EXPECT_EQ(rt_stream_reserve(s.get(), 0xfffffffeu), 1);
    EXPECT_EQ(s->capacity, 8u);
    EXPECT_NE(s->buffer, nullptr);
}

TEST(StreamPut, EncodesEveryItemBigEndian) {
    // The items below take 41 bytes, so nothing is refused for lack of room. The put results are
    // not checked one by one, since a failed put would show up in the final comparison.
    StreamPtr s = writer(64);
    rt_stream_put_version(s.get(), 1);
    rt_stream_put_int(s.get(), -2);
    rt_stream_put_float(s.get(), 1.0f);
    const float vec[3] = {-2.0f, 0.5f, 0.0f};
    rt_stream_put_vector(s.get(), vec);
    const float pair[2] = {0.25f, 3.0f};
    rt_stream_put_pair(s.get(), pair);
    // A flag is stored as the word 0 or 1, so 7 comes out as 1.
    rt_stream_put_flag(s.get(), 7);
    rt_stream_put_end(s.get());
    rt_stream_put_reserved(s.get(), 3);
    const std::vector<unsigned char> expected = {
        0x00, 0x01,                                                  // version
        0xff, 0xff, 0xff, 0xfe,                                      // -2
        0x3f, 0x80, 0x00, 0x00,                                      // 1.0
        0xc0, 0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x00, 0, 0, 0, 0,  // vector
        0x3e, 0x80, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00,              // pair
        0,    0,    0,    1,                                         // flag
        0,    0,    0,    0,                                         // end
        0,    0,    0};                                              // reserved
    EXPECT_EQ(written(s.get()), expected);
}

struct StringCase {
    std::string text;
    // The complete encoded form, including the four-byte length word in front.
    std::vector<unsigned char> bytes;
};

class StreamString : public ::testing::TestWithParam<StringCase> {};

TEST_P(StreamString, IsPaddedAndReadsBack) {
    const StringCase &c = GetParam();
    char field[64] = {};
    // The field is zeroed and the longest text has 63 characters, so a terminator always remains
    // in its 64 bytes.
    std::memcpy(field, c.text.data(), c.text.size());
    StreamPtr s = writer(128);
    ASSERT_EQ(rt_stream_put_string(s.get(), field, sizeof field), 0);
    EXPECT_EQ(written(s.get()), c.bytes);
    // rt_stream_string_length gives the padded length without the length word, hence the + 4: for
    // "abc" it is 4 and the record has 8 bytes.
    EXPECT_EQ(rt_stream_string_length(field, sizeof field) + 4, c.bytes.size());

    std::vector<unsigned char> bytes = c.bytes;
    rt_stream in = readerOver(bytes);
    char back[64];
    // Filling with 'x' makes sure the terminator comes from the read itself. For the empty string,
    // which carries no text bytes at all, a zeroed buffer would hide a missing one.
    std::memset(back, 'x', sizeof back);
    ASSERT_EQ(rt_stream_get_string(&in, back, sizeof back), 0);
    EXPECT_EQ(std::string(back), c.text);
    EXPECT_EQ(in.cursor, bytes.size());
}

std::vector<unsigned char> paddedBytes(const std::string &text) {
    // Rounds up so that at least one zero follows the text: 3 characters give 4, 4 give 8, 63 give
    // 64. Not for empty text, which is written as a bare zero length while this would yield 4.
    // Only the low length byte is filled in, so the padded size must stay below 256.
    const uint32_t padded = (text.size() + 4) & ~3u;
    std::vector<unsigned char> b = {0, 0, 0, static_cast<unsigned char>(padded)};
    b.insert(b.end(), text.begin(), text.end());
    b.resize(4 + padded, 0);
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Strings, StreamString,
    ::testing::Values(StringCase{"", {0, 0, 0, 0}}, StringCase{"a", {0, 0, 0, 4, 0x61, 0, 0, 0}},
                      StringCase{"abc", {0, 0, 0, 4, 0x61, 0x62, 0x63, 0}},
                      StringCase{"abcd", {0, 0, 0, 8, 0x61, 0x62, 0x63, 0x64, 0, 0, 0, 0}},
                      StringCase{std::string(63, 'n'), paddedBytes(std::string(63, 'n'))}));

// With no zero in the eight bytes, the last one is given up for the terminator: seven characters
// are kept and padded to 8.
TEST(StreamString, NeverReadsPastAnUnterminatedField) {
    char field[8];
    std::memset(field, 'z', sizeof field);
    StreamPtr s = writer(32);
    ASSERT_EQ(rt_stream_put_string(s.get(), field, sizeof field), 0);
    EXPECT_EQ(written(s.get()), paddedBytes("zzzzzzz"));
}

struct BadString {
    const char *what;
    std::vector<unsigned char> bytes;
    // The expected return value: -1 when the stream ends too early, -2 when the length or the
    // content is unacceptable.
    int result;
};

class StreamBadString : public ::testing::TestWithParam<BadString> {};

TEST_P(StreamBadString, IsRefusedAndTheFieldKept) {
    std::vector<unsigned char> bytes = GetParam().bytes;
    rt_stream in = readerOver(bytes);
    char field[8] = "keep";
    EXPECT_EQ(rt_stream_get_string(&in, field, sizeof field), GetParam().result);
    EXPECT_STREQ(field, "keep");
    // The length word is given back too, so a refused string leaves the stream where it began.
    EXPECT_EQ(in.cursor, 0u);
}

// Each case isolates one check. The 12-byte string is fully present, so only the 8-byte field
// refuses it; 0xfffffffc is -4, still a multiple of four; the last case fits the field but has no
// zero byte.
INSTANTIATE_TEST_SUITE_P(
    Strings, StreamBadString,
    ::testing::Values(
        BadString{"length cut", {0, 0, 0}, -1}, BadString{"bytes cut", {0, 0, 0, 8, 'a', 0}, -1},
        BadString{"longer than the field", {0, 0, 0, 12, 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -2},
        BadString{"negative", {0xff, 0xff, 0xff, 0xfc}, -2},
        BadString{"no terminator", {0, 0, 0, 4, 'a', 'b', 'c', 'd'}, -2}),
    [](const auto &info) {
        // GoogleTest accepts only letters, digits and underscores in parameter names, so the
        // spaces are replaced.
        std::string n = info.param.what;
        for (char &ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

TEST(StreamGet, ReadsFlagsAsAnyNonzeroWordAndStopsAtTheEnd) {
    // Three flag words and one spare byte. The first word is 256, whose low byte is zero, so the
    // reader must test the whole word.
    std::vector<unsigned char> bytes = {0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0x12};
    rt_stream in = readerOver(bytes);
    int flag = -1;
    ASSERT_EQ(rt_stream_get_flag(&in, &flag), 0);
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(rt_stream_get_flag(&in, &flag), 0);
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(rt_stream_get_flag(&in, &flag), 0);
    EXPECT_EQ(flag, 0);
    int32_t word = 99;
    EXPECT_EQ(rt_stream_get_int(&in, &word), -1);
    EXPECT_EQ(word, 99);
    float vec[3];
    EXPECT_EQ(rt_stream_get_vector(&in, vec), -1);
    uint16_t version = 0;
    EXPECT_EQ(rt_stream_get_version(&in, &version), -1);
    EXPECT_EQ(rt_stream_skip(&in, 2), -1);
    // Succeeds only if the refused reads and the refused skip left the cursor at 12, with exactly
    // one byte remaining.
    EXPECT_EQ(rt_stream_skip(&in, 1), 0);
    EXPECT_EQ(in.cursor, 13u);
    EXPECT_EQ(rt_stream_remaining(&in), 0u);
}

TEST(StreamPut, NeverWritesPastTheCapacity) {
    StreamPtr s = writer(4);
    EXPECT_EQ(rt_stream_put_version(s.get(), 1), 0);
    // Two bytes are left after the version. Each refused put returns 1 and must write nothing, not
    // even a part, because the final put of two reserved bytes needs exactly that room.
    EXPECT_EQ(rt_stream_put_int(s.get(), 5), 1);
    const float vec[3] = {1, 2, 3};
    EXPECT_EQ(rt_stream_put_vector(s.get(), vec), 1);
    EXPECT_EQ(rt_stream_put_string(s.get(), "a", 64), 1);
    EXPECT_EQ(rt_stream_put_reserved(s.get(), 3), 1);
    EXPECT_EQ(rt_stream_put_reserved(s.get(), 2), 0);
    EXPECT_EQ(s->cursor, 4u);
}

}  // namespace
