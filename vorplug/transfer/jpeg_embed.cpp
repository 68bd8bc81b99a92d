// jpeg_embed.cpp -- JPEG compression of texture images and their copy into
// the export file.
//
// The JPEG library reports a fatal error by calling the error manager's
// error_exit, which by default ends the process.  Ours jumps back into
// compressImage instead; compressImage holds no object with a destructor,
// so nothing is skipped by the jump.
#include "transfer/jpeg_embed.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "format/writer.h"
#include "host/zureru.h"
#include "platform/temporary_file.h"
#include "shell/filter_state.h"

namespace {

// The error manager: the library's public record first, so the library's
// pointer to it is also a pointer to the whole trap.
struct JpegErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

extern "C" void leaveCompression(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrorTrap *>(info->err)->jump, 1);
}

// Warnings and traces are not shown: the export prints nothing of its own.
extern "C" void dropMessage(j_common_ptr) {}

J_COLOR_SPACE colourSpaceOf(int components) {
    switch (components) {
    case 3: return JCS_RGB;
    case 1: return JCS_GRAYSCALE;
    default: return JCS_UNKNOWN;  // four raw components, no conversion
    }
}

// One compression; false when the library reported an error.  C-style on
// purpose: see the file comment.
bool compressImage(std::FILE *file, const uint8_t *pixels, JDIMENSION width, JDIMENSION height,
                   int components, int quality) {
    jpeg_compress_struct info;
    JpegErrorTrap trap;
    std::memset(&info, 0, sizeof info);
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = leaveCompression;
    trap.manager.output_message = dropMessage;
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = colourSpaceOf(components);
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t rowBytes = size_t(width) * size_t(components);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPLE *>(pixels + size_t(info.next_scanline) * rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

// ---- the temporary file ----------------------------------------------------

constexpr char kTemporaryName[] = "tmpXXXXXX.jpg";
constexpr int kTemporarySuffix = 4;  // ".jpg" after the unique part
constexpr size_t kCopyBlock = 64 * 1024;
constexpr size_t kTemporaryBuffer = 64 * 1024;

// "TEMP", else "TMP"; an empty value counts as unset (it would name the
// root directory).  Null: the current directory.
const char *temporaryDirectory() {
    for (const char *variable : {"TEMP", "TMP"}) {
        const char *value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') return value;
    }
    return nullptr;
}

// "<dir>\tmpXXXXXX.jpg" (host form, one backslash) or "tmpXXXXXX.jpg",
// in a host block from AllocSafe; null when memory runs short.
char *temporaryPattern() {
    const char *directory = temporaryDirectory();
    const size_t directoryLength = directory ? std::strlen(directory) : 0;
    const size_t bytes = directoryLength + 1 + sizeof kTemporaryName;
    if (bytes > size_t(INT32_MAX)) return nullptr;
    auto *path = static_cast<char *>(AllocSafe(int32_t(bytes), 1));
    if (path == nullptr) return nullptr;
    if (directory)
        std::snprintf(path, bytes, "%s\\%s", directory, kTemporaryName);
    else
        std::snprintf(path, bytes, "%s", kTemporaryName);
    return path;
}

struct TemporaryFile {
    std::FILE *file = nullptr;
    char *path = nullptr;    // AllocSafe block; the name actually created
    char *buffer = nullptr;  // AllocSafe block; the file's stream buffer, or null
};

// Creates the file exclusively under a unique name (the user's alone), open for
// reading and writing.  On failure prints "can't open <pattern>".
bool createTemporaryFile(TemporaryFile &temporary, OutputStream *out) {
    temporary.path = temporaryPattern();
    if (temporary.path == nullptr) {
        // Memory ran short: the image would be missing from a file that
        // looks whole, so the export as a whole fails.
        markWriteError(out);
        std::fprintf(stderr, "can't open %s\n", kTemporaryName);
        return false;
    }
    // The native form may be a new buffer of the host's, good only until its
    // next conversion: the name is made and kept in a copy of our own.
    const char *native = UnixPath2MsDOSPath(temporary.path);
    if (native != temporary.path) {
        const size_t nativeLength = native ? std::strlen(native) : 0;
        char *copy =
            native ? static_cast<char *>(AllocSafe(int32_t(nativeLength + 1), 1)) : nullptr;
        if (copy == nullptr) {
            markWriteError(out);
            std::fprintf(stderr, "can't open %s\n", temporary.path);
            FreeSafe(temporary.path);
            temporary.path = nullptr;
            return false;
        }
        std::memcpy(copy, native, nativeLength + 1);
        FreeSafe(temporary.path);
        temporary.path = copy;
    }
    const size_t length = std::strlen(temporary.path);
    char *shown = static_cast<char *>(AllocSafe(int32_t(length + 1), 1));
    if (shown) std::memcpy(shown, temporary.path, length + 1);
    temporary.file = createUniqueFile(temporary.path, kTemporarySuffix);
    if (temporary.file != nullptr) {
        // The compressor hands over 4 KiB at a time; a larger stream
        // buffer of our own saves most of the system calls.
        temporary.buffer = static_cast<char *>(AllocSafe(int32_t(kTemporaryBuffer), 1));
        if (temporary.buffer &&
            std::setvbuf(temporary.file, temporary.buffer, _IOFBF, kTemporaryBuffer) != 0) {
            FreeSafe(temporary.buffer);
            temporary.buffer = nullptr;
        }
    }
    if (temporary.file == nullptr)
        std::fprintf(stderr, "can't open %s\n", shown ? shown : temporary.path);
    if (shown) FreeSafe(shown);
    return temporary.file != nullptr;
}

void removeTemporaryFile(TemporaryFile &temporary) {
    if (temporary.file) closeAndRemove(temporary.file, temporary.path);
    if (temporary.buffer)
        FreeSafe(temporary.buffer);  // only once the stream that used it is closed
    if (temporary.path) FreeSafe(temporary.path);
    temporary = TemporaryFile{};
}

// The stream's length once it is complete on disk, or -1 (write error, or
// longer than an int32 can say).
long completedLength(std::FILE *file) {
    if (std::fflush(file) != 0 || std::ferror(file) != 0) return -1;
    const long length = std::ftell(file);
    return (length < 0 || length > long(INT32_MAX)) ? -1 : length;
}

// Copies exactly `length` bytes of the temporary file into `out`.  Should
// the file yield fewer, zero bytes make up the rest, so the tags after the
// chunk stay in step.
void copyStream(std::FILE *from, OutputStream *out, long length) {
    static uint8_t fallback[4096];
    uint8_t *block = static_cast<uint8_t *>(AllocSafe(int32_t(kCopyBlock), 1));
    const size_t blockBytes = block ? kCopyBlock : sizeof fallback;
    uint8_t *buffer = block ? block : fallback;
    std::rewind(from);
    size_t left = size_t(length);
    while (left > 0) {
        const size_t want = left < blockBytes ? left : blockBytes;
        size_t got = std::fread(buffer, 1, want, from);
        if (got < want) {
            std::memset(buffer + got, 0, want - got);
            got = want;
        }
        writeBytes(out, buffer, got);
        left -= got;
    }
    if (block) FreeSafe(block);
}

bool hasImage(const uint8_t *pixels, int32_t width, int32_t height) {
    return pixels != nullptr && width > 0 && height > 0;
}

}  // namespace

int compressJpeg(std::FILE *file, const uint8_t *pixels, int32_t width, int32_t height,
                 int32_t components, double quality) {
    if (file == nullptr || !hasImage(pixels, width, height)) return 0;
    if (components != 1 && components != 3 && components != 4) return 0;
    // Truncated; the library holds the level to 1..100 itself.
    const int level = !(quality > 0.0) ? 0 : quality >= 100.0 ? 100 : int(quality);
    return compressImage(file, pixels, JDIMENSION(width), JDIMENSION(height), components, level)
               ? 1
               : 0;
}

struct JpegStream {
    TemporaryFile temporary;
    long length = 0;
};

JpegStream *makeJpegStream(OutputStream *out, const uint8_t *pixels, int32_t width, int32_t height,
                           int32_t components) {
    TemporaryFile temporary;
    long length = -1;
    if (hasImage(pixels, width, height) && createTemporaryFile(temporary, out) &&
        compressJpeg(temporary.file, pixels, width, height, components, 100.0) != 0)
        length = completedLength(temporary.file);
    void *block = length >= 0 ? AllocSafe(int32_t(sizeof(JpegStream)), 1) : nullptr;
    if (block == nullptr) {
        // A stream that could not be written out (disk full, file-size
        // limit) is a failed write of the export, not a refused image; so
        // is one that memory ran short to keep.
        if ((temporary.file && std::ferror(temporary.file) != 0) || length >= 0)
            markWriteError(out);
        removeTemporaryFile(temporary);
        return nullptr;
    }
    auto *stream = new (block) JpegStream;
    stream->temporary = temporary;
    stream->length = length;
    return stream;
}

void writeJpegStream(OutputStream *out, const JpegStream *stream) {
    if (stream == nullptr) {
        writeInt32(out, 0);
        return;
    }
    writeInt32(out, int32_t(stream->length));
    copyStream(stream->temporary.file, out, stream->length);
}

void releaseJpegStream(JpegStream *stream) {
    if (stream == nullptr) return;
    removeTemporaryFile(stream->temporary);
    stream->~JpegStream();
    FreeSafe(stream);
}

int embedJpegImageInto(OutputStream *out, const uint8_t *pixels, int32_t width, int32_t height,
                       int32_t components) {
    JpegStream *stream = makeJpegStream(out, pixels, width, height, components);
    writeJpegStream(out, stream);
    releaseJpegStream(stream);
    return stream != nullptr ? 1 : 0;
}

int embedJpegImage(const uint8_t *pixels, int32_t width, int32_t height, int32_t components) {
    return embedJpegImageInto(gFilterState ? gFilterState->outFile : nullptr, pixels, width, height,
                              components);
}
