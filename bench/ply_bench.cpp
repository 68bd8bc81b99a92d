// ply_bench.cpp -- a general mesh importer reading the same grid as binary
// PLY with no post-processing; built only when that library is present.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#ifdef BENCH_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

namespace bench {

#ifdef BENCH_HAVE_ASSIMP
namespace {

// Loads the grid's PLY file through Assimp, repeatedly under the benchmark timer or once through
// readPlyOnce. Both accept a load only if it gives one mesh with the expected number of faces.
// Without Assimp the registration does nothing and readPlyOnce returns false.
void importPly(benchmark::State &state, int64_t triangles)
{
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

} // namespace
#endif

// The importer owns the scene and frees it on return, so only the verdict leaves this function.
// False means either a failed load or a build without Assimp.
bool readPlyOnce(const std::string &path, int64_t triangles)
{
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

void registerPlyBenchmarks()
{
#ifdef BENCH_HAVE_ASSIMP
    benchmark::RegisterBenchmark("assimp_ply/1M", importPly, kMainMesh)
        ->Unit(benchmark::kMillisecond);
#endif
}

} // namespace bench
