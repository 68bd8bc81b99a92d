// document_bench.cpp -- reading a scene document of many shapes, beside the
// JSON library's own parse of the same text.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "bench_support.h"
#include "document_reader.h"
#include "document_writer.h"
#include "scene_data.h"

namespace bench {

namespace {

constexpr int kDocumentShapes = 300000;

// A document of `shapes` empty mesh shapes, as the program writes one.
const std::string &documentText() {
    static const std::string text = [] {
        filterhost::SceneData scene;
        scene.shapes.resize(kDocumentShapes);
        for (int i = 0; i < kDocumentShapes; ++i)
            scene.shapes[i].name = "Shape." + std::to_string(i);
        return filterhost::formatDocument(filterhost::writeSceneDocument(scene));
    }();
    return text;
}

void readDocument(benchmark::State &state) {
    const std::string &text = documentText();
    for (auto _ : state) {
        filterhost::SceneData scene;
        const std::string problem = filterhost::readSceneDocumentText(text, ".", scene);
        if (!problem.empty()) {
            state.SkipWithError(problem.c_str());
            break;
        }
        benchmark::DoNotOptimize(scene.shapes.data());
    }
}

void parseJson(benchmark::State &state) {
    const std::string &text = documentText();
    for (auto _ : state) {
        nlohmann::json document = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(document.size());
    }
}

}  // namespace

void registerDocumentBenchmarks() {
    benchmark::RegisterBenchmark("document_read/300k", readDocument)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("json_parse/300k", parseJson)->Unit(benchmark::kMillisecond);
}

}  // namespace bench
