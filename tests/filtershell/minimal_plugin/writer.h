// writer.h -- the minimal output plug-in's state record and its format.
#ifndef MINIMAL_WRITER_H
#define MINIMAL_WRITER_H

#include "filtershell/export_session.h"
#include "filtershell/output_stream.h"
#include "host/types.h"

namespace minimal {

// The record the command protocol keeps for each command.
struct FilterState {
    filtershell::OutputStream *outFile;  // while an export runs
    HostShape **shapeArray;
    char *savePath;
};

extern FilterState *gFilterState;

// "MINI", the shape count, then for each top-level shape its name's length
// and bytes, and "END " with the count patched into the header.
extern const filtershell::ExportWriter<FilterState> kWriter;

}  // namespace minimal

#endif  // MINIMAL_WRITER_H
