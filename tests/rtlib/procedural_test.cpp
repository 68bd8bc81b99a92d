// Procedural 2D textures: pattern values, bias and gain remaps, colour-map
// lookups, rendered images and the render and release tokens.
#include "records_support.h"

#include "rtlib/procedural.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace records_test;

// Fixture around one texture2d made from the base class's scene, so it is created after the base
// SetUp and freed before the base TearDown. Tests that need real colours refill the emptied map
// with setEntries.
class Procedural : public SceneTest {
   protected:
    void SetUp() override {
        SceneTest::SetUp();
        texture = rt_texture2d_new(scene);
        ASSERT_NE(texture, nullptr);
        rt_colormap_clear(texture->colormap);  // colour = the folded value
    }
    void TearDown() override {
        rt_texture2d_free(&texture);
        SceneTest::TearDown();
    }
    // The value a pattern yields at a point, read through the empty map.
    float valueAt(float u, float v, float w) {
        // Colour starts at -1, outside the 0 to 1 range, so channels left unwritten would show.
        // Alpha starts at 1 because evaluation multiplies into it, and an empty map must leave it
        // alone.
        float colour[3] = {-1, -1, -1}, alpha = 1.0f;
        rt_texture2d_eval(texture, u, v, w, colour, &alpha);
        EXPECT_EQ(colour[0], colour[1]);
        EXPECT_EQ(colour[1], colour[2]);
        EXPECT_EQ(alpha, 1.0f);
        return colour[0];
    }
    // Copies the pixels into a vector and gives the library's buffer back at once, so callers have
    // nothing to free. A refused request also returns 0 but leaves the pointer null, and the
    // result is then an empty vector.
    std::vector<unsigned char> render(int width, int height, int mode) {
        unsigned char *pixels = nullptr;
        EXPECT_EQ(rt_texture2d_interface(texture, RT_TEXTURE2D_RENDER, width, height, mode, &pixels,
                                         RT_END),
                  0);
        std::vector<unsigned char> out;
        if (pixels) out.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
        EXPECT_EQ(rt_texture2d_interface(texture, RT_TEXTURE2D_RELEASE, &pixels, RT_END), 0);
        EXPECT_EQ(pixels, nullptr);
        return out;
    }
    rt_texture2d *texture = nullptr;
};

struct PatternCase {
    const char *name;
    int32_t pattern;
    float u, v, w;
    float value;
};

class PatternValue : public Procedural, public ::testing::WithParamInterface<PatternCase> {};

// Without turbulence every pattern is its plain formula; scale 10.
TEST_P(PatternValue, MatchesTheFormula) {
    const PatternCase &c = GetParam();
    texture->pattern = c.pattern;
    texture->turbulence = 0.0f;
    EXPECT_NEAR(valueAt(c.u, c.v, c.w), c.value, 2e-6f);
}

// At (0.3, 0.4) the distance from the origin is 0.5, which scale 10 turns into 5. kSin1 serves the
// bands, where v = 0.1 times 10 is 1, and the flat pattern, which takes the sine of w = 1 without
// the scale.
const float kSin5 = (std::sin(5.0f) + 1.0f) / 2.0f;
const float kSin1 = (std::sin(1.0f) + 1.0f) / 2.0f;

