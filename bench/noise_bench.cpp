// noise_bench.cpp -- the library's lattice noise beside other Perlin noise
// implementations over the same points, and the procedural render.
#include <benchmark/benchmark.h>

#include <stb_perlin.h>

#include "bench_support.h"
#include "rtlib/procedural.h"
#include "rtlib/rtlib.h"

#ifdef BENCH_HAVE_LIBNOISE
#include <libnoise/noise.h>
#endif

namespace bench {

namespace {

// 20M points: a 400 x 250 x 200 lattice with steps that fall between the
// noise lattice's own points.
constexpr int kAlongX = 400, kAlongY = 250, kAlongZ = 200;
// Widened before multiplying, so the product of 20,000,000 is formed in 64 bits.
constexpr int64_t kPoints = int64_t(kAlongX) * kAlongY * kAlongZ;
constexpr float kStep = 0.0371f;

// Taking the callable as a template parameter lets the compiler inline it into the loop, so the
// implementations are compared without an indirect call per point.
template <typename Noise>
void overPoints(benchmark::State &state, Noise noise) {
    // Runs for each implementation, and ahead of the timed loop, so the set-up is in none of the
    // figures.
    rt_noise_init();
    for (auto _ : state) {
        float sum = 0.0f;
        float point[3];
        for (int k = 0; k < kAlongZ; ++k) {
            // Coordinates are computed from the index rather than added up, so rounding errors do
            // not accumulate and each run visits identical points.
            point[2] = 0.13f + float(k) * kStep;
            for (int j = 0; j < kAlongY; ++j) {
                point[1] = 0.29f + float(j) * kStep;
                for (int i = 0; i < kAlongX; ++i) {
                    point[0] = 0.71f + float(i) * kStep;
                    sum += noise(point);
                }
            }
        }
        // Without a use of the sum the compiler could drop the noise calls altogether.
        benchmark::DoNotOptimize(sum);
    }
    // The points of one iteration, not of the whole run.
    state.counters["units"] = double(kPoints);
}

void rtNoise(benchmark::State &state) {
    overPoints(state, [](const float *p) { return rt_noise(p); });
}

void rtNoiseVector(benchmark::State &state) {
    overPoints(state, [](const float *p) {
        float out[3];
        rt_noise_vector(p, out);
        // Adding the three components uses all of the result, so no part of the work can be left
        // out.
        return out[0] + out[1] + out[2];
    });
}

void rtNoiseSum4(benchmark::State &state) {
    overPoints(state, [](const float *p) { return rt_noise_sum(p, 4); });
}

void stbPerlin(benchmark::State &state) {
    // The trailing zeros ask for no particular wrap period.
    overPoints(state, [](const float *p) { return stb_perlin_noise3(p[0], p[1], p[2], 0, 0, 0); });
}

#ifdef BENCH_HAVE_LIBNOISE
void libnoisePerlin(benchmark::State &state) {
    noise::module::Perlin perlin;
    // One octave makes libnoise evaluate a single layer of noise per point, as the plain noise
    // calls do; its default would sum several.
    perlin.SetOctaveCount(1);
    overPoints(state,
               [&perlin](const float *p) { return float(perlin.GetValue(p[0], p[1], p[2])); });
}
#endif

// RT_TEXTURE2D_RENDER of the 2D texture interface renders the pattern into a new
// RGBA image; RT_TEXTURE2D_RELEASE releases it.
void renderPattern(benchmark::State &state) {
    constexpr int kSide = 512;
    rt_scene *scene = rt_scene_new();
    rt_texture2d *texture = rt_texture2d_new(scene);
    texture->pattern = 1;
    texture->detail = 4;
    for (auto _ : state) {
        // Each iteration gets a new image and gives it back, so both calls are timed and memory
        // does not grow with the iteration count.
        unsigned char *pixels = nullptr;
        rt_texture2d_interface(texture, RT_TEXTURE2D_RENDER, kSide, kSide, 1, &pixels, RT_END);
        benchmark::DoNotOptimize(pixels);
        rt_texture2d_interface(texture, RT_TEXTURE2D_RELEASE, &pixels, RT_END);
    }
    // The texture was made in the scene, so it goes first.
    rt_texture2d_free(&texture);
    rt_scene_free(&scene);
    state.counters["units"] = double(kSide) * kSide;
}

}  // namespace

// The suffixes are plain text: 20M stands for kPoints and 512 for kSide, and a change to either
// constant has to be repeated here.
void registerNoiseBenchmarks() {
    const auto unit = benchmark::kMillisecond;
    benchmark::RegisterBenchmark("rt_noise/20M", rtNoise)->Unit(unit);
    benchmark::RegisterBenchmark("stb_perlin_noise3/20M", stbPerlin)->Unit(unit);
#ifdef BENCH_HAVE_LIBNOISE
    benchmark::RegisterBenchmark("libnoise_perlin/20M", libnoisePerlin)->Unit(unit);
#endif
    benchmark::RegisterBenchmark("rt_noise_vector/20M", rtNoiseVector)->Unit(unit);
    benchmark::RegisterBenchmark("rt_noise_sum4/20M", rtNoiseSum4)->Unit(unit);
    benchmark::RegisterBenchmark("texture2d_render/512", renderPattern)->Unit(unit);
}

}  // namespace bench
