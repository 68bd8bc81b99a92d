// container.h -- the records that frame a VOR scene file: header, view
// record and trailer.
#ifndef VORPLUG_FORMAT_CONTAINER_H
#define VORPLUG_FORMAT_CONTAINER_H

#include "shell/filter_state.h"

// "AVOR" and the format version 1.
void writeHeader(FilterState *state);
// "VIEW" and the host's three current-view vectors in file space (9 floats).
void writeView(FilterState *state);
// "EOF ".
void writeTrailer(FilterState *state);

#endif  // VORPLUG_FORMAT_CONTAINER_H