// Checker cells are one unit wide at this scale: (1.5, 0.2) gives 1 + 0, odd, so 1; (-0.5, -0.5)
// gives -1 - 1, even, so 0. The point 0.99995 already counts as cell 1. Sawtooth shells at (0.3,
// 0.4, 1.2) have length sqrt(1.69) = 1.3 and keep the fraction 0.3. Brick rows are shifted against
// each other: u = 0.45 yields 1 at v = 1.2 but 0 at v = 0.2. The numbers 0, 4, 19 and -3 all yield
// the flat formula.
INSTANTIATE_TEST_SUITE_P(
    Patterns, PatternValue,
    ::testing::Values(PatternCase{"rings", 1, 0.3f, 0.4f, 7.0f, kSin5},
                      PatternCase{"bands", 2, 0.9f, 0.1f, 7.0f, kSin1},
                      PatternCase{"checker_even", 3, 0.5f, 0.5f, 0.0f, 0.0f},
                      PatternCase{"checker_odd", 3, 1.5f, 0.2f, 0.0f, 1.0f},
                      PatternCase{"checker_negative_odd", 3, -0.5f, 0.2f, 0.0f, 1.0f},
                      PatternCase{"checker_negative_even", 3, -0.5f, -0.5f, 0.0f, 0.0f},
                      PatternCase{"checker_nudged", 3, 0.99995f, 0.0f, 0.0f, 1.0f},
                      PatternCase{"sawtooth_shells", 8, 0.3f, 0.4f, 1.2f, 0.3f},
                      PatternCase{"sine_shells", 9, 0.3f, 0.4f, 0.0f, kSin5},
                      PatternCase{"grid_line", 17, 0.95f, 0.2f, 0.3f, 1.0f},
                      PatternCase{"grid_cell", 17, 0.5f, 0.5f, 0.5f, 0.0f},
                      PatternCase{"bricks_shifted_row", 18, 0.45f, 1.2f, 0.0f, 1.0f},
                      PatternCase{"bricks_shifted_cell", 18, 0.5f, 1.2f, 0.0f, 0.0f},
                      PatternCase{"bricks_plain_row", 18, 0.45f, 0.2f, 0.0f, 0.0f},
                      PatternCase{"flat_4", 4, 0.3f, 0.4f, 1.0f, kSin1},
                      PatternCase{"flat_0", 0, 0.3f, 0.4f, 1.0f, kSin1},
                      PatternCase{"flat_19", 19, 0.3f, 0.4f, 1.0f, kSin1},
                      PatternCase{"flat_negative", -3, 0.3f, 0.4f, 1.0f, kSin1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Procedural, TurbulenceDisturbsThePoint) {
    texture->pattern = 9;
    texture->turbulence = 0.0f;
    const float plain = valueAt(0.3f, 0.4f, 0.0f);
    texture->turbulence = 0.5f;
    // At turbulence 0.5 the disturbed point is an equal blend of the noise vector and the point
    // itself; the sine-shell formula is then applied to that blend.
    const float p[3] = {0.3f, 0.4f, 0.0f};
    float n[3];
    rt_noise_vector(p, n);
    float d[3];
    for (int c = 0; c < 3; ++c) d[c] = 0.5f * n[c] + 0.5f * p[c];
    const float expected =
        (std::sin(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) * 10.0f) + 1) / 2;
    EXPECT_NEAR(valueAt(0.3f, 0.4f, 0.0f), expected, 2e-6f);
    EXPECT_NE(expected, plain);
}

TEST_F(Procedural, RingsAddTheOctaveSum) {
    texture->pattern = 1;
    texture->turbulence = 0.25f;
    texture->detail = 3.9f;  // three octaves
    const float p[3] = {0.3f, 0.4f, 0.6f};
    // Turbulence weights the noise sum, which is added to the radius 0.5 before scaling. The
    // radius ignores w, but the noise is sampled at the full point, so w = 0.6 matters here.
    const float expected = (std::sin(10.0f * (0.5f + 0.25f * rt_noise_sum(p, 3))) + 1) / 2;
    EXPECT_NEAR(valueAt(0.3f, 0.4f, 0.6f), expected, 2e-6f);
}

// The flat pattern yields (sin(w) + 1) / 2, so w picks the value to remap.
float wFor(float value) { return std::asin(2.0f * value - 1.0f); }

// One remap: in is the pattern's value before it, out the value after it. A setting of 0.5 changes
// nothing, so each row keeps bias or gain there to isolate the other.
struct RemapCase {
    float bias, gain, in, out;
};

class Remap : public Procedural, public ::testing::WithParamInterface<RemapCase> {};

TEST_P(Remap, BiasAndGainReshapeTheValue) {
    const RemapCase &c = GetParam();
    texture->pattern = 4;
    ASSERT_EQ(rt_texture2d_interface(texture, RT_TEXTURE2D_BIAS, double(c.bias), RT_TEXTURE2D_GAIN,
                                     double(c.gain), RT_END),
              0);
    // wFor inverts the flat formula: for 0.75 it returns asin(0.5), which leads back to (0.5 + 1)
    // / 2. The tolerance is relative but never below 1e-5, so an expected 0.0001 is still checked
    // to a tenth of itself.
    EXPECT_NEAR(valueAt(0, 0, wFor(c.in)), c.out, 1e-4f * std::max(c.out, 0.1f));
}

INSTANTIATE_TEST_SUITE_P(
    Values, Remap,
    ::testing::Values(RemapCase{0.5f, 0.5f, 0.3f, 0.3f}, RemapCase{0.25f, 0.5f, 0.5f, 0.25f},
                      RemapCase{0.5f, 0.25f, 0.25f, 0.125f}, RemapCase{0.5f, 0.25f, 0.75f, 0.875f},
                      RemapCase{0.5f, 0.25f, 0.5f, 0.5f}, RemapCase{0.75f, 0.5f, 0.0f, 0.0f},
                      RemapCase{0.75f, 0.5f, 1.0f, 1.0f},
                      // Near 0 and 1 as the formulas give them.
                      RemapCase{0.0001f, 0.5f, 0.5f, 0.0001f},
                      RemapCase{0.5f, 0.999f, 0.001f, 0.33345f}));

// The four coefficients are 2 - 1/bias, 1/bias - 1, 4 - 2/gain and 1/gain - 2, here -2, 3, -6 and
// 3. A duplicate has to carry them along, and a new texture must already hold those of its
// defaults.
TEST_F(Procedural, DerivedCoefficientsFollowBiasAndGain) {
    ASSERT_EQ(
        rt_texture2d_interface(texture, RT_TEXTURE2D_BIAS, 0.25, RT_TEXTURE2D_GAIN, 0.2, RT_END),
        0);
    EXPECT_FLOAT_EQ(texture->derived[0], 2.0f - 4.0f);
    EXPECT_FLOAT_EQ(texture->derived[1], 4.0f - 1.0f);
    EXPECT_FLOAT_EQ(texture->derived[2], 4.0f - 10.0f);
    EXPECT_FLOAT_EQ(texture->derived[3], 5.0f - 2.0f);
    rt_texture2d *copy = rt_texture2d_duplicate(texture);
    EXPECT_EQ(std::memcmp(copy->derived, texture->derived, sizeof copy->derived), 0);
    rt_texture2d_free(&copy);
    rt_texture2d *fresh = rt_texture2d_new(scene);
    EXPECT_EQ(fresh->derived[1], 1.0f);  // bias 0.5
    rt_texture2d_free(&fresh);
}

TEST_F(Procedural, RemapsStayFiniteAtAndBeyondTheirLimits) {
    texture->pattern = 4;
    const float limits[] = {0.0f, 1.0f, -1.0f, 2.0f, 1e-30f, 1.0f - 1e-8f, INFINITY, std::nanf("")};
    for (float bias : limits) {
        for (float gain : limits) {
            // Writing the fields directly goes past the interface tokens, so evaluation itself has
            // to cope with each of the 64 pairs, infinity and NaN included. The 1e-6 margins below
            // allow for rounding at both ends.
            texture->bias = bias;
            texture->gain = gain;
            for (float value : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
                const float out = valueAt(0, 0, wFor(value));
                EXPECT_TRUE(std::isfinite(out)) << bias << " " << gain << " " << value;
                EXPECT_GE(out, -1e-6f);
                EXPECT_LE(out, 1.0f + 1e-6f);
            }
        }
    }
}

// A render samples at w = 0, where the flat pattern gives (sin(0) + 1) / 2 = 0.5, and 0.5 * 255 +
// 0.5 truncates to 128. Only the alpha byte depends on the mode.
TEST_F(Procedural, EmptyColormapRendersUniformGrey) {
    texture->pattern = 4;
    for (int mode : {1, 2}) {
        const auto pixels = render(3, 4, mode);
        ASSERT_EQ(pixels.size(), 48u);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            EXPECT_EQ(pixels[i], 128);
            EXPECT_EQ(pixels[i + 1], 128);
            EXPECT_EQ(pixels[i + 2], 128);
            EXPECT_EQ(pixels[i + 3], mode == 1 ? 255 : 0);
        }
    }
}

