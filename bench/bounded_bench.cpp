// bounded_bench.cpp -- imports of many "TX2D" chunks at two counts (the
// time per chunk must not grow with the count: every chunk's material takes
// the next unique name), and the tessellation of the worst patch the host
// accepts (degree 32 x 32, asking for 4001 x 4001 samples, held to the
// host's budget) beside a bilinear patch of about a million vertices.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench_support.h"
#include "bounded_bench.h"
#include "host/zureru.h"

namespace bench {

namespace {

// Appends the value high byte first: the shift runs 24, 16, 8, 0 and the cast keeps the low eight
// bits, so 1 becomes 00 00 00 01.
void put32(std::vector<uint8_t> &bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(uint8_t(value >> shift));
}

void putTag(std::vector<uint8_t> &bytes, const char *tag) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(tag[i]));
}

// Copies the bits with memcpy and hands them to put32, so floats get the same byte order as
// integers: 1.0f is stored as 3F 80 00 00.
void putFloat(std::vector<uint8_t> &bytes, float value) {
    uint32_t word = 0;
    std::memcpy(&word, &value, 4);
    put32(bytes, word);
}

// One shape record holding `chunks` procedural-texture chunks, gzipped.
std::string texturesFile(int chunks) {
    const std::string path = scratchPath("textures-" + std::to_string(chunks) + ".v3d.gz");
    std::vector<uint8_t> bytes;
    putTag(bytes, "AVOR");
    put32(bytes, 1);
    putTag(bytes, "SHAP");
    // Each chunk takes 84 bytes (4 + 4 + 36 + 4 + 32 + 4) and all are identical, so the file
    // before compression grows in step with the count.
    for (int i = 0; i < chunks; ++i) {
        putTag(bytes, "TX2D");
        put32(bytes, 4);
        // k = 0, 4 and 8 give 1 and the rest 0: an identity matrix of 3 x 3.
        for (int k = 0; k < 9; ++k) putFloat(bytes, k % 4 == 0 ? 1.0f : 0.0f);
        put32(bytes, 1);
        for (float value : {100.0f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 0.0f})
            putFloat(bytes, value);
        put32(bytes, 0);
    }
    putTag(bytes, "ESHA");
    putTag(bytes, "EOF ");
    writeGzipFile(path, bytes);
    return path;
}

void importTextures(benchmark::State &state, int chunks) {
    const std::string path = texturesFile(chunks);
    standin::reset();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        openFile(vorFilter(), path);
        const auto stop = std::chrono::steady_clock::now();
        // The file has a single SHAP record however many chunks it holds, so one top-level shape
        // is the proof of a full import. The test stays outside the timed span.
        if (standin::topLevel().size() != 1) {
            state.SkipWithError("the import did not make the shape");
            break;
        }
        standin::reset();  // also a fresh material library
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
    state.counters["units"] = double(chunks);
}

// A clamped knot vector of `points` points and degree `degree`, interior
// knots even over [0, 1].
std::vector<double> clampedKnots(int points, int degree) {
    // The result must hold points + degree + 1 knots: degree + 1 zeros, the interior ones, degree
    // + 1 ones. For 36 points of degree 32 that is 33 + 3 + 33 = 69, with 0.25, 0.5 and 0.75
    // inside; for 2 points of degree 1 it is 0, 0, 1, 1. `points` must be greater than `degree`,
    // or the count comes out wrong.
    std::vector<double> knots(size_t(degree + 1), 0.0);
    const int interior = points - degree - 1;
    for (int i = 1; i <= interior; ++i) knots.push_back(double(i) / (interior + 1));
    knots.resize(knots.size() + size_t(degree + 1), 1.0);
    return knots;
}

// Builds a square net whose heights cycle through 0, 1 and 2, so the surface is not flat. The
// shape is not put in the scene; the caller frees it.
HostShape *patchShape(int points, int degree, int steps) {
    HostShape *shape = standin::newShape(HOST_STATUS_MESH | HOST_STATUS_PATCH, "patch");
    std::vector<float> net;
    for (int i = 0; i < points; ++i)
        for (int j = 0; j < points; ++j)
            for (float value : {float(i), float(j), float((i * j) % 3), 1.0f}) net.push_back(value);
    const std::vector<double> knots = clampedKnots(points, degree);
    standin::setPatch(shape, points, points, knots, knots, net);
    shape->shapeParam1 = shape->shapeParam2 = steps;
    return shape;
}

void tessellate(benchmark::State &state, int points, int degree, int steps) {
    standin::reset();
    HostShape *shape = patchShape(points, degree, steps);
    int32_t vertices = 0;
    for (auto _ : state) {
        GeneratedMesh *mesh = standin::tessellate(shape, nullptr);
        vertices = mesh ? mesh->vertexCount : 0;
        benchmark::DoNotOptimize(mesh);
        // Every run makes a new mesh, so it is released inside the loop, and the release counts in
        // the time.
        Generate_Close(mesh);
    }
    standin::freeShape(shape);
    state.counters["units"] = double(vertices);
    if (vertices == 0) state.SkipWithError("the patch gave no mesh");
}

}  // namespace

const std::string &emptyShapesFile() {
    // The lambda runs on the first call only; later calls return the same path without writing the
    // file again.
    static const std::string path = [] {
        constexpr int kShapes = 1'000'000;
        std::vector<uint8_t> bytes;
        putTag(bytes, "AVOR");
        put32(bytes, 1);
        for (int i = 0; i < kShapes; ++i) {
            putTag(bytes, "SHAP");
            putTag(bytes, "ESHA");
        }
        putTag(bytes, "EOF ");
        const std::string file = scratchPath("empty-shapes.v3d.gz");
        writeGzipFile(file, bytes);
        return file;
    }();
    return path;
}

void registerBoundedBenchmarks() {
    for (int chunks : {1000, 16000})
        benchmark::RegisterBenchmark(
            ("vor_import_textures/" + std::to_string(chunks)).c_str(),
            [chunks](benchmark::State &state) { importTextures(state, chunks); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    benchmark::RegisterBenchmark("tessellate_worst_patch", [](benchmark::State &state) {
        // Three interior knots cut each direction into 4 spans, and 1000 steps a span ask for 4 x
        // 1000 + 1 = 4001 samples.
        tessellate(state, 36, 32, 1000);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("tessellate_bilinear_1M", [](benchmark::State &state) {
        // A single span here: 1001 x 1001 samples, about a million vertices.
        tessellate(state, 2, 1, 1000);
    })->Unit(benchmark::kMillisecond);
}

}  // namespace bench
