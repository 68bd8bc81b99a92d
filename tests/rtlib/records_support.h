// Shared helpers of the saved-record tests: a scene fixture, blocks as
// byte vectors, big-endian peeks and a reader over an exact-size heap copy
// (so that a read past the end shows under AddressSanitizer).
#ifndef TESTS_RTLIB_RECORDS_SUPPORT_H
#define TESTS_RTLIB_RECORDS_SUPPORT_H

#include "rtlib/rtlib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace records_test {

using Bytes = std::vector<unsigned char>;

class SceneTest : public ::testing::Test {
   protected:
    void SetUp() override {
        scene = rt_scene_new();
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override { rt_scene_free(&scene); }
    std::string lastError() const { return rt_last_error(scene); }
    rt_scene *scene = nullptr;
};

// Takes a saved block: copies it out and releases it.
inline Bytes takeBlock(void *block, uint32_t size) {
    Bytes bytes;
    if (block)
        bytes.assign(static_cast<unsigned char *>(block),
                     static_cast<unsigned char *>(block) + size);
    rt_release(block);
    return bytes;
}

inline uint32_t wordAt(const Bytes &b, size_t at) {
    return (uint32_t{b.at(at)} << 24) | (uint32_t{b.at(at + 1)} << 16) |
           (uint32_t{b.at(at + 2)} << 8) | uint32_t{b.at(at + 3)};
}
inline int32_t intAt(const Bytes &b, size_t at) { return static_cast<int32_t>(wordAt(b, at)); }
inline float floatAt(const Bytes &b, size_t at) {
    const uint32_t w = wordAt(b, at);
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
}
inline unsigned versionAt(const Bytes &b, size_t at) { return (b.at(at) << 8) | b.at(at + 1); }
inline void putWord(Bytes &b, size_t at, uint32_t w) {
    b.at(at) = static_cast<unsigned char>(w >> 24);
    b.at(at + 1) = static_cast<unsigned char>(w >> 16);
    b.at(at + 2) = static_cast<unsigned char>(w >> 8);
    b.at(at + 3) = static_cast<unsigned char>(w);
}
inline void putVersion(Bytes &b, size_t at, unsigned v) {
    b.at(at) = static_cast<unsigned char>(v >> 8);
    b.at(at + 1) = static_cast<unsigned char>(v);
}

// An exact-size heap copy of the first `length` bytes.
inline std::unique_ptr<unsigned char[]> exactCopy(const Bytes &b, size_t length) {
    std::unique_ptr<unsigned char[]> copy(new unsigned char[length ? length : 1]);
    if (length) std::memcpy(copy.get(), b.data(), length);
    return copy;
}

// A writing stream whose buffer is released with it.
struct WriteStream {
    rt_stream *s = rt_stream_new(0);
    ~WriteStream() {
        if (s) rt_release(s->buffer), s->buffer = nullptr;
        rt_stream_free(&s);
    }
    Bytes bytes() const { return Bytes(s->buffer, s->buffer + s->cursor); }
};

// A reading stream over an exact-size copy of bytes.
struct ReadStream {
    explicit ReadStream(const Bytes &b, size_t length)
        : copy(exactCopy(b, length)), s{copy.get(), 0, static_cast<uint32_t>(length)} {}
    explicit ReadStream(const Bytes &b) : ReadStream(b, b.size()) {}
    std::unique_ptr<unsigned char[]> copy;
    rt_stream s;
};

// Fills a colour map with entries in the order given, as they stand (no
// sorting), so that the saved order can be checked.
struct Entry {
    float r, g, b, position, alpha;
    int32_t interpolation;
};
inline void setEntries(rt_colormap *map, const std::vector<Entry> &entries) {
    rt_colormap_reserve(map, static_cast<int>(entries.size()));
    map->count = static_cast<int32_t>(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        map->color[i][0] = entries[i].r;
        map->color[i][1] = entries[i].g;
        map->color[i][2] = entries[i].b;
        map->position[i] = entries[i].position;
        map->alpha[i] = entries[i].alpha;
        map->interpolation[i] = entries[i].interpolation;
    }
}
inline void expectEntries(const rt_colormap *map, const std::vector<Entry> &entries) {
    ASSERT_EQ(map->count, static_cast<int32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(map->color[i][0], entries[i].r) << i;
        EXPECT_EQ(map->color[i][1], entries[i].g) << i;
        EXPECT_EQ(map->color[i][2], entries[i].b) << i;
        EXPECT_EQ(map->position[i], entries[i].position) << i;
        EXPECT_EQ(map->alpha[i], entries[i].alpha) << i;
        EXPECT_EQ(map->interpolation[i], entries[i].interpolation) << i;
    }
}

}  // namespace records_test

#endif