TEST_F(Procedural, HoldKeepsAnEntrysColourUpToTheNext) {
    texture->pattern = 4;
    // Entries list red, green, blue, position, alpha and interpolation. The value 0.75 lies
    // halfway between the last two, so green and blue are each 0.5 and alpha is (0.5 + 0) / 2 =
    // 0.25.
    setEntries(
        texture->colormap,
        {{1, 0, 0, 0.0f, 1, RT_INTERP_HOLD}, {0, 1, 0, 0.5f, 0.5f, 1}, {0, 0, 1, 1.0f, 0, 1}});
    struct {
        float value, r, g, b, alpha;
    } cases[] = {{0.25f, 1, 0, 0, 1},
                 {0.49f, 1, 0, 0, 1},
                 {0.5f, 0, 1, 0, 0.5f},
                 {0.75f, 0, 0.5f, 0.5f, 0.25f},
                 {1.0f, 0, 0, 1, 0}};
    for (const auto &c : cases) {
        float colour[3], alpha = 0.5f;
        rt_texture2d_eval(texture, 0, 0, wFor(c.value), colour, &alpha);
        EXPECT_NEAR(colour[0], c.r, 1e-5f) << c.value;
        EXPECT_NEAR(colour[1], c.g, 1e-5f) << c.value;
        EXPECT_NEAR(colour[2], c.b, 1e-5f) << c.value;
        EXPECT_NEAR(alpha, 0.5f * c.alpha, 1e-5f) << "alpha is multiplied, " << c.value;
    }
}

