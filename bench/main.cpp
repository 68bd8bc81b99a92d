// main.cpp -- runs every benchmark and prints the table of figures.
//
// Usage: filterhost_bench [--skip-memory] [--skip-cold] [--adaptive-allocator] [benchmark flags]
// The per-benchmark notes go to the error stream; the standard output
// carries the table alone.
//
// Unless --adaptive-allocator is given, the C library's allocator is held
// to one behaviour for the timed runs: every block from the heap, freed
// memory never handed back.  Its default thresholds adapt to the blocks
// freed so far, so whether a run of a given mesh size pays for fresh pages
// would depend on the runs before it; held, every size is measured alike
// (ours and the baselines).  The memory figure's child is forked before
// and keeps the default behaviour, as do the cold runs (each figure once in
// a fresh process, started as "filterhost_bench --cold ...").
#include <benchmark/benchmark.h>

#include <climits>
#include <cstring>
#include <malloc.h>
#include <iostream>
#include <vector>

#include "bench_support.h"
#include "bounded_bench.h"
#include "cold_runs.h"
#include "command_memory.h"
#include "figure_table.h"
#include "memory_probe.h"

int main(int argc, char **argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--cold") == 0) return bench::runColdChild(argc, argv);
    bool skipMemory = false, skipCold = false, adaptiveAllocator = false;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--skip-memory") == 0)
            skipMemory = true;
        else if (std::strcmp(argv[i], "--skip-cold") == 0)
            skipCold = true;
        else if (std::strcmp(argv[i], "--adaptive-allocator") == 0)
            adaptiveAllocator = true;
        else
            args.push_back(argv[i]);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

    // First, while this process is small: a child started from it reports at
    // least this process's peak as its own (the peak survives the exec).
    std::vector<bench::CommandMemoryRow> commandMemory;
    if (!skipMemory) {
        std::cerr << "memory: info, info --json and convert to .json of empty shape records\n";
        commandMemory = bench::measureCommandMemory();
    }
    bench::MemoryProbe probe = bench::startMemoryProbe();
    bench::MemoryProbe shapesProbe = bench::startMemoryProbe();
    if (!adaptiveAllocator) {
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, INT_MAX);
    }
    try {
        standin::setQuiet(true);
        const std::string largeFile =
            skipMemory ? std::string() : bench::filesFor(bench::kLargeMesh).vorPlain;
        std::cerr << "memory: importing the 4M-triangle file in a child process\n";
        const bench::MemoryFigure memory = bench::finishMemoryProbe(probe, largeFile);
        std::cerr << "memory: importing a file of empty shape records in a child process\n";
        const bench::MemoryFigure shapesMemory = bench::finishMemoryProbe(
            shapesProbe, skipMemory ? std::string() : bench::emptyShapesFile());

        bench::registerVorBenchmarks();
        bench::registerPlyBenchmarks();
        bench::registerC4dBenchmarks();
        bench::registerNoiseBenchmarks();
        bench::registerJpegBenchmarks();
        bench::registerRecordBenchmarks();
        bench::registerDocumentBenchmarks();
        bench::registerBoundedBenchmarks();
        bench::registerInterchangeBenchmarks();
        bench::CollectingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        std::cout << "allocator: "
                  << (adaptiveAllocator ? "adaptive (C library default)"
                                        : "held (heap only, no trim)")
                  << "\n";
        bench::printTable(std::cout, reporter.results(), memory, shapesMemory);
        if (!skipCold) {
            std::cerr << "cold: one run of each figure in a fresh process\n";
            bench::printColdRows(std::cout, bench::measureColdRuns());
        }
        if (!skipMemory) bench::printCommandMemoryRows(std::cout, commandMemory);
    } catch (const std::exception &failure) {
        std::cerr << "filterhost_bench: " << failure.what() << "\n";
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
