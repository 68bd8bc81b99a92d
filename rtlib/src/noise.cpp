// Lattice noise: a permutation table built once per loaded library and a
// fixed table of gradient constants, blended with a cubic weight over the
// eight corners of the unit lattice cell around a point.
#include "rtlib/procedural.h"

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

int16_t *noise_permutation = nullptr;

// Fixed constants in [-1, 1]. Overlapping groups of four starting at a key
// g: [g] value term, [g + 1 .. g + 3] slopes; the vector noise also reads
// the groups at g + 4 and g + 8, hence 256 + 11 entries.
// clang-format off
const float noise_gradients[RT_NOISE_GRADIENT_COUNT] = {
    -1.000000f, -0.445609f, -0.252949f, 0.963195f, 0.436728f, -0.108354f,
    0.029343f, 0.710201f, -0.319518f, 0.980357f, 0.547097f, 0.316289f,
    -0.538193f, -0.813380f, -0.908840f, 0.604397f, -0.539733f, -0.649233f,
    -0.764575f, 0.967286f, -0.686677f, 0.509398f, 0.934430f, 0.664849f,
    0.494192f, -0.363055f, 0.733516f, 0.486612f, 0.700011f, -0.789331f,
    0.261076f, 0.131530f, -0.992105f, -0.977266f, 0.006916f, 0.135126f,
    0.464934f, 0.116319f, 0.022695f, -0.149415f, 0.748750f, -0.543942f,
    0.914846f, -0.598973f, 0.352236f, 0.134348f, -0.912580f, -0.934566f,
    -0.970840f, 0.798324f, 0.380486f, 0.025700f, 0.850790f, -0.625482f,
    -0.050320f, 0.820713f, 0.973827f, 0.197719f, 0.451315f, -0.790847f,
    -0.820461f, 0.847140f, 0.783711f, 0.466510f, -0.953767f, -0.996745f,
    -0.077129f, 0.562246f, -0.869021f, 0.193790f, -0.223971f, -0.620209f,
    -0.971895f, -0.820095f, -0.627610f, 0.539403f, 0.909726f, -0.983368f,
    0.610323f, 0.723741f, -0.725788f, 0.292023f, 0.009197f, 0.624668f,
    -0.532760f, -0.215189f, -0.330140f, -0.503128f, -0.322189f, -0.451449f,
    0.562572f, 0.800028f, 0.365225f, -0.082889f, -0.511721f, 0.646788f,
    -0.449767f, 0.238111f, 0.378956f, 0.787567f, -0.140635f, 0.632496f,
    -0.186727f, -0.513343f, -0.747094f, 0.562704f, -0.832207f, -0.367029f,
    -0.140013f, 0.837221f, -0.883100f, 0.965246f, 0.336231f, -0.694529f,
    0.091083f, 0.648723f, -0.625237f, -0.337457f, -0.567762f, 0.818798f,
    -0.720511f, 0.767029f, 0.492346f, 0.401178f, 0.132154f, 0.124070f,
    -0.703695f, 0.552719f, -0.464491f, -0.595547f, -0.682383f, 0.434340f,
    0.447757f, 0.663108f, 0.430544f, -0.902793f, -0.629962f, -0.025138f,
    0.659233f, -0.622854f, 0.183306f, -0.845458f, -0.994287f, 0.156138f,
    -0.056648f, 0.931459f, -0.406615f, -0.769511f, 0.673284f, -0.686556f,
    -0.169928f, 0.516136f, 0.217630f, -0.981095f, 0.525090f, -0.388850f,
    0.160552f, -0.869581f, 0.457466f, -0.936860f, -0.284487f, 0.990176f,
    0.511888f, 0.466659f, -0.026839f, 0.664722f, -0.739820f, -0.018363f,
    0.994748f, 0.916525f, -0.039104f, 0.990896f, 0.151016f, -0.873199f,
    -0.374373f, -0.378569f, 0.947622f, -0.078931f, -0.135737f, 0.640915f,
    0.600846f, -0.671837f, 0.632132f, 0.887466f, -0.181346f, 0.732486f,
    -0.039717f, 0.764522f, -0.152760f, 0.477442f, 0.444212f, 0.642020f,
    0.475301f, 0.454664f, 0.445819f, -0.028275f, 0.731028f, 0.157288f,
    0.133801f, 0.943374f, 0.474754f, -0.464257f, 0.432219f, -0.317254f,
    0.505522f, 0.300657f, 0.096544f, -0.133317f, -0.925795f, -0.331577f,
    -0.260013f, 0.221058f, 0.583619f, -0.501074f, 0.089767f, -0.165555f,
    -0.947988f, -0.278156f, -0.565960f, 0.975277f, 0.066640f, 0.169309f,
    0.054778f, -0.048290f, 0.541755f, -0.432488f, -0.549150f, 0.600468f,
    0.212364f, 0.550306f, 0.157873f, 0.072981f, -0.150474f, 0.467497f,
    0.647348f, 0.522252f, 0.591919f, -0.257107f, 0.558001f, 0.129197f,
    -0.368931f, 0.615782f, -0.497335f, 0.064912f, 0.700128f, 0.664009f,
    0.211002f, -0.067666f, 0.406701f, -0.027158f, -0.793750f, -0.312272f,
    0.493843f, -0.820796f, 0.805161f, -0.464545f, -0.514646f, 0.604114f,
    -0.755853f, 0.346742f, -0.982803f, 0.587711f, 0.867884f, -0.843930f,
    0.209308f, 0.254353f, -0.060075f,
};
// clang-format on

