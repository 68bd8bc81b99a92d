// export_driver.cpp -- writes a whole Cinema 4D document: output file, wait
// dialog, one object chunk per exported shape, and the file header whose
// body length is back-patched at the end.
//
// A document is either written whole or not left behind: any write, seek or
// close failure (a full disk, a pipe that cannot seek) makes the export fail
// and removes the incomplete file, as long as it is a regular file.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>

#include "host/rizodova.h"
#include "host/zureru.h"

#include "c4d_format.h"
#include "c4d_writer.h"

namespace c4dplug {
namespace {

// Stream buffer of an export: large enough that a big mesh reaches the
// file in few large writes.
constexpr int32_t kStreamBufferBytes = 1 << 20;

bool isRegularFile(std::FILE *file) {
    struct stat info {};
    return fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
}

void openWaitDialog(int32_t shapeCount) {
    const int32_t identifier = gTargetContext != nullptr ? gTargetContext->identifier : 0;
    const char *text = _TRUN_extFindRealNameById(identifier, 1, shapeCount, 0);
    _ARUN_InitWait(msgAddTempMessage(text));
}

// Rewrites the file header with the final body length.  False when the
// document is too long for its 32-bit length or the seek fails.
bool patchBodyLength(FilterState *state) {
    std::FILE *file = state->outFile;
    const off_t end = ftello(file);
    if (end < kFileHeaderSize || end - kFileHeaderSize > INT32_MAX) return false;
    state->bodyLength = static_cast<int32_t>(end - kFileHeaderSize);
    if (fseeko(file, 0, SEEK_SET) != 0) return false;
    c4dWriteHeader(state);
    return true;
}

// Header, the shapes' object chunks, end marker, patched header.  False when
// the stream failed on the way.
bool writeDocument(FilterState *state, HostShape **shapes, int32_t shapeCount) {
    std::FILE *file = state->outFile;
    c4dWriteHeader(state);
    for (int32_t i = 0; i < shapeCount; ++i) {
        _ARUN_DoWait(i);
        c4dWriteShape(state, shapes[i]);
        if (std::ferror(file) || state->seekFailed) return false;
    }
    c4dWriteEndMarker(state);
    return patchBodyLength(state) && !state->seekFailed && !std::ferror(file);
}

} // namespace

bool c4dWriteFile(FilterState *state, HostShape **shapes, char *path) {
    const char *nativePath = UnixPath2MsDOSPath(path);
    std::FILE *file = std::fopen(nativePath, "wb");
    if (file == nullptr) return false;
    const bool regular = isRegularFile(file);
    // Without the large buffer the export still works, with stdio's own.
    void *buffer = Alloc(1, kStreamBufferBytes);
    if (buffer != nullptr && std::setvbuf(file, static_cast<char *>(buffer), _IOFBF, kStreamBufferBytes) != 0) {
        Free(buffer);
        buffer = nullptr;
    }
    state->outFile = file;
    state->bodyLength = 0;
    state->seekFailed = false;

    const int32_t shapeCount = shapes != nullptr ? arraySize(shapes) : 0;
    openWaitDialog(shapeCount);
    bool written = writeDocument(state, shapes, shapeCount);
    _ARUN_CloseWait();

    if (std::fclose(file) != 0) written = false;
    Free(buffer);
    state->outFile = nullptr;
    if (!written && regular) std::remove(nativePath);
    return written;
}

} // namespace c4dplug
