// memory_probe.h -- peak resident memory of one import, measured in a child
// process forked while this process is still small.
#ifndef BENCH_MEMORY_PROBE_H
#define BENCH_MEMORY_PROBE_H

#include <string>

#include "figure_table.h"

namespace bench {

struct MemoryProbe {
    int pid = -1;
    int toChild = -1;
    int fromChild = -1;
};

// Forks the child; it waits for a path before doing anything.  Call before
// the process allocates much (the child starts with the parent's pages).
MemoryProbe startMemoryProbe();

// Sends the path of a VOR file (empty: nothing to do), waits for the child
// and reads its figure.  The child imports the file through the filter's
// "open"; its peak is its maximum resident size after the import minus
// what it held just before.  Each probe serves one import.
MemoryFigure finishMemoryProbe(MemoryProbe &probe, const std::string &path);

}  // namespace bench

#endif  // BENCH_MEMORY_PROBE_H
