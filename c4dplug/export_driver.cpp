// export_driver.cpp -- the format of a whole Cinema 4D document: the file
// header, one object chunk per exported shape, the end marker, and the
// header's body length back-patched at the end.  The output file, the wait
// dialog and the walk over the shapes are filtershell's runExport.
//
// A document is either written whole or not left behind: any write, seek or
// close failure (a full disk, an output that cannot seek) makes the export
// fail and removes the incomplete file, as long as it is a regular file.
#include <cstdint>

#include "filtershell/export_session.h"

#include "c4d_format.h"
#include "c4d_writer.h"

namespace c4dplug {
namespace {

// Rewrites the file header with the final body length.  False when the
// document is too long for its 32-bit lengths.
bool patchBodyLength(FilterState *state) {
    const int64_t end = state->outFile->position();
    if (end - kFileHeaderSize > INT32_MAX) return false;
    state->bodyLength = static_cast<int32_t>(end - kFileHeaderSize);
    unsigned char header[kFileHeaderSize];
    c4dEncodeHeader(header, state->bodyLength);
    state->outFile->patch(0, header, sizeof header);
    return true;
}

void beginDocument(FilterState *state) {
    state->bodyLength = 0;
    c4dWriteHeader(state);
}

// The end marker and the patched header.
bool finishDocument(FilterState *state) {
    c4dWriteEndMarker(state);
    return patchBodyLength(state);
}

constexpr filtershell::ExportWriter<FilterState> kDocumentWriter{beginDocument, c4dWriteShape,
                                                                 finishDocument};

}  // namespace

bool c4dWriteFile(FilterState *state, HostShape **shapes, char *path) {
    return filtershell::runExport(state, shapes, path, kDocumentWriter);
}

}  // namespace c4dplug
