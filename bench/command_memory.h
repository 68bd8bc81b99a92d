// command_memory.h -- whole-process peak memory of filterhost commands over
// a file of many empty shape records, above the same command over a file of
// one: what a shape costs a command that describes or writes the scene.
#ifndef BENCH_COMMAND_MEMORY_H
#define BENCH_COMMAND_MEMORY_H

#include <ostream>
#include <string>
#include <vector>

namespace bench {

struct CommandMemoryRow {
    std::string label;
    double bytesPerShape = -1;  // negative: not measured
    double budget = 0;          // bytes a shape
    std::string why;            // why not measured
};

// `info`, `info --json` and `convert ... x.json` of 1M empty shape records
// and of one, each run as the filterhost program in a process of its own.
// Call while this process is small: each child's peak is at least its own.
std::vector<CommandMemoryRow> measureCommandMemory();
void printCommandMemoryRows(std::ostream &out, const std::vector<CommandMemoryRow> &rows);

}  // namespace bench

#endif  // BENCH_COMMAND_MEMORY_H
