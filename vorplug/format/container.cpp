// container.cpp -- header, view record and trailer of a VOR scene file.
#include "format/container.h"

#include "format/writer.h"
#include "host/rizodova.h"

void writeHeader(FilterState *state) {
    writeTag(state->outFile, "AVOR");
    writeInt32(state->outFile, 1);
}

void writeView(FilterState *state) {
    HostView view{};
    _TRUN_Get_current_view(&view);
    float *vectors[3] = {view.eye, view.target, view.up};
    // Transforms the local copy in place, so this must come before the vectors are written below.
    for (float *vector : vectors) _TRUN_ctxtTransformIO(vector, 1);
    writeTag(state->outFile, "VIEW");
    for (const float *vector : vectors) writeSwapped(state->outFile, vector, 3, 4);
}

// The trailing space fills the tag up to four characters, like the other tags.
void writeTrailer(FilterState *state) { writeTag(state->outFile, "EOF "); }
