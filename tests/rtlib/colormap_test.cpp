// Colour maps: entries kept in order, growth, insertion, nearest lookup,
// copies, sampling and the registry name token.
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "rt_test_support.h"

namespace {

using Floats = std::vector<float>;

// Gives each test an empty map that belongs to the fixture's scene. rt_colormap_new does not enter
// the map in the scene's registry, so the fixture owns it and has to free it itself.
class ColormapTest : public SceneTest {
   protected:
    void SetUp() override {
        SceneTest::SetUp();
        map = rt_colormap_new(scene);
    }
    // Runs in the reverse order of SetUp: the map goes while the scene it points to still exists.
    void TearDown() override {
        rt_colormap_free(&map);
        SceneTest::TearDown();
    }
    // Entries are five floats: position, red, green, blue, alpha. Here the three colours share one
    // grey and alpha is 1. A failing ASSERT leaves this helper but not the test that called it.
    void append(float position, float grey, int interpolation = 1) {
        const float e[5] = {position, grey, grey, grey, 1};
        ASSERT_EQ(rt_colormap_append(map, e, interpolation), 0);
    }
    // Copies count entries, not capacity, so the unused room behind the last entry never takes
    // part in a comparison.
    Floats positions() const { return Floats(map->position, map->position + map->count); }
    rt_colormap *map = nullptr;
};

TEST_F(ColormapTest, NewMapIsEmptyWithRoomForTen) {
    EXPECT_EQ(rt_colormap_count(map), 0);
    EXPECT_EQ(map->capacity, 10);
    EXPECT_EQ(map->scene, scene);
    EXPECT_GT(untitled_number(map->name), 0);
    // A null map counts as empty, so callers may ask for the count without a check.
    EXPECT_EQ(rt_colormap_count(nullptr), 0);
}

// The three entries differ in colour and interpolation as well as position, so a sort that moved
// the positions alone would show. Added as 0.8, 0.2, 0.5, they end at indices 2, 0 and 1.
TEST_F(ColormapTest, AppendKeepsPositionsAscendingAndMovesEntriesTogether) {
    const float a[5] = {0.8f, 0.1f, 0.2f, 0.3f, 0.4f};
    const float b[5] = {0.2f, 0.5f, 0.6f, 0.7f, 0.9f};
    const float c[5] = {0.5f, 1, 1, 1, 1};
    rt_colormap_append(map, a, 2);
    rt_colormap_append(map, b, 1);
    rt_colormap_append(map, c, 5);
    EXPECT_EQ(positions(), (Floats{0.2f, 0.5f, 0.8f}));
    float e[5];
    int interp = 0;
    ASSERT_EQ(rt_colormap_get_entry(map, 2, e, &interp), 0);
    EXPECT_EQ(Floats(e, e + 5), Floats(a, a + 5));
    EXPECT_EQ(interp, 2);
    // Either output of rt_colormap_get_entry may be null when the caller wants just the other one.
    ASSERT_EQ(rt_colormap_get_entry(map, 0, e, nullptr), 0);
    EXPECT_EQ(Floats(e, e + 5), Floats(b, b + 5));
    ASSERT_EQ(rt_colormap_get_entry(map, 1, nullptr, &interp), 0);
    EXPECT_EQ(interp, 5);
}

// The order is total: NaN positions after every number, equal positions in
// the order they were added.  So a map rebuilt by appending its own entries
// in order comes out the same, whatever the entries.
TEST_F(ColormapTest, OrderIsTheSameForEveryWayOfBuildingIt) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> added = {nan, 0.5f, 0.2f, nan, 0.5f, -0.0f, 0.0f, 1e30f};
    // The grey of an entry is the index at which it was added, which tells apart entries whose
    // positions are equal or NaN.
    for (size_t i = 0; i < added.size(); ++i) append(added[i], float(i));
    std::vector<float> greys;
    for (int i = 0; i < map->count; ++i) greys.push_back(map->color[i][0]);
    // Sorted: -0.0 (5) and 0.0 (6) compare equal and keep their order, then 0.2 (2), the two 0.5
    // (1, 4), 1e30 (7) and the two NaN (0, 3).
    EXPECT_EQ(greys, (Floats{5, 6, 2, 1, 4, 7, 0, 3}));

    rt_colormap *rebuilt = rt_colormap_new(scene);
    for (int i = 0; i < map->count; ++i) {
        float e[5];
        int interpolation = 0;
        rt_colormap_get_entry(map, i, e, &interpolation);
        ASSERT_EQ(rt_colormap_append(rebuilt, e, interpolation), 0);
    }
    ASSERT_EQ(rebuilt->count, map->count);
    // Compares the greys and not the positions, because a NaN position would not equal even its
    // own copy.
    for (int i = 0; i < map->count; ++i) EXPECT_EQ(rebuilt->color[i][0], map->color[i][0]) << i;
    rt_colormap_free(&rebuilt);
}

