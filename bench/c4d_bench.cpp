// c4d_bench.cpp -- Cinema 4D export of the grid through the filter's entry
// and a bulk fwrite of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench_support.h"

namespace bench {

namespace {

std::string exportPath(int64_t triangles) {
    return scratchPath("export-" + sizeLabel(triangles) + ".c4d");
}

void exportC4d(benchmark::State &state, int64_t triangles) {
    const std::string path = exportPath(triangles);
    standin::reset();
    standin::appendTopLevel(newGridShape(gridFor(triangles)));
    // Removes what an earlier call or the other benchmark left at this path, since the check after
    // the loop takes the file's presence as proof that the export worked.
    std::remove(path.c_str());
    for (auto _ : state) saveScene(c4dFilter(), path);
    // The file size is read after the loop, so the scene can be released first.
    standin::reset();
    std::FILE *written = std::fopen(path.c_str(), "rb");
    if (!written) {
        state.SkipWithError("the export wrote no file");
        return;
    }
    std::fclose(written);
    state.counters["units"] = double(triangles);
    state.SetBytesProcessed(int64_t(fileSize(path)) * state.iterations());
}

void fwriteC4dBytes(benchmark::State &state, int64_t triangles) {
    const std::string source = exportPath(triangles);
    standin::reset();
    standin::appendTopLevel(newGridShape(gridFor(triangles)));
    // Exports the file itself, outside the timed loop, so this benchmark does not depend on the
    // export benchmark having run before it.
    saveScene(c4dFilter(), source);
    standin::reset();
    // The bytes are in memory before the loop starts, so the loop times the writing and no
    // reading.
    const std::vector<uint8_t> bytes = readWholeFile(source);
    const std::string path = scratchPath("fwrite-" + sizeLabel(triangles) + ".c4d.bin");
    for (auto _ : state) {
        if (!writeAtOnce(path, bytes)) {
            state.SkipWithError("cannot write the scratch file");
            break;
        }
    }
    state.counters["units"] = double(triangles);
    state.SetBytesProcessed(int64_t(bytes.size()) * state.iterations());
}

}  // namespace

void registerC4dBenchmarks() {
    benchmark::RegisterBenchmark("c4d_export/1M", exportC4d, kMainMesh)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("fwrite_c4d_bytes/1M", fwriteC4dBytes, kMainMesh)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace bench
