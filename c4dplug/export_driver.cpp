// export_driver.cpp -- writes a whole Cinema 4D document: output file, wait
// dialog, one object chunk per exported shape, and the file header whose
// body length is back-patched at the end.
//
// A document is either written whole or not left behind: any write, seek or
// close failure (a full disk, an output that cannot seek) makes the export
// fail and removes the incomplete file, as long as it is a regular file.
#include <cstdint>
#include <cstdio>

#include "filtershell/export_session.h"
#include "host/rizodova.h"
#include "host/zureru.h"

#include "c4d_format.h"
#include "c4d_writer.h"

namespace c4dplug {
namespace {

// Output buffer of an export: large enough that a big mesh reaches the file
// in few large writes and that the lengths of most objects are patched in
// memory.  Without it (no memory) the export still works, more slowly.
constexpr int32_t kOutputBufferBytes = 1 << 20;
constexpr std::size_t kFallbackBufferBytes = 16 * 1024;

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

// Header, the shapes' object chunks, end marker, patched header, all handed
// to the file.  False when the stream failed on the way.
bool writeDocument(FilterState *state, HostShape **shapes, int32_t shapeCount) {
    OutputStream &out = *state->outFile;
    c4dWriteHeader(state);
    for (int32_t i = 0; i < shapeCount; ++i) {
        _ARUN_DoWait(i);
        c4dWriteShape(state, shapes[i]);
        if (out.failed()) return false;
    }
    c4dWriteEndMarker(state);
    return patchBodyLength(state) && out.flush();
}

} // namespace

bool c4dWriteFile(FilterState *state, HostShape **shapes, char *path) {
    const char *nativePath = UnixPath2MsDOSPath(path);
    std::FILE *file = std::fopen(nativePath, "wb");
    if (file == nullptr) return false;
    const bool regular = filtershell::isRegularFile(file);
    // The stream does its own buffering.
    std::setvbuf(file, nullptr, _IONBF, 0);

    unsigned char fallback[kFallbackBufferBytes];
    auto *buffer = static_cast<unsigned char *>(Alloc(1, kOutputBufferBytes));
    OutputStream out(file, buffer != nullptr ? buffer : fallback,
                     buffer != nullptr ? kOutputBufferBytes : sizeof fallback);
    state->outFile = &out;
    state->bodyLength = 0;

    const int32_t shapeCount = shapes != nullptr ? arraySize(shapes) : 0;
    filtershell::openWaitDialog(shapeCount);
    bool written = writeDocument(state, shapes, shapeCount);
    _ARUN_CloseWait();

    if (std::fclose(file) != 0) written = false;
    state->outFile = nullptr;
    if (buffer != nullptr) Free(buffer);  // the host takes no null block
    if (!written && regular) std::remove(nativePath);
    return written;
}

} // namespace c4dplug
