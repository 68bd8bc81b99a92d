// main.cpp -- runs every benchmark and prints the table of figures.
//
// Usage: filterhost_bench [--skip-memory] [--skip-cold] [--adaptive-allocator]
//                         [--cold-rows=LIST] [--cold-runs=N] [--cold-only] [benchmark flags]
// --cold-rows chooses the cold rows ("1,16"; all by default), --cold-runs
// how many runs of each form row 16 takes in fresh processes (9), and
// --cold-only runs the chosen cold rows alone (no benchmarks, no memory
// figures).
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
#include <cstdlib>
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
    bool skipMemory = false, skipCold = false, adaptiveAllocator = false, coldOnly = false;
    bench::ColdChoice cold;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--skip-memory") == 0)
            skipMemory = true;
        else if (std::strcmp(argv[i], "--skip-cold") == 0)
            skipCold = true;
        else if (std::strcmp(argv[i], "--adaptive-allocator") == 0)
            adaptiveAllocator = true;
        else if (std::strcmp(argv[i], "--cold-only") == 0)
            coldOnly = true;
        else if (std::strncmp(argv[i], "--cold-rows=", 12) == 0) {
            if (!bench::parseColdRows(argv[i] + 12, cold.rows)) {
                std::cerr << "filterhost_bench: " << argv[i]
                          << ": the cold rows are 1, 2, 3, 4, 5 and 16, separated by commas\n";
                return 2;
            }
        } else if (std::strncmp(argv[i], "--cold-runs=", 12) == 0) {
            char *end = nullptr;
            const long runs = std::strtol(argv[i] + 12, &end, 10);
            if (end == argv[i] + 12 || *end != '\0' || runs < 1 || runs > 1000) {
                std::cerr << "filterhost_bench: " << argv[i]
                          << ": the runs are a whole number from 1 to 1000\n";
                return 2;
            }
            cold.row16Runs = int(runs);
        } else
            args.push_back(argv[i]);
    }
    if (coldOnly && skipCold) {
        std::cerr << "filterhost_bench: --cold-only and --skip-cold leave nothing to run\n";
        return 2;
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    if (coldOnly) {
        try {
            std::cerr << "cold: the chosen rows in fresh processes\n";
            bench::printColdRows(std::cout, bench::measureColdRuns(cold));
        } catch (const std::exception &failure) {
            std::cerr << "filterhost_bench: " << failure.what() << "\n";
            return 1;
        }
        benchmark::Shutdown();
        return 0;
    }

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
            std::cerr << "cold: the cold rows in fresh processes\n";
            bench::printColdRows(std::cout, bench::measureColdRuns(cold));
        }
        if (!skipMemory) bench::printCommandMemoryRows(std::cout, commandMemory);
    } catch (const std::exception &failure) {
        std::cerr << "filterhost_bench: " << failure.what() << "\n";
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
