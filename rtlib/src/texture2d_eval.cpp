// Evaluation of the procedural 2D patterns at a point: the pattern value,
// its bias and gain remaps through the four derived coefficients, and the
// colour map lookup.
#include "rtlib/procedural.h"

#include <cmath>
#include <limits>

namespace {

constexpr float kTurbulenceFloor = 0.00001f;
// Octaves beyond this add less than a float's resolution to the sum.
constexpr float kMaxOctaves = 64.0f;

// Values outside this list are not rejected: the evaluator's default case handles them with a sine
// of w alone.
enum Pattern : int32_t {
    kRings = 1,
    kBands = 2,
    kChecker = 3,
    kColourCells = 7,
    kSawtoothShells = 8,
    kSineShells = 9,
    kNoiseVector = 12,
    kSineColour = 15,
    kGrid = 17,
    kBricks = 18,
};

// Also works below zero, since floor rounds down: -0.25 gives 0.75.
inline float frac(float a) { return a - std::floor(a); }

// The bias or gain the remaps use: every value strictly inside (0, 1) as
// it is; 0 and below as the least positive float, 1 and above as the
// greatest float below 1 (where the formula's denominators would vanish,
// the remap of those is its limit there); NaN as 0.5, no remap.
inline float remapParameter(float x) {
    if (x != x) return 0.5f;
    if (x <= 0.0f) return std::numeric_limits<float>::min();
    if (x >= 1.0f) return std::nextafter(1.0f, 0.0f);
    return x;
}

// The fraction is dropped, so 3.7 gives 3 octaves. Zero, negative and NaN details give 0, and the
// cap is applied before the cast because converting an out-of-range float to an integer is
// undefined.
inline int32_t octaveCount(float detail) {
    if (!(detail > 0.0f)) return 0;
    if (detail > kMaxOctaves) detail = kMaxOctaves;
    return static_cast<int32_t>(detail);
}

// The point moved by the noise vector, weighted by the turbulence.
inline void disturb(const rt_texture2d *t, const float p[3], float d[3]) {
    if (t->turbulence <= kTurbulenceFloor) {
        d[0] = p[0], d[1] = p[1], d[2] = p[2];
        return;
    }
    float n[3];
    rt_noise_vector(p, n);
    // This is a blend, not an added offset: turbulence 0.25 gives a quarter noise and three
    // quarters point, and at 1 the original position no longer contributes directly.
    for (int c = 0; c < 3; ++c) d[c] = t->turbulence * n[c] + (1.0f - t->turbulence) * p[c];
}

inline float length3(const float d[3]) {
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

inline float sineValue(float a) { return (std::sin(a) + 1.0f) / 2.0f; }

// The lines fill the last s percent of every unit cell on each axis. With s = 10 the threshold is
// 0.9, so a coordinate of 2.95 lies on a line and 2.5 does not. At s = 0 nothing exceeds the
// threshold.
float gridValue(const float q[3], float s) {
    const float t = 1.0f - s / 100.0f;
    return (frac(q[0]) > t || frac(q[1]) > t || frac(q[2]) > t) ? 1.0f : 0.0f;
}

float checkerValue(const float d[3], float s) {
    double n = 0.0;
    // The small offset keeps a coordinate that rounds to just under a cell border in the upper
    // cell. With s = 10, the point (1.5, 0.2, 0) has floors 1, 0 and 0, an odd sum, so the result
    // is 1.
    for (int c = 0; c < 3; ++c) n += std::floor(d[c] * s / 10.0f + 0.0001f);
    // Compared with 0 rather than 1 because fmod keeps the sign: an odd negative sum gives -1.
    return std::fmod(n, 2.0) != 0.0 ? 1.0f : 0.0f;
}

// Patterns 7 and 15: one colour-map lookup per channel, red first; the
// alpha of the third lookup scales the caller's alpha.
void perChannel(const rt_texture2d *t, const float a[3], float colour[3], float *alpha) {
    float sampled[3], sampledAlpha = 1.0f;
    for (int c = 0; c < 3; ++c) {
        rt_colormap_sample(t->colormap, a[c], sampled, &sampledAlpha);
        colour[c] = sampled[c];
    }
    *alpha *= sampledAlpha;
}

// Bias then gain, as the formulas give them, in double precision (the
// stored coefficients' form cancels for a bias or gain near 0 or 1); 0.5
// leaves a value as it is and is skipped.
float remap(const rt_texture2d *t, float value) {
    double v = value;
    const double bias = remapParameter(t->bias);
    const double gain = remapParameter(t->gain);
    if (bias != 0.5) {
        const double a = 1.0 / bias - 2.0;
        v = v / (a * (1.0 - v) + 1.0);
    }
    if (gain != 0.5) {
        const double a = 1.0 / gain - 2.0;
        const double m = a * (1.0 - 2.0 * v);
        v = v <= 0.5 ? v / (m + 1.0) : (m - v) / (m - 1.0);
    }
    return static_cast<float>(v);
}

// Evaluates with the coefficients already derived.
void evaluate(const rt_texture2d *t, float u, float v, float w, float colour[3], float *alpha) {
    const float p[3] = {u, v, w};
    const float s = t->pattern_scale;
    float d[3], q[3];
    float value;
    switch (t->pattern) {
    case kRings:
        value = sineValue(s * (std::sqrt(u * u + v * v) +
                               t->turbulence * rt_noise_sum(p, octaveCount(t->detail))));
        break;
    case kBands:
        value = sineValue(s * ((1.0f - t->turbulence) * v +
                               t->turbulence * rt_noise_sum(p, octaveCount(t->detail))));
        break;
    case kChecker:
        disturb(t, p, d);
        value = checkerValue(d, s);
        break;
    case kColourCells:
        disturb(t, p, d);
        for (int c = 0; c < 3; ++c) {
            q[c] = d[c] * s / 10.0f;
            // The offset is inside the floor but not in the result, so q can be as low as about
            // -0.0001 just before a cell border.
            q[c] = q[c] - std::floor(q[c] + 0.0001f);
        }
        perChannel(t, q, colour, alpha);
        return;
    case kSawtoothShells:
        disturb(t, p, d);
        value = frac(length3(d) * s / 10.0f);
        break;
    case kSineShells:
        disturb(t, p, d);
        value = sineValue(length3(d) * s);
        break;
    case kNoiseVector:
        if (t->turbulence <= kTurbulenceFloor) {
            colour[0] = colour[1] = colour[2] = 0.0f;
        } else {
            rt_noise_vector(p, colour);
            for (int c = 0; c < 3; ++c) colour[c] = colour[c] * (s / 10.0f) * t->turbulence;
        }
        return;
    case kSineColour:
        disturb(t, p, d);
        for (int c = 0; c < 3; ++c) q[c] = sineValue(d[c] * s);
        perChannel(t, q, colour, alpha);
        return;
    case kGrid:
        disturb(t, p, d);
        for (int c = 0; c < 3; ++c) q[c] = d[c] + 0.0001f;
        value = gridValue(q, s);
        break;
    case kBricks:
        disturb(t, p, d);
        for (int c = 0; c < 3; ++c) q[c] = d[c] + 0.0001f;
        // Every second unit layer along the second axis is shifted by half a cell on the other
        // two, which staggers the joints: 1.3 halves to 0.65 and shifts, 0.3 halves to 0.15 and
        // does not.
        if (frac(q[1] / 2.0f) > 0.5f) q[0] += 0.5f, q[2] += 0.5f;
        value = gridValue(q, s);
        break;
    default: value = sineValue(w); break;
    }
    float sampledAlpha = 1.0f;
    rt_colormap_sample(t->colormap, remap(t, value), colour, &sampledAlpha);
    *alpha *= sampledAlpha;
}

// Adding 0.5 rounds to nearest: 0.5 becomes 128. Both range checks come before the cast, so
// out-of-range channels saturate instead of wrapping.
inline unsigned char toByte(double channel) {
    const double b = channel * 255.0 + 0.5;
    if (!(b > 0.0)) return 0;  // also catches NaN
    if (b >= 255.0) return 255;
    return static_cast<unsigned char>(b);
}

}  // namespace

void rt_texture2d_derive(rt_texture2d *texture2d) {
    if (!texture2d) return;
    const double bias = remapParameter(texture2d->bias);
    const double gain = remapParameter(texture2d->gain);
    texture2d->derived[0] = static_cast<float>(2.0 - 1.0 / bias);
    texture2d->derived[1] = static_cast<float>(1.0 / bias - 1.0);
    texture2d->derived[2] = static_cast<float>(4.0 - 2.0 / gain);
    texture2d->derived[3] = static_cast<float>(1.0 / gain - 2.0);
}

// The caller must initialise alpha, because the result is multiplied into it. A null alpha is
// accepted and the factor is dropped.
void rt_texture2d_eval(rt_texture2d *texture2d, float u, float v, float w, float colour[3],
                       float *alpha) {
    if (!texture2d || !colour) return;
    float ignored = 1.0f;
    rt_texture2d_derive(texture2d);
    evaluate(texture2d, u, v, w, colour, alpha ? alpha : &ignored);
}

void rt_texture2d_render(rt_texture2d *texture2d, unsigned char *pixels, int32_t width,
                         int32_t height, int32_t mode) {
    if (!texture2d || !pixels || width < 1 || height < 1) return;
    rt_texture2d_derive(texture2d);
    // Dividing by width - 1 puts the first and last pixels exactly on the edges: width 5 steps by
    // 0.25 from 0 to 1. A single column or row stays at 0, avoiding a division by zero.
    const float du = width > 1 ? 1.0f / static_cast<float>(width - 1) : 0.0f;
    const float dv = height > 1 ? 1.0f / static_cast<float>(height - 1) : 0.0f;
    unsigned char *out = pixels;
    for (int32_t y = 0; y < height; ++y) {
        const float v = static_cast<float>(y) * dv;
        for (int32_t x = 0; x < width; ++x) {
            const float u = static_cast<float>(x) * du;
            float colour[3] = {0.0f, 0.0f, 0.0f};
            float alpha = 1.0f;
            evaluate(texture2d, u, v, 0.0f, colour, &alpha);
            out[0] = toByte(colour[0]);
            out[1] = toByte(colour[1]);
            out[2] = toByte(colour[2]);
            // The fourth byte is written in every mode, so the buffer must hold width * height * 4
            // bytes.
            out[3] = mode == 1 ? toByte(alpha) : 0;
            out += 4;
        }
    }
}
