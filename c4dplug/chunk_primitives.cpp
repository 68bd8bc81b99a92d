// chunk_primitives.cpp -- file header, chunk headers and end markers.
#include <cstring>

#include "c4d_format.h"
#include "c4d_writer.h"

namespace c4dplug {

// Lays out file and chunk headers in plain byte arrays, so the same encoding serves both the first
// write through the stream and the later patch over it.
void c4dEncodeHeader(unsigned char out[16], int32_t bodyLength) {
    std::memcpy(out, kFileMagic, 4);
    byteorder::storeBig32(out + 4, static_cast<uint32_t>(bodyLength));
    std::memcpy(out + 8, kDocumentTag, 4);
    byteorder::storeBig32(out + 12, static_cast<uint32_t>(kDocumentConstant));
}

void c4dEncodeChunkHeader(unsigned char out[8], int32_t type, int32_t highByte, int32_t length) {
    // The type must fit in 24 bits, or the sum carries into the high byte; type 5020 with high
    // byte 1 gives 0x0100139C.
    const uint32_t id = static_cast<uint32_t>(type) + (static_cast<uint32_t>(highByte) << 24);
    byteorder::storeBig32(out, id);
    byteorder::storeBig32(out + 4, static_cast<uint32_t>(length));
}

int32_t c4dWriteHeader(FilterState *state) {
    // At this point bodyLength may still be a placeholder; the export driver writes 0 here and
    // patches it at the end.
    c4dEncodeHeader(state->outFile->claim(kFileHeaderSize), state->bodyLength);
    return kFileHeaderSize;
}

int32_t c4dWriteChunkHeader(FilterState *state, int32_t type, int32_t highByte, int32_t length) {
    c4dEncodeChunkHeader(state->outFile->claim(kChunkHeaderSize), type, highByte, length);
    return kChunkHeaderSize;
}

int32_t c4dWriteEndMarker(FilterState *state) {
    // The 8 bytes returned count towards an enclosing object chunk's length.
    return c4dWriteChunkHeader(state, kEndMarker, 0, 0);
}

}  // namespace c4dplug
