// export_session.cpp -- the output file, the wait dialog and the walk of an
// export.
#include "filtershell/export_session.h"

#include <sys/stat.h>

#include <cstring>

#include "host/rizodova.h"
#include "host/zureru.h"

namespace filtershell {
namespace {

// The stream's buffer: large enough that a big mesh reaches the file in few
// large writes and that the lengths of most records are patched in memory.
// Without it (no memory) the export still works, more slowly.
constexpr int32_t kOutputBufferBytes = 1 << 20;
constexpr std::size_t kFallbackBufferBytes = 16 * 1024;

// The native form of a host path in a block of our own (AllocSafe): the
// host may give a new buffer that lasts only until its next conversion (a
// writer may convert paths of its own); null when memory runs short.
char *nativeCopy(char *path) {
    const char *native = UnixPath2MsDOSPath(path);
    if (!native) return nullptr;
    const std::size_t length = std::strlen(native);
    if (length >= std::size_t(INT32_MAX)) return nullptr;
    auto *copy = static_cast<char *>(AllocSafe(int32_t(length + 1), 1));
    if (copy) std::memcpy(copy, native, length + 1);
    return copy;
}

// Writes the document into an open file; true when the stream took all of
// it.
bool writeDocument(std::FILE *file, HostShape **shapes, OutputStream *&output,
                   const detail::ExportSteps &steps) {
    // The stream does its own buffering.
    std::setvbuf(file, nullptr, _IONBF, 0);
    unsigned char fallback[kFallbackBufferBytes];
    auto *buffer = static_cast<unsigned char *>(Alloc(1, kOutputBufferBytes));
    OutputStream out(file, buffer != nullptr ? buffer : fallback,
                     buffer != nullptr ? kOutputBufferBytes : sizeof fallback);
    output = &out;

    const int32_t count = shapes != nullptr ? arraySize(shapes) : 0;
    openWaitDialog(count);
    steps.begin(steps.state, steps.writer);
    bool written = !out.failed();
    for (int32_t i = 0; written && i < count; ++i) {
        _ARUN_DoWait(i);
        steps.writeShape(steps.state, steps.writer, shapes[i]);
        written = !out.failed();
    }
    if (written) written = steps.finish(steps.state, steps.writer) && out.flush();
    _ARUN_CloseWait();

    output = nullptr;
    if (buffer != nullptr) Free(buffer);  // the host takes no null block
    return written;
}

}  // namespace

bool detail::runExport(char *path, HostShape **shapes, OutputStream *&output,
                       const ExportSteps &steps) {
    char *nativePath = nativeCopy(path);
    if (!nativePath) return false;
    std::FILE *file = std::fopen(nativePath, "wb");
    bool written = false;
    if (file) {
        const bool regular = isRegularFile(file);
        written = writeDocument(file, shapes, output, steps);
        if (std::fclose(file) != 0) written = false;
        if (!written && regular) std::remove(nativePath);  // the file opened, not the host path
    }
    FreeSafe(nativePath);
    return written;
}

void openWaitDialog(int32_t shapeCount) {
    const int32_t identifier = gTargetContext ? gTargetContext->identifier : 0;
    const char *text = _TRUN_extFindRealNameById(identifier, 1, shapeCount, 0);
    _ARUN_InitWait(msgAddTempMessage(text));
}

bool isRegularFile(std::FILE *file) {
    struct stat info {};
    return fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace filtershell
