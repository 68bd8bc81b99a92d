// ply_bench.cpp -- a general mesh importer reading the same grid as binary
// PLY with no post-processing; built only when that library is present.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench_support.h"

#ifdef BENCH_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include "interchange.h"
#include "sandbox.h"
#include "session.h"
#endif

namespace bench {

#ifdef BENCH_HAVE_ASSIMP
namespace {

void importPly(benchmark::State &state, int64_t triangles) {
    const std::string &path = filesFor(triangles).ply;
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene *scene = importer.ReadFile(path, 0);
        if (!scene || scene->mNumMeshes != 1 ||
            int64_t(scene->mMeshes[0]->mNumFaces) != triangles) {
            state.SkipWithError("the PLY file did not load");
            break;
        }
        benchmark::DoNotOptimize(scene);
    }
    state.counters["units"] = double(triangles);
}

// filterhost's conversion of the PLY copy to a VOR file: Assimp's reading
// in a child process (`apart`) or in this one, the scene built in the host,
// the VOR "save", and the scene's release.
// One conversion; throws CommandFailure when the reading failed.
void convertPly(const std::string &path, const std::string &output) {
    filterhost::readInterchangeFile(path, ".ply", true);
    if (standin::topLevel().empty())
        throw filterhost::CommandFailure{1, path + ": no shape was read"};
    saveScene(vorFilter(), output);
    standin::reset();
}

void plyToVor(benchmark::State &state, int64_t triangles, bool apart) {
    const std::string &path = filesFor(triangles).ply;
    const std::string output = scratchPath("ply-to-vor.v3d");
    filterhost::sandbox::limits().apart = apart;
    standin::reset();
    for (auto _ : state) {
        try {
            convertPly(path, output);
        } catch (const filterhost::CommandFailure &failure) {
            state.SkipWithError(failure.message.c_str());
            break;
        }
    }
    standin::reset();
    filterhost::sandbox::limits().apart = true;
    state.counters["units"] = double(triangles);
}

}  // namespace
#endif

bool readPlyOnce(const std::string &path, int64_t triangles) {
#ifdef BENCH_HAVE_ASSIMP
    Assimp::Importer importer;
    const aiScene *scene = importer.ReadFile(path, 0);
    return scene && scene->mNumMeshes == 1 && int64_t(scene->mMeshes[0]->mNumFaces) == triangles;
#else
    (void)path;
    (void)triangles;
    return false;
#endif
}

bool convertPlyOnce(const std::string &path, const std::string &output, bool apart) {
#ifdef BENCH_HAVE_ASSIMP
    filterhost::sandbox::limits().apart = apart;
    try {
        convertPly(path, output);
        return true;
    } catch (const filterhost::CommandFailure &failure) {
        std::fprintf(stderr, "filterhost_bench: %s\n", failure.message.c_str());
        standin::reset();
        return false;
    }
#else
    (void)path;
    (void)output;
    (void)apart;
    return false;
#endif
}

void registerPlyBenchmarks() {
#ifdef BENCH_HAVE_ASSIMP
    benchmark::RegisterBenchmark("assimp_ply/1M", importPly, kMainMesh)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ply_to_v3d_apart/1M", plyToVor, kMainMesh, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ply_to_v3d_in_process/1M", plyToVor, kMainMesh, false)
        ->Unit(benchmark::kMillisecond);
#endif
}

}  // namespace bench
