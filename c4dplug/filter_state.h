// filter_state.h -- the per-command record of the Cinema 4D filter.
//
// One record is made for every 'OPEN' call, kept in the host's state slot
// until 'EXIT', and reachable through gFilterState while the command runs.
#ifndef C4DPLUG_FILTER_STATE_H
#define C4DPLUG_FILTER_STATE_H

#include <cstdint>

#include "filtershell/output_stream.h"
#include "host/types.h"

namespace c4dplug {

using filtershell::OutputStream;

struct FilterState {
    OutputStream *outFile;   // the output file while an export runs, else null
    HostShape **shapeArray;  // the shapes to export (host array, ours to Free)
    char *savePath;          // the "save" path (host text, ours to Free)
    int32_t bodyLength;      // file size minus the 16-byte header
};

// The record of the command being run; null outside a command.
extern FilterState *gFilterState;

}  // namespace c4dplug

#endif  // C4DPLUG_FILTER_STATE_H
