// figure_table.h -- collects the runs of one benchmark session and prints
// the figures we track: the project's time, the baseline's time measured in
// the same run, their ratio and its target.
#ifndef BENCH_FIGURE_TABLE_H
#define BENCH_FIGURE_TABLE_H

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

namespace bench {

struct Measured {
    double secondsPerIteration = 0;
    double units = 1;       // items one iteration handles (triangles, points, pixels)
    double blockBytes = 0;  // the material record's size, where it applies
    bool failed = false;
    std::string why;
};
using Results = std::map<std::string, Measured>;

// Keeps every run by name and prints a one-line note for each to the error
// stream, so the standard output carries the table alone.
class CollectingReporter : public benchmark::BenchmarkReporter {
   public:
    bool ReportContext(const Context &context) override;
    void ReportRuns(const std::vector<Run> &runs) override;
    const Results &results() const { return results_; }

   private:
    Results results_;
};

// Peak resident memory of one import in a child process, against the
// decompressed file plus the host arrays it fills.
struct MemoryFigure {
    bool measured = false;
    std::string why;             // why not, when not measured
    uint64_t peakBytes = 0;      // the child's peak minus its baseline
    uint64_t fileBytes = 0;      // decompressed file size
    uint64_t arrayBytes = 0;     // host arrays of the imported mesh
    int64_t triangles = 0;       // faces of the imported mesh
    uint64_t shapes = 0;         // shapes the import made
    uint64_t hostPeakBytes = 0;  // the host's own accounting at its peak
};

// A target of [low, high] (0 for no bound) as the table shows it ("<= 1.05",
// "0.80-1.20", "-"), and whether a ratio meets it ("ok", "MISSED", "" for
// no target).
std::string formatTarget(double low, double high);
std::string verdict(double ratio, double low, double high);

// `shapes` is the import of many empty shape records (per-shape row).
void printTable(std::ostream &out, const Results &results, const MemoryFigure &memory,
                const MemoryFigure &shapes);

}  // namespace bench

#endif  // BENCH_FIGURE_TABLE_H
