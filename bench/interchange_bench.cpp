// interchange_bench.cpp -- a textured 1M-triangle VOR file to .glb through
// the convert command, beside the general library's own PLY to .glb of the
// same mesh; and the baking of the texture alone (its share).  Built only
// when filterhost has the library's formats.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench_support.h"

#ifdef BENCH_HAVE_INTERCHANGE
#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include "commands.h"
#include "filtershell/material_library.h"
#include "rtlib/rtlib.h"
#include "texture_baking.h"
#endif

namespace bench {

#ifdef BENCH_HAVE_INTERCHANGE
namespace {

constexpr const char *kMaterial = "Bench marble";

// Puts the procedural texture the file carries into a material of the
// current library; its 2D texture.
rt_texture2d *addMarble() {
    rt_scene *library = filtershell::currentMaterialLibrary();
    rt_material *material = library ? rt_material_add(library, kMaterial) : nullptr;
    rt_texture *texture = material ? rt_material_add_texture(material, 1) : nullptr;
    rt_mapping *mapping = texture ? rt_texture_make_mapping(texture) : nullptr;
    rt_texture2d *pattern = mapping ? rt_mapping_make_texture2d(mapping) : nullptr;
    if (!pattern) throw std::runtime_error("cannot make the benchmark's material");
    rt_texture_interface(texture, RT_TEXTURE_TARGET, 1, RT_END);
    rt_mapping_interface(mapping, RT_MAPPING_PROJECTION, 1, RT_END);
    rt_texture2d_interface(pattern, RT_TEXTURE2D_PATTERN, 1, RT_TEXTURE2D_PATTERN_SCALE, 10.0,
                           RT_TEXTURE2D_TURBULENCE, 0.3, RT_TEXTURE2D_DETAIL, 4.0, RT_END);
    return pattern;
}

// The 1M-triangle grid, smoothed, with the material, as the VOR filter
// writes it.
const std::string &texturedVorFile() {
    static const std::string path = [] {
        const std::string file = scratchPath("grid-1M-textured.v3d");
        standin::setQuiet(true);
        standin::reset();
        addMarble();
        HostShape *shape = newGridShape(gridFor(kMainMesh));
        // Smoothed, with its smoothing value carried in the file, as a
        // terrain is kept: it leaves with one normal a vertex, as many
        // vertices as the baseline's (a faceted shape leaves three a
        // triangle).
        shape->status |= HOST_STATUS_SMOOTHED;
        shape->smoothing.flags = HOST_SMOOTHING_HAS_VALUE;
        shape->smoothing.value = 1;
        standin::setMaterialStamp(shape, kMaterial);
        standin::appendTopLevel(shape);
        saveScene(vorFilter(), file);
        standin::reset();
        return file;
    }();
    return path;
}

void convertToGlb(benchmark::State &state) {
    const std::string &input = texturedVorFile();
    const std::string output = scratchPath("converted.glb");
    const std::string plugins = std::filesystem::path(BENCH_VORPLUG_MODULE).parent_path().string();
    const char *argv[] = {"filterhost", "--quiet",     "--plugins",   plugins.c_str(),
                          "convert",    input.c_str(), output.c_str()};
    for (auto _ : state) {
        standin::reset();
        const int status = filterhost::runFilterhost(int(std::size(argv)), argv);
        standin::reset();
        if (status != 0) {
            state.SkipWithError("the conversion failed");
            break;
        }
    }
    state.counters["units"] = double(kMainMesh);
}

void bakeTexture(benchmark::State &state) {
    standin::reset();
    rt_texture2d *pattern = addMarble();
    for (auto _ : state) benchmark::DoNotOptimize(filterhost::bakedPng(pattern, 512));
    standin::reset();
}

void assimpPlyToGlb(benchmark::State &state) {
    const std::string &input = filesFor(kMainMesh).ply;
    const std::string output = scratchPath("assimp.glb");
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene *scene = importer.ReadFile(input, 0);
        Assimp::Exporter exporter;
        if (!scene || exporter.Export(scene, "glb2", output) != aiReturn_SUCCESS) {
            state.SkipWithError("the library's own conversion failed");
            break;
        }
    }
    state.counters["units"] = double(kMainMesh);
}

}  // namespace
#endif

void registerInterchangeBenchmarks() {
#ifdef BENCH_HAVE_INTERCHANGE
    benchmark::RegisterBenchmark("interchange_vor_to_glb/1M", convertToGlb)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("interchange_bake/512", bakeTexture)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("assimp_ply_to_glb/1M", assimpPlyToGlb)
        ->Unit(benchmark::kMillisecond);
#endif
}

}  // namespace bench