TEST_F(ColormapTest, EleventhAppendGrowsCapacityByTen) {
    // Positions 0.0 to 0.9 fill the first ten places exactly; 0.95 sorts behind them and lands at
    // index 10, in the new room.
    for (int i = 0; i < 10; ++i) append(i / 10.0f, 0);
    EXPECT_EQ(map->capacity, 10);
    append(0.95f, 1);
    EXPECT_EQ(map->capacity, 20);
    EXPECT_EQ(rt_colormap_count(map), 11);
    EXPECT_EQ(map->position[10], 0.95f);
    EXPECT_EQ(map->position[0], 0.0f);  // kept across the move
}

TEST_F(ColormapTest, NeverHoldsMoreThan256Entries) {
    for (int i = 0; i < 256; ++i) append(i / 256.0f, 0);
    // Growth by ten would go from 250 to 260; it stops at the limit of 256 instead.
    EXPECT_EQ(map->capacity, 256);
    const float e[5] = {2, 0, 0, 0, 1};
    EXPECT_EQ(rt_colormap_append(map, e, 1), -1);
    // 0.001 lies between the entries at 0 and 1/256 (about 0.0039), so a new entry would be needed
    // and the full map refuses. At an existing position no room is needed.
    EXPECT_EQ(rt_colormap_insert_at(map, 0.001f), -1);
    EXPECT_EQ(rt_colormap_count(map), 256);
    rt_colormap_reserve(map, 1000);
    EXPECT_EQ(map->capacity, 256);
    rt_colormap *copy = rt_colormap_new(scene);
    rt_colormap_copy(map, copy);
    EXPECT_EQ(copy->count, 256);
    EXPECT_EQ(copy->capacity, 256);
    rt_colormap_free(&copy);
}

// A request below the present capacity (4 against 10) changes nothing, and a larger one is taken
// as it is: 33 stays 33 and is not rounded up to a step of ten. Clearing drops the entries but
// keeps the room.
TEST_F(ColormapTest, ReserveGrowsOnlyAndKeepsEntries) {
    append(0.5f, 1);
    rt_colormap_reserve(map, 4);
    EXPECT_EQ(map->capacity, 10);
    rt_colormap_reserve(map, 33);
    EXPECT_EQ(map->capacity, 33);
    EXPECT_EQ(positions(), (Floats{0.5f}));
    EXPECT_EQ(map->color[0][1], 1.0f);
    EXPECT_EQ(map->position[32], 0.0f);  // new room starts zeroed
    rt_colormap_clear(map);
    EXPECT_EQ(rt_colormap_count(map), 0);
    EXPECT_EQ(map->capacity, 33);
}

TEST_F(ColormapTest, SetEntryChecksTheIndexAndResorts) {
    append(0.1f, 0);
    append(0.5f, 0);
    append(0.9f, 0);
    const float e[5] = {0.7f, 1, 1, 1, 1};
    // With three entries, index 3 is one past the end and is refused like -1; the positions below
    // show that a refused call leaves the map alone.
    EXPECT_EQ(rt_colormap_set_entry(map, 3, e, 1), -1);
    EXPECT_EQ(rt_colormap_set_entry(map, -1, e, 1), -1);
    EXPECT_EQ(positions(), (Floats{0.1f, 0.5f, 0.9f}));
    // The result is where the entry ended after sorting.
    EXPECT_EQ(rt_colormap_set_entry(map, 0, e, 1), 1);
    // Entry 0 moved from 0.1 to 0.7, past 0.5 but before 0.9, so it is now at index 1. An index
    // kept from before the call may point to another entry.
    EXPECT_EQ(positions(), (Floats{0.5f, 0.7f, 0.9f}));
    // The nines are markers: a failed read must leave both outputs as they were.
    float out[5] = {9, 9, 9, 9, 9};
    int interp = 9;
    EXPECT_EQ(rt_colormap_get_entry(map, 3, out, &interp), -1);
    EXPECT_EQ(out[0], 9.0f);
    EXPECT_EQ(interp, 9);
}

TEST_F(ColormapTest, RemoveEntryMovesTheRestDown) {
    append(0.1f, 0);
    append(0.5f, 0.5f);
    append(0.9f, 1);
    EXPECT_EQ(rt_colormap_remove_entry(map, 3), -1);
    EXPECT_EQ(rt_colormap_remove_entry(map, 0), 0);
    EXPECT_EQ(positions(), (Floats{0.5f, 0.9f}));
    // The grey 1 belonged to 0.9 at index 2, so this shows that colours move down together with
    // positions.
    EXPECT_EQ(map->color[1][0], 1.0f);
}

