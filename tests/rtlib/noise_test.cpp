// Lattice noise: values at lattice points, range and clamping, octave sums,
// periodicity and a permutation table that every process builds alike.
#include "rtlib/procedural.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "test_platform.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Masking with 4095 keeps any index inside the 4096 entries, negative ones included: -1 becomes
// 4095.
int permutationAt(int i) { return noise_permutation[i & 4095]; }

// The group key of lattice corner (i, j, k) of the shifted coordinates.
int latticeKey(int i, int j, int k) {
    // Each lookup is mixed with the low 12 bits of the next coordinate, so the result depends on
    // the order of the axes. The final mask gives 0 to 255, so reading as far as g + 8 reaches
    // index 263 at most.
    return permutationAt(permutationAt(permutationAt(i) ^ (j & 4095)) ^ (k & 4095)) & 255;
}

TEST(NoiseTables, PermutationHoldsEveryNumberOnce) {
    rt_noise_init();
    ASSERT_NE(noise_permutation, nullptr);
    const int16_t *first = noise_permutation;
    rt_noise_init();
    EXPECT_EQ(noise_permutation, first) << "a second init must not rebuild the table";
    std::vector<int> seen(4096, 0);
    for (int i = 0; i < 4096; ++i) {
        // The range checks are fatal because the value is used as an index into seen on the next
        // step.
        ASSERT_GE(noise_permutation[i], 0);
        ASSERT_LT(noise_permutation[i], 4096);
        ++seen[noise_permutation[i]];
    }
    for (int i = 0; i < 4096; ++i) EXPECT_EQ(seen[i], 1) << i;
    // A random permutation has about one fixed point on average and an untouched table has 4096,
    // so a limit of 16 separates the two with plenty of room.
    int fixedPoints = 0;
    for (int i = 0; i < 4096; ++i) fixedPoints += noise_permutation[i] == i;
    EXPECT_LT(fixedPoints, 16) << "the table is not shuffled";
}

TEST(NoiseTables, GradientsAreInRangeWithTheQuotedEnds) {
    // Both ends are compared exactly, so an entry lost or added in between would shift the tail
    // and be noticed.
    const float head[8] = {-1.0f,     -0.445609f, -0.252949f, 0.963195f,
                           0.436728f, -0.108354f, 0.029343f,  0.710201f};
    const float tail[3] = {0.209308f, 0.254353f, -0.060075f};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(noise_gradients[i], head[i]) << i;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(noise_gradients[264 + i], tail[i]) << i;
    for (int i = 0; i < RT_NOISE_GRADIENT_COUNT; ++i) {
        EXPECT_GE(noise_gradients[i], -1.0f) << i;
        EXPECT_LE(noise_gradients[i], 1.0f) << i;
    }
}

// Builds the table afresh in a child process and sends it back.
std::vector<int16_t> tableFromChild() {
    const std::string bytes = testplatform::outputOfChild([](int fd) {
        // The child inherits the parent's table, and init keeps a table that exists. Without the
        // release and the null pointer it would just send back the inherited copy. The parent's
        // own table is unaffected, as the child works on its own memory.
        rt_release(noise_permutation);  // drop the parent's copy, build anew
        noise_permutation = nullptr;
        rt_noise_init();
        const char *table = reinterpret_cast<const char *>(noise_permutation);
        size_t left = noise_permutation ? 4096 * sizeof(int16_t) : 0;
        // A single write may accept only part of the 8192 bytes, so the loop goes on from where it
        // stopped.
        while (left > 0) {
            const ssize_t n = write(fd, table, left);
            if (n <= 0) break;
            table += n;
            left -= static_cast<size_t>(n);
        }
    });
    // A child that failed or stopped early yields an empty table, which the size assertion in the
    // test then reports.
    if (bytes.size() != 4096 * sizeof(int16_t)) return {};
    std::vector<int16_t> table(4096);
    std::memcpy(table.data(), bytes.data(), bytes.size());
    return table;
}

TEST(NoiseTables, EveryProcessBuildsTheSameTable) {
    SKIP_WITHOUT_POSIX("a fresh child process (fork)");
    rt_noise_init();
    const std::vector<int16_t> ours(noise_permutation, noise_permutation + 4096);
    const std::vector<int16_t> first = tableFromChild();
    const std::vector<int16_t> second = tableFromChild();
    ASSERT_EQ(first.size(), 4096u);
    // Two children are compared with each other and with the parent, so a table seeded from the
    // time or the process number would be caught.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, ours);
}

struct LatticePoint {
    int x, y, z;
};

class NoiseAtLatticePoints : public ::testing::TestWithParam<LatticePoint> {};

TEST_P(NoiseAtLatticePoints, EqualsTheValueTermOfTheHashedGroup) {
    rt_noise_init();
    const LatticePoint p = GetParam();
    const float point[3] = {float(p.x), float(p.y), float(p.z)};
    // The key is taken after adding 10000 to each coordinate, which must match the shift inside
    // the noise. For y = -200 this gives 9800, and masking leaves 1608.
    const int g = latticeKey(p.x + 10000, p.y + 10000, p.z + 10000);
    // On a lattice point the offsets within the cell are zero, so only the corner's own value is
    // left.
    EXPECT_FLOAT_EQ(rt_noise(point), noise_gradients[g]);
    float vec[3];
    rt_noise_vector(point, vec);
    // The vector form returns half the scalar's scale, and its three components read entries 4
    // apart from the same key.
    EXPECT_FLOAT_EQ(vec[0], 0.5f * noise_gradients[g]);
    EXPECT_FLOAT_EQ(vec[1], 0.5f * noise_gradients[g + 4]);
    EXPECT_FLOAT_EQ(vec[2], 0.5f * noise_gradients[g + 8]);
}

