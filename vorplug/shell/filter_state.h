// filter_state.h -- the per-command record of the VOR filter.
//
// One FilterState is allocated (host Alloc) for every 'OPEN' call and kept
// in the host's state slot until 'EXIT'.  gFilterState points at the record
// of the command being run; the import keeps its new shapes in it and the
// texture-image embedding writes through its outFile.
#ifndef VORPLUG_SHELL_FILTER_STATE_H
#define VORPLUG_SHELL_FILTER_STATE_H

#include "filtershell/output_stream.h"
#include "host/types.h"

struct FilterState {
    filtershell::OutputStream *outFile;  // export output while an export runs
    HostShape **shapeArray;              // shapes to export (host array)
    char *savePath;                      // the "save" path, owned by the filter
    HostShape **importedShapes;          // shapes the import has built, or null
};

// The record of the command being run (module-wide; one command at a time).
extern FilterState *gFilterState;

#endif  // VORPLUG_SHELL_FILTER_STATE_H