// Patterns 7 and 15 look each channel up on its own; with a grey ramp
// whose alpha is the position, the colour is the per-channel value and the
// alpha that of the blue lookup.
TEST_F(Procedural, PerChannelPatternsTakeAlphaFromTheThirdLookup) {
    setEntries(texture->colormap, {{0, 0, 0, 0, 0, 1}, {1, 1, 1, 1, 1, 1}});
    texture->turbulence = 0.0f;
    texture->pattern_scale = 1.0f;
    const float u = 0.3f, v = 1.7f, w = -0.4f;
    // Pattern 7 keeps the fraction of each coordinate times scale / 10: 0.3 becomes 0.03, and -0.4
    // becomes -0.04 + 1 = 0.96, the 0.0001 counting only inside the floor. Its alpha is therefore
    // 0.5 * 0.96 = 0.48.
    struct {
        int32_t pattern;
        float expected[3];
    } cases[] = {
        {7, {0.03f, 0.17f, -0.04f - std::floor(-0.04f + 0.0001f)}},
        {15, {(std::sin(u) + 1) / 2, (std::sin(v) + 1) / 2, (std::sin(w) + 1) / 2}},
    };
    for (const auto &c : cases) {
        texture->pattern = c.pattern;
        float colour[3], alpha = 0.5f;
        rt_texture2d_eval(texture, u, v, w, colour, &alpha);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(colour[i], c.expected[i], 1e-5f) << c.pattern;
        EXPECT_NEAR(alpha, 0.5f * c.expected[2], 1e-5f) << c.pattern;
    }
}

struct CheckerImage {
    int width, height;
};

class CheckerRender : public Procedural, public ::testing::WithParamInterface<CheckerImage> {};

// Only the last column and the last row reach the next checker cell; the
// corner reaches two and is even again.
TEST_P(CheckerRender, MarksTheLastRowAndColumn) {
    const auto [width, height] = GetParam();
    texture->pattern = 3;
    texture->turbulence = 0.0f;
    // At scale 10 a checker cell spans one unit, so samples stay in cell 0 until a coordinate
    // reaches 1. The held entry colours value 0, and 0.2 * 255 gives the 51 expected below.
    texture->pattern_scale = 10.0f;
    setEntries(texture->colormap, {{0.2f, 0.4f, 0.6f, 0, 1, RT_INTERP_HOLD}, {1, 1, 1, 1, 1, 1}});
    const auto pixels = render(width, height, 1);
    ASSERT_EQ(pixels.size(), size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool one = (x == width - 1) != (y == height - 1);
            const unsigned char *p = &pixels[(size_t(y) * width + x) * 4];
            EXPECT_EQ(p[0], one ? 255 : 51) << x << "," << y;
            EXPECT_EQ(p[1], one ? 255 : 102) << x << "," << y;
            EXPECT_EQ(p[2], one ? 255 : 153) << x << "," << y;
            EXPECT_EQ(p[3], 255);
        }
    }
}

// With 1000 columns the step is 1/999, about ten times the checker's 0.0001 nudge. Column 998
// therefore stays in cell 0, while column 999 reaches cell 1 even if rounding leaves it just short
// of 1.
INSTANTIATE_TEST_SUITE_P(Sizes, CheckerRender,
                         ::testing::Values(CheckerImage{2, 2}, CheckerImage{5, 7},
                                           CheckerImage{1000, 3}, CheckerImage{3, 1000}));

TEST_F(Procedural, NoiseVectorPatternWithoutTurbulenceIsBlack) {
    texture->pattern = 12;
    texture->turbulence = 0.0f;
    const auto pixels = render(4, 3, 1);
    ASSERT_EQ(pixels.size(), 48u);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        EXPECT_EQ(pixels[i], 0);
        EXPECT_EQ(pixels[i + 1], 0);
        EXPECT_EQ(pixels[i + 2], 0);
        EXPECT_EQ(pixels[i + 3], 255);
    }
}

