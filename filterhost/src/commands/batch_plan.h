// batch_plan.h -- what `batch` is to do: the inputs found under its sources
// (sorted, each once), the output each becomes, the shard of them this run
// takes, and whether an output is already newer than its input.
#ifndef FILTERHOST_BATCH_PLAN_H
#define FILTERHOST_BATCH_PLAN_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "session.h"

namespace filterhost {

struct BatchItem {
    std::string input;   // as found: SRC/relative path
    std::string output;  // DEST/relative path with the extension of the output format
    bool skip = false;   // the output is newer than the input
};

struct BatchLayout {
    std::vector<std::string> sources;  // files or folders
    std::string destination;           // folder
    std::string extension;             // ".glb"
    bool flat = false;                 // every output in DEST itself
};

// The inputs of the sources in sorted path order with their outputs:
// folders are searched recursively for every file that can be read (every
// file with --from), passing over the destination folder and the batch's
// working folders; a source that is a file is taken whatever its name.
// Outputs whose names clash (also in letter case only) are made unique:
// "a.glb", "a.1.glb", ... in input order.  Usage error for a missing
// source, a file that cannot be read, or an output that would replace an
// input.
std::vector<BatchItem> planBatch(Session &session, const BatchLayout &layout);

// --shard K/N: the K-th (1 to N) of every N inputs.
struct Shard {
    uint64_t index = 1;
    uint64_t count = 1;
};
std::optional<Shard> parseShard(const std::string &text);
std::vector<BatchItem> takeShard(const std::vector<BatchItem> &items, const Shard &shard);

// Marks the items whose output is newer than their input.
void markCurrentOutputs(std::vector<BatchItem> &items);

// A size such as "512M", "2G", "1.5GiB", "1000000" (bytes; K, M, G, T are
// powers of 1024); nullopt when malformed.  "0" means no limit.
std::optional<uint64_t> parseSize(const std::string &text);

// "1.5 GiB", "512 MiB".
std::string formatSize(uint64_t bytes);

// The name of the batch's working folders beside the outputs.
inline constexpr const char *kWorkFolderPrefix = ".filterhost-batch-";

}  // namespace filterhost

#endif  // FILTERHOST_BATCH_PLAN_H
