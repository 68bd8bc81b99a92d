// main.cpp -- runs every benchmark and prints the table of figures.
//
// Usage: filterhost_bench [--skip-memory] [benchmark flags]
// The per-benchmark notes go to the error stream; the standard output
// carries the table alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <vector>

#include "bench_support.h"
#include "figure_table.h"
#include "memory_probe.h"

int main(int argc, char **argv)
{
    bool skipMemory = false;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--skip-memory") == 0)
            skipMemory = true;
        else
            args.push_back(argv[i]);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;

    bench::MemoryProbe probe = bench::startMemoryProbe();
    try {
        standin::setQuiet(true);
        const std::string largeFile =
            skipMemory ? std::string() : bench::filesFor(bench::kLargeMesh).vorPlain;
        std::cerr << "memory: importing the 4M-triangle file in a child process\n";
        const bench::MemoryFigure memory = bench::finishMemoryProbe(probe, largeFile);

        bench::registerVorBenchmarks();
        bench::registerPlyBenchmarks();
        bench::registerC4dBenchmarks();
        bench::registerNoiseBenchmarks();
        bench::registerJpegBenchmarks();
        bench::registerRecordBenchmarks();
        bench::CollectingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        bench::printTable(std::cout, reporter.results(), memory);
    } catch (const std::exception &failure) {
        std::cerr << "filterhost_bench: " << failure.what() << "\n";
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