TEST_F(Procedural, ChannelsOutsideTheUnitRangeAreClamped) {
    texture->pattern = 12;
    texture->turbulence = 1.0f;
    texture->pattern_scale = 400.0f;  // noise vector times 40
    const int width = 16, height = 16;
    const auto pixels = render(width, height, 1);
    ASSERT_EQ(pixels.size(), size_t(width) * height * 4);
    int low = 0, high = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float p[3] = {x * (1.0f / 15), y * (1.0f / 15), 0.0f};
            float n[3];
            rt_noise_vector(p, n);
            for (int c = 0; c < 3; ++c) {
                const double channel = double(n[c] * 40.0f);
                // Truncating and clamping happen in double because converting an out-of-range
                // double to int is undefined. A channel of 1.5 gives 383 and is cut to 255; -0.5
                // gives -127 and becomes 0.
                const double b = std::trunc(channel * 255.0 + 0.5);
                const int expected = b < 0 ? 0 : b > 255 ? 255 : int(b);
                EXPECT_EQ(pixels[(size_t(y) * width + x) * 4 + c], expected) << x << "," << y;
                low += expected == 0;
                high += expected == 255;
            }
        }
    }
    // Both ends must really occur at this scale, or the clamping would go untested.
    EXPECT_GT(low, 0);
    EXPECT_GT(high, 0);
}

struct RenderRequest {
    int width, height, mode;
    bool renders;
};

class RenderToken : public Procedural, public ::testing::WithParamInterface<RenderRequest> {};

TEST_P(RenderToken, AllocatesOnlyForAValidRequest) {
    const RenderRequest &r = GetParam();
    // A refused request returns 0 just like a served one, so the pointer is the only sign: it must
    // still hold the sentinel's address after a refusal and a new buffer after success.
    unsigned char sentinel = 0;
    unsigned char *pixels = &sentinel;
    EXPECT_EQ(rt_texture2d_interface(texture, RT_TEXTURE2D_RENDER, r.width, r.height, r.mode,
                                     &pixels, RT_END),
              0);
    if (!r.renders) {
        EXPECT_EQ(pixels, &sentinel);
        return;
    }
    ASSERT_NE(pixels, &sentinel);
    ASSERT_NE(pixels, nullptr);
    for (int i = 0; i < r.width * r.height; ++i)
        EXPECT_EQ(pixels[i * 4 + 3], r.mode == 1 ? 255 : 0);
    EXPECT_EQ(rt_texture2d_interface(texture, RT_GET | RT_TEXTURE2D_RELEASE, &pixels, RT_END), 0);
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(rt_texture2d_interface(texture, RT_TEXTURE2D_RELEASE, &pixels, RT_END), 0)
        << "releasing null is harmless";
}

// Sizes below 2 are refused in either direction; the sampling step is 1 / (size - 1), which has no
// value at 1. Modes 0 and 3 are refused as well.
INSTANTIATE_TEST_SUITE_P(
    Requests, RenderToken,
    ::testing::Values(RenderRequest{2, 2, 2, true}, RenderRequest{3, 2, 1, true},
                      RenderRequest{1, 5, 1, false}, RenderRequest{5, 1, 1, false},
                      RenderRequest{0, 0, 1, false}, RenderRequest{-4, 8, 2, false},
                      RenderRequest{4, 4, 3, false}, RenderRequest{4, 4, 0, false}));

TEST_F(Procedural, RenderSamplesTheUnitSquareRowByRow) {
    texture->pattern = 8;  // sawtooth shells of |(u, v, 0)| * s / 10
    texture->turbulence = 0.0f;
    texture->pattern_scale = 5.0f;
    const int width = 5, height = 3;
    const auto pixels = render(width, height, 2);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float u = x * (1.0f / 4), v = y * (1.0f / 2);
            // The far corner (1, 1) has length 1.4142, so a = 0.7071 and the byte is 180. Width
            // and height differ so that swapped axes would show, and one step of difference is
            // allowed for rounding.
            const float a = std::sqrt(u * u + v * v) * 5.0f / 10.0f;
            const float value = a - std::floor(a);
            const int expected = int(double(value) * 255.0 + 0.5);
            EXPECT_NEAR(pixels[(size_t(y) * width + x) * 4], expected, 1) << x << "," << y;
        }
    }
}

}  // namespace