TEST_F(ColormapTest, InsertAt) {
    append(0.0f, 0, 2);
    append(1.0f, 1, 7);
    // Exactly at an entry: that entry, nothing changes.
    EXPECT_EQ(rt_colormap_insert_at(map, 1.0f), 1);
    EXPECT_EQ(rt_colormap_count(map), 2);
    // Between: the colour the map shows there (entry 0 holds) and the
    // interpolation of the next entry.
    EXPECT_EQ(rt_colormap_insert_at(map, 0.25f), 1);
    float e[5];
    int interp = 0;
    rt_colormap_get_entry(map, 1, e, &interp);
    // A quarter of the way towards white would be 0.25 grey in a linear stretch; interpolation 2
    // on entry 0 holds its black instead.
    EXPECT_EQ(Floats(e, e + 5), (Floats{0.25f, 0, 0, 0, 1}));
    EXPECT_EQ(interp, 7);
    EXPECT_EQ(positions(), (Floats{0, 0.25f, 1}));
    // Beyond the last entry: appended with interpolation 1.
    EXPECT_EQ(rt_colormap_insert_at(map, 1.5f), 3);
    rt_colormap_get_entry(map, 3, e, &interp);
    EXPECT_EQ(interp, 1);
}

TEST_F(ColormapTest, InsertAtBlendsWhereTheMapIsLinear) {
    append(0.0f, 0);
    append(1.0f, 1);
    EXPECT_EQ(rt_colormap_insert_at(map, 0.5f), 1);
    EXPECT_FLOAT_EQ(map->color[1][0], 0.5f);
    // Growing past ten entries through insertion.
    for (int i = 1; i <= 9; ++i) rt_colormap_insert_at(map, i / 20.0f);
    EXPECT_EQ(rt_colormap_count(map), 12);
    EXPECT_EQ(map->capacity, 20);
    // Strictly less, so an insertion that doubled a position would fail here too.
    for (int i = 1; i < map->count; ++i) EXPECT_LT(map->position[i - 1], map->position[i]);
}

