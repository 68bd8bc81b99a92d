// cold_runs.h -- the tracked figures and their baselines, each run in a
// fresh process: page faults and cold caches included, the C library's
// allocator as it comes.  Figures 1 to 5 run once each; row 16, the
// conversion that a user pays in every `filterhost convert`, several times
// in turns.
#ifndef BENCH_COLD_RUNS_H
#define BENCH_COLD_RUNS_H

#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

// The child's side: `filterhost_bench --cold KIND ARG...` runs KIND once
// and prints the seconds it took on standard output.  KIND is import PATH,
// gzread PATH CAPACITY, export-vor TRIANGLES OUT, export-c4d TRIANGLES OUT,
// fwrite SOURCE OUT, ply PATH TRIANGLES or ply-to-v3d PATH OUT child|in-process.
// Returns the exit status.
int runColdChild(int argc, char **argv);

struct ColdRow {
    std::string label;
    double ours = -1, baseline = -1;  // seconds; negative: not measured
    double high = 0;                  // target: a ratio of at most this (0: none)
    std::string why;                  // why not
    std::string note;                 // what else the row shows
};

// Which cold rows run: figures 1 to 5 once each, row 16 as `row16Runs`
// runs of each form in turns (the medians shown).
inline constexpr int kColdRowNumbers[] = {1, 2, 3, 4, 5, 16};
struct ColdChoice {
    std::vector<int> rows{std::begin(kColdRowNumbers), std::end(kColdRowNumbers)};
    int row16Runs = 9;
};

// "1,4,16" -> those rows; false when a number is not one of the rows.
bool parseColdRows(const std::string &text, std::vector<int> &rows);

// The chosen rows, every run in a process of its own started from this
// program's file.
std::vector<ColdRow> measureColdRuns(const ColdChoice &choice);
void printColdRows(std::ostream &out, const std::vector<ColdRow> &rows);

}  // namespace bench

#endif  // BENCH_COLD_RUNS_H