// The points include negative coordinates and ones that wrap: 4096 + 10000 masks to 1808, the same
// as 0 + 10000.
INSTANTIATE_TEST_SUITE_P(Points, NoiseAtLatticePoints,
                         ::testing::Values(LatticePoint{0, 0, 0}, LatticePoint{1, 2, 3},
                                           LatticePoint{-5, 7, -11}, LatticePoint{100, -200, 300},
                                           LatticePoint{4095, 4096, 8191}));

TEST(Noise, StaysInRangeAndClampsTheRawSum) {
    int clampedLow = 0, clampedHigh = 0;
    for (int i = 0; i < 20000; ++i) {
        const float point[3] = {i * 0.173f - 1700.0f, i * 0.311f, i * -0.057f + 3.0f};
        const float n = rt_noise(point);
        ASSERT_GE(n, -1.0f);
        ASSERT_LE(n, 1.0f);
        // The first vector component is the scalar noise's raw sum.
        float raw[3];
        rt_noise_vector(point, raw);
        // The scalar is twice the raw sum, limited to -1 and 1. A raw -0.6 would give -1.2 and is
        // cut to -1, while 0.3 gives 0.6 unchanged.
        if (raw[0] < -0.5f) {
            EXPECT_EQ(n, -1.0f);
            ++clampedLow;
        } else if (raw[0] > 0.5f) {
            EXPECT_EQ(n, 1.0f);
            ++clampedHigh;
        } else {
            EXPECT_FLOAT_EQ(n, 2.0f * raw[0]);
        }
    }
    // The number of clamped samples is only recorded, so the test does not require that any occur.
    RecordProperty("clamped", clampedLow + clampedHigh);
}

TEST(Noise, IsContinuousAcrossCellBorders) {
    // The cubic weight makes the noise continuous where truncation changes
    // cell, including across zero and for negative coordinates.
    for (float border : {0.0f, 1.0f, -1.0f, -37.0f, 512.0f}) {
        // The two points are 0.002 apart, so the tolerance of 0.02 allows a slope of 10 but not a
        // jump at the border.
        const float below[3] = {border - 0.001f, 0.25f, 0.75f};
        const float above[3] = {border + 0.001f, 0.25f, 0.75f};
        EXPECT_NEAR(rt_noise(below), rt_noise(above), 0.02f) << border;
    }
}

TEST(Noise, RepeatsEvery4096Units) {
    for (int i = 0; i < 50; ++i) {
        // The coordinates are multiples of 1/8 and stay small, so adding 4096 is exact in a float
        // and rounding cannot hide or fake a difference.
        const float point[3] = {0.25f + i, 0.5f - i, 0.125f * i};
        for (int axis = 0; axis < 3; ++axis) {
            float shifted[3] = {point[0], point[1], point[2]};
            shifted[axis] += 4096.0f;
            EXPECT_FLOAT_EQ(rt_noise(point), rt_noise(shifted)) << i << " axis " << axis;
        }
    }
}

TEST(Noise, IsFiniteForExtremeCoordinates) {
    const float nan = std::nanf("");
    // Converting a NaN, an infinity or a value beyond the int range to int is undefined in C++, so
    // such input cannot simply be truncated. The value -20000.5 stays negative even after the
    // shift by 10000.
    const float points[][3] = {{1e30f, -1e30f, 3e9f},
                               {-20000.5f, 0.0f, 0.0f},
                               {nan, 0.0f, 1.0f},
                               {INFINITY, -INFINITY, 0.0f}};
    for (const auto &p : points) {
        const float n = rt_noise(p);
        EXPECT_TRUE(std::isfinite(n));
        float v[3];
        rt_noise_vector(p, v);
        for (float c : v) EXPECT_TRUE(std::isfinite(c));
    }
}

TEST(NoiseSum, CountsOctaves) {
    const float point[3] = {1.3f, -2.7f, 0.4f};
    // Zero or negative octave counts add nothing and give exactly 0.
    EXPECT_EQ(rt_noise_sum(point, 0), 0.0f);
    EXPECT_EQ(rt_noise_sum(point, -3), 0.0f);
    EXPECT_EQ(rt_noise_sum(point, 1), rt_noise(point));
    // Each further octave doubles the coordinates and halves the weight, so three octaves have
    // weights 1, 1/2 and 1/4.
    const float doubled[3] = {2.6f, -5.4f, 0.8f};
    const float quadrupled[3] = {5.2f, -10.8f, 1.6f};
    EXPECT_FLOAT_EQ(rt_noise_sum(point, 3),
                    rt_noise(point) + rt_noise(doubled) / 2.0f + rt_noise(quadrupled) / 4.0f);
}

}  // namespace
