// jpeg_decode.h -- decoding the JPEG stream of an image-mapped texture.
//
// The stream is read straight from the memory of the loaded file.  Three
// components decode as RGB, one as grey, four as four raw components (the
// export stores RGBA that way, without colour conversion).  Other component
// counts, and images whose pixels would take more than kMaxDecodedBytes,
// are refused before any pixel memory is allocated.
#ifndef VORPLUG_TRANSFER_JPEG_DECODE_H
#define VORPLUG_TRANSFER_JPEG_DECODE_H

#include <cstddef>
#include <cstdint>

// The largest decoded image accepted: 256 MiB of pixels.
inline constexpr uint64_t kMaxDecodedBytes = uint64_t{1} << 28;
inline constexpr uint64_t kFreeDecodedBytes = uint64_t{1} << 24;
inline constexpr uint64_t kMostBytesPerStreamByte = 1024;

struct DecodedJpeg {
    uint8_t *pixels = nullptr;  // AllocSafe block, rows from the top; null on failure
    int32_t width = 0;
    int32_t height = 0;
    int32_t components = 0;    // 1, 3 or 4
    const char *problem = "";  // why decoding failed (static text)
};

// Decodes `length` bytes at `stream`.  Never ends the process and prints
// nothing; on failure `pixels` is null and `problem` says why.  A stream
// the library could read only in part (cut short, damaged data) gives its
// pixels with the missing parts filled in, and `problem` says so.  The caller
// frees `pixels` with FreeSafe.
DecodedJpeg decodeJpeg(const uint8_t *stream, std::size_t length);

#endif  // VORPLUG_TRANSFER_JPEG_DECODE_H
