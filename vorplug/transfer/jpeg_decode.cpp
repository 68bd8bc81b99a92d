// jpeg_decode.cpp -- JPEG decompression of embedded texture images.
//
// As on the compression side, the JPEG library's fatal errors jump back
// into decompressImage through our error manager; decompressImage holds no
// object with a destructor, so nothing is skipped by the jump.
#include "transfer/jpeg_decode.h"

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "host/zureru.h"

namespace {

struct JpegErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" void leaveDecompression(j_common_ptr info) {
    auto *trap = reinterpret_cast<JpegErrorTrap *>(info->err);
    trap->manager.format_message(info, trap->message);
    std::longjmp(trap->jump, 1);
}

extern "C" void dropDecodeMessage(j_common_ptr) {}

// The output colour space for a stream of `components`; false when the
// count is not one we keep.
bool outputSpace(j_decompress_ptr info) {
    switch (info->num_components) {
    case 1: info->out_color_space = JCS_GRAYSCALE; return true;
    case 3: info->out_color_space = JCS_RGB; return true;
    case 4: info->out_color_space = info->jpeg_color_space; return true;  // no conversion
    default: return false;
    }
}

// C-style on purpose: see the file comment.
void decompressImage(const uint8_t *stream, std::size_t length, DecodedJpeg &result) {
    jpeg_decompress_struct info;
    JpegErrorTrap trap;
    uint8_t *volatile pixels = nullptr;
    std::memset(&info, 0, sizeof info);
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = leaveDecompression;
    trap.manager.output_message = dropDecodeMessage;
    trap.message[0] = '\0';
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_decompress(&info);
        if (pixels) FreeSafe(pixels);
        result.problem = "the JPEG data do not decode";
        return;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, const_cast<unsigned char *>(stream), static_cast<unsigned long>(length));
    jpeg_read_header(&info, TRUE);
    if (!outputSpace(&info)) {
        jpeg_destroy_decompress(&info);
        result.problem = "the JPEG stream has neither 1, 3 nor 4 components";
        return;
    }
    jpeg_start_decompress(&info);
    const uint64_t rowBytes = uint64_t(info.output_width) * uint64_t(info.output_components);
    const uint64_t bytes = rowBytes * uint64_t(info.output_height);
    if (bytes == 0 || bytes > kMaxDecodedBytes || info.output_width > uint32_t(INT32_MAX) ||
        info.output_height > uint32_t(INT32_MAX)) {
        jpeg_destroy_decompress(&info);
        result.problem = "the image is larger than 256 MiB of pixels";
        return;
    }
    if (bytes > kFreeDecodedBytes && bytes / kMostBytesPerStreamByte > length) {
        jpeg_destroy_decompress(&info);
        result.problem = "the JPEG data are far too short for the image size they give";
        return;
    }
    pixels = static_cast<uint8_t *>(AllocSafe(int32_t(bytes), 1));
    if (!pixels) {
        jpeg_destroy_decompress(&info);
        result.problem = "no memory for the image";
        return;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + uint64_t(info.output_scanline) * rowBytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    if (trap.manager.num_warnings > 0)
        result.problem = "the JPEG data are damaged (parts of the image are filled in)";
    result.pixels = pixels;
    result.width = int32_t(info.output_width);
    result.height = int32_t(info.output_height);
    result.components = info.output_components;
    jpeg_destroy_decompress(&info);
}

}  // namespace

DecodedJpeg decodeJpeg(const uint8_t *stream, std::size_t length) {
    DecodedJpeg result;
    if (stream == nullptr || length == 0) {
        result.problem = "the image is empty";
        return result;
    }
    if (length > std::size_t(ULONG_MAX)) {
        result.problem = "the JPEG data are too long";
        return result;
    }
    decompressImage(stream, length, result);
    return result;
}