namespace {

constexpr uint32_t kLatticeMask = RT_NOISE_PERMUTATION_SIZE - 1;

// Deterministic generator of the shuffle: the classic portable linear
// congruential recurrence, returning 15-bit non-negative draws. Seeded with 0
// at each build, so the table never depends on the platform's rand().
struct ShuffleGenerator {
    uint32_t state = 0;
    uint32_t next() {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7fffu;
    }
};

// The cell around a point: the fractions and, per corner in summation
// order (0,0,0), (1,0,0), (0,1,0), (1,1,0), then the same four with z + 1,
// the weight and the gradient group.
struct LatticeCell {
    float fx, fy, fz;
    alignas(16) float weight[8];
    const float *group[8];
};

// Corner weight (a ? sx : 1 - sx) * (b ? sy : 1 - sy) * (c ? sz : 1 - sz),
// multiplied left to right; cubic weight s(t) = t * t * (3 - 2t).
//
// Coordinates are shifted by 10000 and split into cell and fraction; the
// truncating cast is corrected for negative values. Values beyond +-2e9
// (whole numbers in single precision) are held there so the cast stays
// defined, and a NaN lands on the lower bound.
//
// Both versions below take the same single-precision steps in the same
// order, so they give the same bits.
#if defined(__SSE2__)

inline void latticeSetUp(const float point[3], LatticeCell &cell) {
    __m128 x = _mm_add_ps(_mm_set_ps(0.0f, point[2], point[1], point[0]), _mm_set1_ps(10000.0f));
    x = _mm_max_ps(x, _mm_set1_ps(-2.0e9f));  // a NaN takes the second operand
    x = _mm_min_ps(x, _mm_set1_ps(2.0e9f));
    __m128i i = _mm_cvttps_epi32(x);
    i = _mm_add_epi32(i, _mm_castps_si128(_mm_cmplt_ps(x, _mm_cvtepi32_ps(i))));
    const __m128 f = _mm_sub_ps(x, _mm_cvtepi32_ps(i));
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 s = _mm_mul_ps(_mm_mul_ps(f, f),
                                _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(_mm_set1_ps(2.0f), f)));
    const __m128 lowXY = _mm_unpacklo_ps(_mm_sub_ps(one, s), s);  // 1-sx, sx, 1-sy, sy
    const __m128 lowZ = _mm_unpackhi_ps(_mm_sub_ps(one, s), s);   // 1-sz, sz, ...
    const __m128 wx = _mm_shuffle_ps(lowXY, lowXY, _MM_SHUFFLE(1, 0, 1, 0));
    const __m128 wy = _mm_shuffle_ps(lowXY, lowXY, _MM_SHUFFLE(3, 3, 2, 2));
    const __m128 wxy = _mm_mul_ps(wx, wy);
    _mm_store_ps(cell.weight, _mm_mul_ps(wxy, _mm_shuffle_ps(lowZ, lowZ, _MM_SHUFFLE(0, 0, 0, 0))));
    _mm_store_ps(cell.weight + 4,
                 _mm_mul_ps(wxy, _mm_shuffle_ps(lowZ, lowZ, _MM_SHUFFLE(1, 1, 1, 1))));
    alignas(16) float fraction[4];
    alignas(16) int32_t index[4];
    _mm_store_ps(fraction, f);
    _mm_store_si128(reinterpret_cast<__m128i *>(index), i);
    cell.fx = fraction[0];
    cell.fy = fraction[1];
    cell.fz = fraction[2];
    const int32_t *ijk = index;

#else

inline void latticeSplit(float x, int32_t &cell, float &fraction) {
    x = x > -2.0e9f ? x : -2.0e9f;
    x = x < 2.0e9f ? x : 2.0e9f;
    int32_t i = static_cast<int32_t>(x);
    if (x < static_cast<float>(i)) --i;
    cell = i;
    fraction = x - static_cast<float>(i);
}

inline float cubicWeight(float t) { return t * t * (3.0f - 2.0f * t); }

inline void latticeSetUp(const float point[3], LatticeCell &cell) {
    int32_t ijk[3];
    latticeSplit(point[0] + 10000.0f, ijk[0], cell.fx);
    latticeSplit(point[1] + 10000.0f, ijk[1], cell.fy);
    latticeSplit(point[2] + 10000.0f, ijk[2], cell.fz);
    const float sx = cubicWeight(cell.fx), sy = cubicWeight(cell.fy), sz = cubicWeight(cell.fz);
    const float wx0 = 1.0f - sx, wy0 = 1.0f - sy, wz0 = 1.0f - sz;
    const float wxy[4] = {wx0 * wy0, sx * wy0, wx0 * sy, sx * sy};
    for (int c = 0; c < 4; ++c) {
        cell.weight[c] = wxy[c] * wz0;
        cell.weight[c + 4] = wxy[c] * sz;
    }

#endif

    // Shared tail of both versions: the keys of the eight corners.
    const int16_t *p = noise_permutation;
    const uint32_t ui = static_cast<uint32_t>(ijk[0]), uj = static_cast<uint32_t>(ijk[1]),
                   uk = static_cast<uint32_t>(ijk[2]);
    const uint32_t px0 = static_cast<uint16_t>(p[ui & kLatticeMask]);
    const uint32_t px1 = static_cast<uint16_t>(p[(ui + 1) & kLatticeMask]);
    const uint32_t y0 = uj & kLatticeMask, y1 = (uj + 1) & kLatticeMask;
    const uint32_t z0 = uk & kLatticeMask, z1 = (uk + 1) & kLatticeMask;
    const uint32_t pxy[4] = {static_cast<uint16_t>(p[px0 ^ y0]), static_cast<uint16_t>(p[px1 ^ y0]),
                             static_cast<uint16_t>(p[px0 ^ y1]),
                             static_cast<uint16_t>(p[px1 ^ y1])};
    for (int c = 0; c < 4; ++c) {
        cell.group[c] = noise_gradients + (p[pxy[c] ^ z0] & 255);
        cell.group[c + 4] = noise_gradients + (p[pxy[c] ^ z1] & 255);
    }
}

// Sum of the eight corner contributions w * (0.5 G0 + G1 dx + G2 dy + G3 dz)
// for the groups starting `offset` floats after each corner's key, added in
// corner order; four corners at a time where the vector unit allows.
inline float latticeSum(const LatticeCell &cell, int offset) {
    alignas(16) float term[8];
#if defined(__SSE2__)
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 dx = _mm_set_ps(cell.fx - 1.0f, cell.fx, cell.fx - 1.0f, cell.fx);
    const __m128 dy = _mm_set_ps(cell.fy - 1.0f, cell.fy - 1.0f, cell.fy, cell.fy);
    for (int h = 0; h < 2; ++h) {
        __m128 g0 = _mm_loadu_ps(cell.group[4 * h] + offset);
        __m128 g1 = _mm_loadu_ps(cell.group[4 * h + 1] + offset);
        __m128 g2 = _mm_loadu_ps(cell.group[4 * h + 2] + offset);
        __m128 g3 = _mm_loadu_ps(cell.group[4 * h + 3] + offset);
        _MM_TRANSPOSE4_PS(g0, g1, g2, g3);  // g0: the four value terms, g1: x slopes, ...
        const __m128 dz = _mm_set1_ps(h ? cell.fz - 1.0f : cell.fz);
        __m128 t = _mm_add_ps(_mm_mul_ps(half, g0), _mm_mul_ps(g1, dx));
        t = _mm_add_ps(t, _mm_mul_ps(g2, dy));
        t = _mm_add_ps(t, _mm_mul_ps(g3, dz));
        _mm_store_ps(term + 4 * h, _mm_mul_ps(_mm_load_ps(cell.weight + 4 * h), t));
    }
#else
    const float dx[2] = {cell.fx, cell.fx - 1.0f};
    const float dy[2] = {cell.fy, cell.fy - 1.0f};
    const float dz[2] = {cell.fz, cell.fz - 1.0f};
    for (int c = 0; c < 8; ++c) {
        const float *g = cell.group[c] + offset;
        term[c] = cell.weight[c] *
                  (0.5f * g[0] + g[1] * dx[c & 1] + g[2] * dy[(c >> 1) & 1] + g[3] * dz[c >> 2]);
    }
#endif
    float n = term[0];
    for (int c = 1; c < 8; ++c) n += term[c];
    return n;
}

// The scalar noise, shared by rt_noise and the octave sum.
inline float scalarNoise(const float point[3]) {
    LatticeCell cell;
    latticeSetUp(point, cell);
    const float n = latticeSum(cell, 0);
    if (n < -0.5f) return -1.0f;
    if (n > 0.5f) return 1.0f;
    return 2.0f * n;
}

}  // namespace