TEST_F(ColormapTest, Nearest) {
    append(0.1f, 0);
    append(0.3f, 0);
    append(0.5f, 0);
    struct Case {
        float x, tolerance;
        int expected;
    };
    // For 0.28 the distances are 0.18, 0.02 and 0.22, so index 1 is nearest. For 0.9 the nearest
    // entry is 0.4 away, outside the tolerance of 0.1. -5 is 5.1 from the first entry, within 10,
    // and is not folded into the range first.
    const Case cases[] = {
        {0.3f, 0.0f, -1},  // tolerance 0: never
        {0.3f, 0.05f, 1},  {0.28f, 1.0f, 1},
        {0.9f, 0.1f, -1},  {0.2f, 1.0f, 0},  // tie: the first wins
        {-5.0f, 10.0f, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rt_colormap_nearest(map, c.x, c.tolerance), c.expected)
            << c.x << " " << c.tolerance;
}

TEST_F(ColormapTest, CopyAndDuplicate) {
    for (int i = 0; i < 15; ++i) append(i / 15.0f, i / 15.0f);
    rt_colormap *other = rt_colormap_new(scene);
    const float e[5] = {0.5f, 1, 1, 1, 1};
    rt_colormap_append(other, e, 2);
    // The copy replaces what the target held, here one entry, and brings its room from 10 to 20.
    rt_colormap_copy(map, other);
    EXPECT_EQ(other->count, 15);
    EXPECT_EQ(other->capacity, 20);
    EXPECT_EQ(Floats(other->position, other->position + 15), positions());
    rt_colormap *dup = rt_colormap_duplicate(map);
    EXPECT_EQ(dup->scene, scene);
    // A duplicate stays with the same scene but gets a name of its own and is not registered, so
    // the caller has to free it.
    EXPECT_NE(std::string(dup->name), map->name);
    EXPECT_EQ(dup->count, 15);
    EXPECT_EQ(dup->color[14][0], map->color[14][0]);
    EXPECT_EQ(rt_colormap_find(scene, dup->name), nullptr);
    rt_colormap_free(&other);
    rt_colormap_free(&dup);
    EXPECT_EQ(dup, nullptr);
}

// ---- sampling -----------------------------------------------------------

struct SampleCase {
    float value;
    Floats colour;
    float alpha;
};

class ColormapSample : public ColormapTest, public ::testing::WithParamInterface<SampleCase> {
   protected:
    // The base SetUp has to run first, as it makes the map these entries go into. Alpha differs
    // between the entries so that its blending is checked along with the colour.
    void SetUp() override {
        ColormapTest::SetUp();
        const float a[5] = {0.2f, 0, 0, 0, 0};
        const float b[5] = {0.6f, 1, 0.5f, 0, 1};
        const float c[5] = {0.8f, 0, 0, 1, 0.5f};
        rt_colormap_append(map, a, 1);
        rt_colormap_append(map, b, 2);  // holds up to 0.8
        rt_colormap_append(map, c, 1);
    }
};

TEST_P(ColormapSample, ShowsTheColourAtAValue) {
    // Starting values of -1 lie outside the expected results, so an output left unwritten fails.
    float colour[3] = {-1, -1, -1}, alpha = -1;
    rt_colormap_sample(map, GetParam().value, colour, &alpha);
    // The tolerance has to cover the fold: 1.4 becomes 0.39999, which gives a red of 0.499975
    // where the table says 0.5.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(colour[i], GetParam().colour[i], 1e-4) << i;
    EXPECT_NEAR(alpha, GetParam().alpha, 1e-4);
}

// 0.4 is halfway from 0.2 to 0.6, hence half of each channel. 1.0 itself is not folded: it shows
// the last entry, where a folded value near 0 would show the first.
INSTANTIATE_TEST_SUITE_P(Values, ColormapSample,
                         ::testing::Values(SampleCase{0.0f, {0, 0, 0}, 0},  // before the first
                                           SampleCase{0.4f, {0.5f, 0.25f, 0}, 0.5f},  // linear
                                           SampleCase{0.7f, {1, 0.5f, 0}, 1},         // held
                                           SampleCase{0.8f, {0, 0, 1}, 0.5f},         // at the last
                                           SampleCase{1.0f, {0, 0, 1}, 0.5f},  // past the last
                                           SampleCase{-0.5f, {0, 0, 0}, 0},    // negative
                                           SampleCase{1.4f, {0.5f, 0.25f, 0}, 0.5f}));  // folded

TEST_F(ColormapTest, EmptyMapSamplesTheFoldedGrey) {
    float colour[3], alpha = 0;
    rt_colormap_sample(map, 0.25f, colour, &alpha);
    EXPECT_EQ(Floats(colour, colour + 3), (Floats{0.25f, 0.25f, 0.25f}));
    EXPECT_EQ(alpha, 1.0f);
    rt_colormap_sample(map, 1.5f, colour, nullptr);
    // 1.5 folds to 0.49999. The tolerance of 1e-6 is tight enough to tell that from a plain 0.5.
    EXPECT_NEAR(colour[0], 1.5 - 1.00001, 1e-6);
}

// ---- registry -----------------------------------------------------------

TEST_F(SceneTest, ColormapRegistry) {
    rt_colormap *a = rt_colormap_add(scene, "a");
    // rt_colormap_get creates the map when the name is absent and returns the existing one
    // otherwise, as for "a" below. New maps go to the head of the list.
    rt_colormap *b = rt_colormap_get(scene, "b");
    EXPECT_EQ(scene->colormaps, b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(rt_colormap_get(scene, "a"), a);
    EXPECT_EQ(rt_colormap_get(scene, nullptr), nullptr);
    EXPECT_EQ(rt_colormap_find(scene, nullptr), nullptr);
    // Renaming to a taken name takes a suffix and marks 0x2.
    char name[RT_NAME_SIZE];
    // Tokens are worked through in order, so one call can set the name and read back what it
    // became.
    EXPECT_EQ(
        rt_colormap_interface(b, RT_COLORMAP_NAME, "a", RT_GET | RT_COLORMAP_NAME, name, RT_END),
        0);
    EXPECT_STREQ(name, "a.1");
    EXPECT_EQ(b->modified, 0x2u);
}

TEST_F(SceneTest, ColormapLinkPushesOnceAndMakesTheNameUnique) {
    rt_colormap *a = rt_colormap_add(scene, "ramp");
    rt_colormap *loose = rt_colormap_new(nullptr);
    // Written straight into the record, so the clash with the registered "ramp" first comes up
    // when the map is linked.
    std::strcpy(loose->name, "ramp");
    rt_colormap_link(scene, loose);
    EXPECT_EQ(scene->colormaps, loose);
    EXPECT_STREQ(loose->name, "ramp.1");
    EXPECT_EQ(loose->scene, scene);
    rt_colormap_link(scene, loose);  // already there: nothing
    // Linking a registered map again neither moves it to the head nor renames it for clashing with
    // itself.
    rt_colormap_link(scene, a);
    EXPECT_EQ(rt_foreach_colormap(scene, nullptr, nullptr), 2);
    EXPECT_STREQ(a->name, "ramp");
    // Removing one that is not registered frees it and leaves the registry.
    rt_colormap *other = rt_colormap_new(scene);
    rt_colormap_remove(scene, &other);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(rt_foreach_colormap(scene, nullptr, nullptr), 2);
    // Takes the map out of the list and frees it, leaving the other as head and tail.
    rt_colormap_remove(scene, &loose);
    EXPECT_EQ(scene->colormaps, a);
    EXPECT_EQ(a->next, nullptr);
}

}  // namespace
