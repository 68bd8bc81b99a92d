// Colour map records on their own and inside 2D and 3D textures: entry
// layout, order and capacity on load, and counts that must be refused.
#include "records_support.h"

namespace {

using namespace records_test;

class ColormapRecord : public SceneTest {
   protected:
    Bytes save(rt_colormap *map) {
        void *block = nullptr;
        uint32_t size = 0;
        EXPECT_EQ(rt_colormap_save(map, &block, &size), 0);
        return takeBlock(block, size);
    }
};

// The record is a 2-byte version, a 4-byte count, 24 bytes for each entry and a 4-byte end word: 2
// + 4 + 24 + 4 = 34, padded to 36 so that the block's size is a multiple of 4.
TEST_F(ColormapRecord, StoresEntriesAsColourPositionAlphaInterpolation) {
    rt_colormap *map = rt_colormap_new(scene);
    setEntries(map, {{0.25f, 0.5f, 0.75f, 0.125f, 0.5f, 2}});
    const Bytes b = save(map);
    ASSERT_EQ(b.size(), 36u);  // 34 bytes of record
    EXPECT_EQ(versionAt(b, 0), 1u);
    EXPECT_EQ(intAt(b, 2), 1);
    EXPECT_EQ(floatAt(b, 6), 0.25f);
    EXPECT_EQ(floatAt(b, 10), 0.5f);
    EXPECT_EQ(floatAt(b, 14), 0.75f);
    EXPECT_EQ(floatAt(b, 18), 0.125f);
    EXPECT_EQ(floatAt(b, 22), 0.5f);
    EXPECT_EQ(intAt(b, 26), 2);
    EXPECT_EQ(intAt(b, 30), 0);
    rt_colormap_free(&map);
}

// Entries come back in their saved order, whatever their positions.
class ColormapOrder : public ColormapRecord,
                      public ::testing::WithParamInterface<std::vector<Entry>> {};

// Loading neither sorts nor merges: the descending order, the two entries at 0.5 and the
// interpolation value 7 below all have to survive. Three entries fit a new map's capacity of 10,
// so it must not change.
TEST_P(ColormapOrder, LoadsEntriesAsTheyStand) {
    rt_colormap *source = rt_colormap_new(scene);
    setEntries(source, GetParam());
    const Bytes b = save(source);
    rt_colormap *target = rt_colormap_new(scene);
    ASSERT_EQ(target->capacity, 10);
    ASSERT_EQ(rt_colormap_load(target, b.data(), static_cast<uint32_t>(b.size())), 0);
    expectEntries(target, GetParam());
    EXPECT_EQ(target->capacity, 10);
    rt_colormap_free(&source);
    rt_colormap_free(&target);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ColormapOrder,
    ::testing::Values(
        std::vector<Entry>{{1, 0, 0, 0, 1, 1}, {0, 1, 0, 0.5f, 0.5f, 2}, {0, 0, 1, 1, 0, 1}},
        std::vector<Entry>{{0, 0, 1, 1, 0, 1}, {0, 1, 0, 0.5f, 0.5f, 2}, {1, 0, 0, 0, 1, 1}},
        std::vector<Entry>{
            {0.5f, 0, 0, 0.5f, 1, 1}, {0, 0.5f, 0, 0.5f, 1, 1}, {0, 0, 0.5f, 0.2f, 1, 7}}));

// Thirteen entries exceed the initial capacity of 10, and the load reserves 13, not a rounded-up
// size.
TEST_F(ColormapRecord, GrowsASmallMapToExactlyTheCount) {
    rt_colormap *source = rt_colormap_new(scene);
    std::vector<Entry> entries;
    for (int i = 0; i < 13; ++i) entries.push_back({0, 0, 0, i / 12.0f, 1, 1});
    setEntries(source, entries);
    const Bytes b = save(source);
    rt_colormap *target = rt_colormap_new(scene);
    ASSERT_EQ(rt_colormap_load(target, b.data(), static_cast<uint32_t>(b.size())), 0);
    EXPECT_EQ(target->capacity, 13);
    expectEntries(target, entries);
    rt_colormap_free(&source);
    rt_colormap_free(&target);
}

// Without entries the record is 2 + 4 + 4 = 10 bytes, saved as 12. The load is given only those
// 10, which shows that the padding is not needed, and the storage already reserved stays in place.
TEST_F(ColormapRecord, EmptyRecordEmptiesTheMapAndKeepsItsCapacity) {
    rt_colormap *empty = rt_colormap_new(scene);
    const Bytes b = save(empty);
    EXPECT_EQ(b, (Bytes{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    rt_colormap *target = rt_colormap_new(scene);
    setEntries(target, {{1, 1, 1, 0, 1, 1}, {0, 0, 0, 1, 1, 1}});
    ASSERT_EQ(rt_colormap_load(target, b.data(), 10), 0);
    EXPECT_EQ(target->count, 0);
    EXPECT_EQ(target->capacity, 10);
    rt_colormap_free(&empty);
    rt_colormap_free(&target);
}

struct BadColormap {
    const char *what;
    unsigned version;
    int32_t count;
    size_t length;  // bytes kept of a saved two-entry record (0: all)
    const char *message;
};

class ColormapDamage : public ColormapRecord, public ::testing::WithParamInterface<BadColormap> {};

// The target starts with an entry unlike any in the damaged record, so a load that wrote part of
// its data before refusing would be noticed in the comparison with before.
TEST_P(ColormapDamage, IsRefusedAndTheMapUnchanged) {
    const BadColormap &d = GetParam();
    rt_colormap *source = rt_colormap_new(scene);
    setEntries(source, {{0, 0, 0, 0, 1, 1}, {1, 1, 1, 1, 1, 1}});
    Bytes b = save(source);
    putVersion(b, 0, d.version);
    putWord(b, 2, static_cast<uint32_t>(d.count));
    const size_t length = d.length ? d.length : b.size();

    const std::vector<Entry> before = {{0.5f, 0.5f, 0.5f, 0.3f, 0.7f, 2}};
    rt_colormap *target = rt_colormap_new(scene);
    setEntries(target, before);
    // The copy is exactly as long as the length passed on, so a read beyond it would leave the
    // allocation and not just touch leftover bytes.
    auto copy = exactCopy(b, length);
    EXPECT_EQ(rt_colormap_load(target, copy.get(), static_cast<uint32_t>(length)), -1);
    EXPECT_EQ(lastError(), d.message);
    expectEntries(target, before);
    EXPECT_EQ(target->capacity, 10);
    rt_colormap_free(&source);
    rt_colormap_free(&target);
}

// The undamaged two-entry record has 2 + 4 + 48 + 4 = 58 bytes, saved as 60. Three entries would
// need 82, so count 3 is refused against the block's size. A length of 56 cuts the end word, which
// starts at 54, and a length of 5 cuts the count, which occupies bytes 2 to 5.
INSTANTIATE_TEST_SUITE_P(
    Records, ColormapDamage,
    ::testing::Values(BadColormap{"version", 3, 2, 0, "unknown colormap version 3\n"},
                      BadColormap{"negative", 1, -1, 0, "bad colormap count -1\n"},
                      BadColormap{"too_many", 1, 257, 0, "bad colormap count 257\n"},
                      BadColormap{"huge", 1, INT32_MAX, 0, "bad colormap count 2147483647\n"},
                      BadColormap{"beyond_block", 1, 3, 0, "bad colormap count 3\n"},
                      BadColormap{"end_word_cut", 1, 2, 56, "truncated colormap record\n"},
                      BadColormap{"count_cut", 1, 2, 5, "truncated colormap record\n"}),
    [](const auto &info) { return std::string(info.param.what); });

}  // namespace

namespace {

using namespace records_test;

// The loop stops before 58, the full length of a two-entry record; from there on only padding is
// missing and the record is complete. A new target has no entries, so a count of 0 means nothing
// was stored.
TEST_F(ColormapRecord, EveryTruncatedPrefixFailsWithinTheBlock) {
    rt_colormap *source = rt_colormap_new(scene);
    setEntries(source, {{0, 0, 0, 0, 1, 1}, {1, 1, 1, 1, 1, 1}});
    const Bytes b = save(source);
    for (size_t length = 0; length < 58; ++length) {
        rt_colormap *target = rt_colormap_new(scene);
        auto copy = exactCopy(b, length);
        EXPECT_EQ(rt_colormap_load(target, copy.get(), static_cast<uint32_t>(length)), -1)
            << length;
        EXPECT_EQ(target->count, 0) << length;
        rt_colormap_free(&target);
    }
    rt_colormap_free(&source);
}

}  // namespace