void rt_noise_init(void) {
    if (noise_permutation) return;
    auto *table = static_cast<int16_t *>(rt_allocate(RT_NOISE_PERMUTATION_SIZE, sizeof(int16_t)));
    if (!table) return;
    for (int i = 0; i < RT_NOISE_PERMUTATION_SIZE; ++i) table[i] = static_cast<int16_t>(i);
    ShuffleGenerator draws;
    for (int i = RT_NOISE_PERMUTATION_SIZE - 1; i >= 0; --i) {
        const uint32_t j = draws.next() % RT_NOISE_PERMUTATION_SIZE;
        const int16_t t = table[i];
        table[i] = table[j];
        table[j] = t;
    }
    noise_permutation = table;
}

float rt_noise(const float point[3]) {
    if (!noise_permutation) {
        rt_noise_init();
        if (!noise_permutation) return 0.0f;
    }
    return scalarNoise(point);
}

void rt_noise_vector(const float point[3], float out[3]) {
    if (!noise_permutation) {
        rt_noise_init();
        if (!noise_permutation) {
            out[0] = out[1] = out[2] = 0.0f;
            return;
        }
    }
    LatticeCell cell;
    latticeSetUp(point, cell);
    out[0] = latticeSum(cell, 0);
    out[1] = latticeSum(cell, 4);
    out[2] = latticeSum(cell, 8);
}

float rt_noise_sum(const float point[3], int32_t octaves) {
    if (octaves <= 0) return 0.0f;
    if (!noise_permutation) {
        rt_noise_init();
        if (!noise_permutation) return 0.0f;
    }
    float f = 1.0f, sum = 0.0f;
    for (int32_t o = 0; o < octaves; ++o) {
        const float p[3] = {point[0] * f, point[1] * f, point[2] * f};
        sum += scalarNoise(p) / f;
        f *= 2.0f;
    }
    return sum;
}
