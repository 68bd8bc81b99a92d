// record_bench.cpp -- saving a material with its textures into a memory
// block and loading it back, beside a memcpy of a block of the same size.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstring>

#include "bench_support.h"
#include "rtlib/records.h"
#include "rtlib/rtlib.h"

namespace bench {

namespace {

constexpr int kTexturesOfEachKind = 2;  // four kinds: eight textures

// Solid (3D) texture with a three-entry colour map, mapping with a 2D
// texture, mapping without one, and a texture without a source.
void addTexturesOfEveryKind(rt_material *material) {
    // Each round adds one texture of each of the four kinds, so two rounds make eight.
    for (int round = 0; round < kTexturesOfEachKind; ++round) {
        rt_texture *solid = rt_material_add_texture(material, INT_MAX);
        rt_texture3d *t3 = rt_texture_make_texture3d(solid);
        t3->pattern = 9;
        t3->detail = 6;
        // Room for the three entries is reserved before the count is set and the arrays are
        // written.
        rt_colormap_reserve(t3->colormap, 3);
        t3->colormap->count = 3;
        // The positions come out as 0, 0.5 and 1, and entry e sets only its own channel e, so the
        // three colours differ.
        for (int e = 0; e < 3; ++e) {
            t3->colormap->position[e] = float(e) / 2.0f;
            t3->colormap->alpha[e] = 1.0f;
            t3->colormap->interpolation[e] = RT_INTERP_LINEAR;
            t3->colormap->color[e][e] = 1.0f;
        }

        rt_texture *patterned = rt_material_add_texture(material, INT_MAX);
        rt_mapping *mapping = rt_texture_make_mapping(patterned);
        std::strcpy(mapping->image_name, "wood");
        rt_mapping_make_texture2d(mapping)->pattern = 17;

        rt_texture *image = rt_material_add_texture(material, INT_MAX);
        std::strcpy(rt_texture_make_mapping(image)->image_name, "bricks");

        // Only the target is set; no 3D texture or mapping is made for this one.
        rt_material_add_texture(material, INT_MAX)->target = 12;
    }
}

// Members are initialised in the order declared, so the scene must stay first: both materials are
// made in it. The destructor frees them before the scene.
struct MaterialFixture {
    rt_scene *scene = rt_scene_new();
    rt_material *source = rt_material_new(scene);
    rt_material *target = rt_material_new(scene);
    MaterialFixture() { addTexturesOfEveryKind(source); }
    ~MaterialFixture() {
        rt_material_free(&source);
        rt_material_free(&target);
        rt_scene_free(&scene);
    }
    // Finds the size by doing a real save; the block it returns belongs to the caller and is
    // released here.
    uint32_t blockSize() {
        void *block = nullptr;
        uint32_t size = 0;
        rt_material_save(source, &block, &size);
        rt_release(block);
        return size;
    }
};

// The same target is used throughout, so from the second iteration on the load meets a material
// that already holds the previous one.
void saveAndLoad(benchmark::State &state) {
    MaterialFixture fixture;
    for (auto _ : state) {
        void *block = nullptr;
        uint32_t size = 0;
        // The load runs only when the save returned 0. A failure of either releases the block
        // before leaving the loop.
        if (rt_material_save(fixture.source, &block, &size) != 0 ||
            rt_material_load(fixture.target, block, size) != 0) {
            rt_release(block);
            state.SkipWithError("the material record did not round-trip");
            break;
        }
        rt_release(block);
    }
    state.counters["units"] = 1;
    // This extra save comes after the loop, so it is not timed.
    state.counters["block_bytes"] = double(fixture.blockSize());
    // kIsRate divides the iteration count by the elapsed time, giving round trips per second.
    state.counters["ops"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void copyBlock(benchmark::State &state) {
    MaterialFixture fixture;
    const uint32_t size = fixture.blockSize();
    // Only the size matters for the baseline, so the block holds a constant fill instead of a
    // saved record.
    std::vector<uint8_t> from(size, 0x5a), to(size);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), size);
        benchmark::DoNotOptimize(to.data());
        // Makes the compiler treat the copied bytes as read, so the memcpy cannot be removed.
        benchmark::ClobberMemory();
    }
    state.counters["units"] = 1;
    state.counters["block_bytes"] = double(size);
}

}  // namespace

// The 8 in both names is four kinds times kTexturesOfEachKind and does not follow that constant by
// itself.
void registerRecordBenchmarks() {
    benchmark::RegisterBenchmark("material_save_load/8", saveAndLoad);
    benchmark::RegisterBenchmark("memcpy_material_block/8", copyBlock);
}

}  // namespace bench
