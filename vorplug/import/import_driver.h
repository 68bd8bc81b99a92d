// import_driver.h -- reads one VOR scene file into the host scene.
#ifndef VORPLUG_IMPORT_IMPORT_DRIVER_H
#define VORPLUG_IMPORT_IMPORT_DRIVER_H

#include <cstdint>

#include "shell/filter_state.h"

// Loads the file at `path` (plain or gzip-compressed), builds one host shape
// per shape record (gathered in state->importedShapes, the running
// command's record, handed in as the export's is) and hands them to the
// scene in one call.
// Returns 1 when the file was read through; 0 when it could not be opened
// or loaded, is not a VOR file, or its data end early or do not hold
// together.  In the last case every shape record read so far -- the one at
// fault with what its earlier chunks gave it -- still reaches the scene.  A
// compressed stream that is damaged or ends early adds nothing, unless the
// host's salvage request (host/services.h) asks for the shapes of the data
// before the fault.  The material library's names are held
// (rt_scene_hold_names) while it runs.  Whenever it returns 0 it hands the host one line
// saying why, through the host's diagnostic
// service (filtershell/host_services.h): "not a VOR file", "damaged at
// byte N: REASON (K shapes kept)" (N the offset in the decompressed file of
// the chunk at fault), "compressed data damaged (K shapes kept)" (also for
// a stream that ends early), "out of memory (...)" or "the file cannot be
// opened".
int32_t importScene(FilterState *state, const char *path);

#endif  // VORPLUG_IMPORT_IMPORT_DRIVER_H
