// cold_runs.h -- one run of each tracked figure and its baseline, each in a
// fresh process: page faults and cold caches included, the C library's
// allocator as it comes.
#ifndef BENCH_COLD_RUNS_H
#define BENCH_COLD_RUNS_H

#include <ostream>
#include <string>
#include <vector>

namespace bench {

// The child's side: `filterhost_bench --cold KIND ARG...` runs KIND once
// and prints the seconds it took on standard output.  KIND is import PATH,
// gzread PATH CAPACITY, export-vor TRIANGLES OUT, export-c4d TRIANGLES OUT,
// fwrite SOURCE OUT or ply PATH TRIANGLES.  Returns the exit status.
int runColdChild(int argc, char **argv);

struct ColdRow {
    std::string label;
    double ours = -1, baseline = -1;  // seconds; negative: not measured
    std::string why;                  // why not
};

// Figures 1 to 5 once each, every run in a process of its own started from
// this program's file.
std::vector<ColdRow> measureColdRuns();
void printColdRows(std::ostream &out, const std::vector<ColdRow> &rows);

}  // namespace bench

#endif  // BENCH_COLD_RUNS_H
