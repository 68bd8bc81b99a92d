// batch_run.h -- running the conversions of a batch: each file in a child
// process of its own (the program itself, run as `convert`), at most `jobs`
// at a time, each under a time and an address-space limit, its output made
// in a working folder beside the output and moved into place only when the
// conversion succeeded.
#ifndef FILTERHOST_BATCH_RUN_H
#define FILTERHOST_BATCH_RUN_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "batch_plan.h"
#include "convert_result.h"

namespace filterhost {

struct BatchSettings {
    std::string program;               // the program's own path
    std::vector<std::string> common;   // options before "convert" (--plugins, --from, --quiet)
    std::vector<std::string> convert;  // options after the paths (--salvage, --shapes ...)
    unsigned jobs = 1;
    double timeoutSeconds = 120;
    uint64_t memoryBytes = 0;  // 0: no limit
    bool salvage = false;
};

// What became of one input.
struct FileOutcome {
    std::string status = "failed";  // ok, salvaged, failed, crashed, timeout, skipped
    ConvertResult result;           // message and counts (the message without the input's name)
    double seconds = 0;
};

// Runs `items` (those marked skip are not run) and returns their outcomes
// in the same order.  `finished` is called for each as it ends, `idle` at least ten times a
// second while children run.
// When an ending signal comes, the children are stopped, their working
// folders removed, and `interruption` is set to the signal's number.
std::vector<FileOutcome> runBatch(
    const std::vector<BatchItem> &items, const BatchSettings &settings,
    const std::function<void(std::size_t, const FileOutcome &)> &finished,
    const std::function<void()> &idle, int &interruption);

}  // namespace filterhost

#endif  // FILTERHOST_BATCH_RUN_H
