// vor_bench.cpp -- VOR export and import through the filter's entry, the
// import's parse and host building on their own, and their baselines: a
// bulk fwrite of the same bytes and a gzread of the same file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <zlib.h>

#include "bench_support.h"
#include "host/rizodova.h"
#include "host/zureru.h"
#include "format/read_cursor.h"

using namespace vorplug;  // the read cursor

namespace bench {

namespace {

constexpr int kLoadStep = 16000;  // the step of the filter's own loading loop

void setUnits(benchmark::State &state, int64_t units, uint64_t bytes) {
    state.counters["units"] = double(units);
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
}

void exportVor(benchmark::State &state, int64_t triangles) {
    const std::string path = scratchPath("export-" + sizeLabel(triangles) + ".v3d");
    standin::reset();
    standin::appendTopLevel(newGridShape(gridFor(triangles)));
    std::remove(path.c_str());
    for (auto _ : state) saveScene(vorFilter(), path);
    standin::reset();
    if (std::FILE *written = std::fopen(path.c_str(), "rb")) {
        std::fclose(written);
        setUnits(state, triangles, fileSize(path));
    } else {
        state.SkipWithError("the export wrote no file");
    }
}

void fwriteSameBytes(benchmark::State &state, int64_t triangles) {
    const std::vector<uint8_t> bytes = readWholeFile(filesFor(triangles).vorPlain);
    const std::string path = scratchPath("fwrite-" + sizeLabel(triangles) + ".bin");
    for (auto _ : state) {
        if (!writeAtOnce(path, bytes)) {
            state.SkipWithError("cannot write the scratch file");
            break;
        }
    }
    setUnits(state, triangles, bytes.size());
}

// The host's share of an export: the mesh in file space as Generate_New
// gives it to the filters (a copy, every vertex through the transform).
void generateHostMesh(benchmark::State &state, int64_t triangles) {
    standin::reset();
    HostShape *shape = newGridShape(gridFor(triangles));
    standin::setActiveRegistration(vorFilter().registration);
    for (auto _ : state) {
        GeneratedMesh *mesh = Generate_New(shape, 0x80, _TRUN_ctxtTransformIO);
        benchmark::DoNotOptimize(mesh);
        Generate_Close(mesh);
    }
    standin::setActiveRegistration(std::nullopt);
    standin::freeShape(shape);
    setUnits(state, triangles, 0);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Imports the file through "open" and releases the scene it built; both
// are timed.  Each run is preceded by the baseline, a gzread of the same
// file (timedGzread), so that the two meet the same state of the caches
// and the allocator; its mean is the counter "baseline_seconds".
// `threads` > 0 holds the host's building to that many threads.
void importVor(benchmark::State &state, int64_t triangles, bool gzip, int threads) {
    const SizeFiles &files = filesFor(triangles);
    const std::string &path = gzip ? files.vorGzip : files.vorPlain;
    const size_t capacity = fileSize(files.vorPlain) + kLoadStep + 1;
    standin::reset();
    double baseline = 0;
    for (auto _ : state) {
        baseline += timedGzread(path, capacity);
        if (threads > 0) standin::setBuildThreads(threads, 0);
        const auto start = std::chrono::steady_clock::now();
        openFile(vorFilter(), path);
        const std::vector<HostShape *> shapes = standin::topLevel();
        const bool rebuilt =
            shapes.size() == 1 && shapes[0]->faceCount == gridFor(triangles).faceCount();
        standin::reset();
        state.SetIterationTime(secondsSince(start));
        if (!rebuilt) {
            state.SkipWithError("the import did not rebuild the mesh");
            break;
        }
    }
    setUnits(state, triangles, fileSize(files.vorPlain));
    state.counters["baseline_seconds"] =
        state.iterations() > 0 ? baseline / double(state.iterations()) : 0;
}

// The plug-in's decoding of the mesh chunk's arrays through the
// bounds-checked cursor, from a file already in memory.
void parseMeshChunk(benchmark::State &state, int64_t triangles) {
    std::vector<uint8_t> bytes = readWholeFile(filesFor(triangles).vorPlain);
    const uint8_t tag[4] = {'G', 'E', 'O', 'M'};
    const auto at = std::search(bytes.begin(), bytes.end(), tag, tag + 4);
    if (at == bytes.end()) {
        state.SkipWithError("no mesh chunk in the exported file");
        return;
    }
    uint8_t *body = bytes.data() + (at - bytes.begin()) + 4;
    const size_t length = size_t(bytes.data() + bytes.size() - body);
    for (auto _ : state) {
        resetReadCursor(body, length);
        int32_t chunkLength = 0, vertexCount = 0, faceCount = 0, words = 0, smoothing = 0;
        const bool head = readInt32(&chunkLength) && readInt32(&vertexCount) &&
                          readInt32(&faceCount) && readInt32(&words) && readInt32(&smoothing);
        auto *vertices = static_cast<float *>(Alloc(vertexCount, 12));
        auto *faceList = static_cast<int32_t *>(Alloc(words, 4));
        const bool read = head && readFloat32Array(vertices, uint64_t(vertexCount) * 3) &&
                          readInt32Array(faceList, uint64_t(words));
        if (!read) {
            Free(vertices);
            Free(faceList);
            state.SkipWithError("the mesh chunk does not read");
            break;
        }
        benchmark::DoNotOptimize(faceList[words - 1]);
        Free(vertices);
        Free(faceList);
    }
    resetReadCursor(nullptr, 0);
    setUnits(state, triangles, length);
}

// The host's share of an import: edges and vertex records of the mesh.
void buildHostMesh(benchmark::State &state, int64_t triangles) {
    standin::reset();
    HostShape *shape = newGridShape(gridFor(triangles));
    for (auto _ : state) {
        Cree_aretes_forme(shape);
        shape->vertexRecords = Alloc(shape->vertexCount, 20);
        Project_GEN3D(shape);
        benchmark::DoNotOptimize(standin::edgeCount(shape));  // the edges are built when read
        Free(shape->vertexRecords);
        shape->vertexRecords = nullptr;
    }
    standin::freeShape(shape);
    const GridMesh &grid = gridFor(triangles);
    setUnits(state, triangles, hostMeshBytes(grid.vertexCount(), int32_t(grid.faceList.size())));
}

void registerSized(const std::string &name, void (*run)(benchmark::State &, int64_t),
                   int64_t triangles, bool manualTime = false) {
    auto *b =
        benchmark::RegisterBenchmark((name + "/" + sizeLabel(triangles)).c_str(), run, triangles);
    b->Unit(benchmark::kMillisecond);
    if (manualTime) b->UseManualTime();
}

}  // namespace

void registerVorBenchmarks() {
    std::vector<int64_t> sizes = {kSmallMesh, kMainMesh, kLargeMesh};
    if (hugeMeshFits()) sizes.push_back(kHugeMesh);
    for (int64_t size : sizes) registerSized("vor_export", exportVor, size);
    registerSized("fwrite_vor_bytes", fwriteSameBytes, kMainMesh);
    registerSized("host_generate_mesh", generateHostMesh, kMainMesh);
    for (int64_t size : sizes)
        registerSized(
            "vor_import_plain", [](benchmark::State &s, int64_t n) { importVor(s, n, false, 0); },
            size, true);
    registerSized(
        "vor_import_plain_1thread",
        [](benchmark::State &s, int64_t n) { importVor(s, n, false, 1); }, kMainMesh, true);
    registerSized(
        "vor_import_gzip", [](benchmark::State &s, int64_t n) { importVor(s, n, true, 0); },
        kMainMesh, true);
    registerSized("vor_parse_mesh", parseMeshChunk, kMainMesh);
    registerSized("host_build_mesh", buildHostMesh, kMainMesh);
}

}  // namespace bench
