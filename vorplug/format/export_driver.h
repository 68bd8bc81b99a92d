// export_driver.h -- turns a host array of shapes into one VOR scene file.
#ifndef VORPLUG_FORMAT_EXPORT_DRIVER_H
#define VORPLUG_FORMAT_EXPORT_DRIVER_H

#include "host/types.h"
#include "shell/filter_state.h"

// Writes every exportable shape of `shapes` to the file at `path` (a host
// path) through filtershell::runExport.  True when the whole file was
// written and closed; false when it could not be opened or a write failed,
// in which case the incomplete regular file that was opened has been
// removed.
bool exportScene(FilterState *state, HostShape **shapes, char *path);

constexpr int32_t kGenerateBase = 0x80;
constexpr int32_t kGenerateSmoothed = 0x4;  // ask the host for the smoothed mesh

// The Generate_New options for a leaf shape: the smoothed mesh is asked for
// when the shape is smoothed but carries no smoothing value of its own.
int32_t generationOptions(const HostShape *shape);

// Writes the shape records of one shape tree: groups are flattened
// depth-first, hidden subtrees left out.
void writeShapeTree(FilterState *state, HostShape *shape);

#endif  // VORPLUG_FORMAT_EXPORT_DRIVER_H
