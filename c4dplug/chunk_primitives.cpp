// chunk_primitives.cpp -- file header, chunk headers and end markers.
#include <cstring>

#include "big_endian_sink.h"
#include "c4d_format.h"
#include "c4d_writer.h"

namespace c4dplug {

int32_t c4dWriteHeader(FilterState *state) {
    unsigned char bytes[kFileHeaderSize];
    std::memcpy(bytes, kFileMagic, 4);
    storeBigEndian32(bytes + 4, static_cast<uint32_t>(state->bodyLength));
    std::memcpy(bytes + 8, kDocumentTag, 4);
    storeBigEndian32(bytes + 12, static_cast<uint32_t>(kDocumentConstant));
    std::fwrite(bytes, 1, sizeof bytes, state->outFile);
    return kFileHeaderSize;
}

int32_t c4dWriteChunkHeader(FilterState *state, int32_t type, int32_t highByte,
                            int32_t length) {
    const uint32_t id = static_cast<uint32_t>(type) + (static_cast<uint32_t>(highByte) << 24);
    unsigned char bytes[kChunkHeaderSize];
    storeBigEndian32(bytes, id);
    storeBigEndian32(bytes + 4, static_cast<uint32_t>(length));
    std::fwrite(bytes, 1, sizeof bytes, state->outFile);
    return kChunkHeaderSize;
}

int32_t c4dWriteEndMarker(FilterState *state) {
    return c4dWriteChunkHeader(state, kEndMarker, 0, 0);
}

} // namespace c4dplug
