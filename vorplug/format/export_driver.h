// export_driver.h -- turns a host array of shapes into one VOR scene file.
#ifndef VORPLUG_FORMAT_EXPORT_DRIVER_H
#define VORPLUG_FORMAT_EXPORT_DRIVER_H

#include "host/types.h"
#include "shell/filter_state.h"

// Writes every exportable shape of `shapes` to the file at `path` (a host
// path; converted in place to native form).  True when the whole file was
// written and closed; false when it could not be opened or a write failed,
// in which case an incomplete regular output file has been removed.
bool exportScene(FilterState *state, HostShape **shapes, char *path);

// Opens `path` for writing ("wb") into state->outFile; true when it opened.
bool openOutput(FilterState *state, char *path);

// Writes the shape records of one shape tree: groups are flattened
// depth-first, hidden subtrees left out.
void writeShapeTree(FilterState *state, HostShape *shape);

#endif // VORPLUG_FORMAT_EXPORT_DRIVER_H
