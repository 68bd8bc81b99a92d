// texture_buffer_chunk.cpp -- passing over the "TXBU" chunk.
#include "transfer/texture_buffer_chunk.h"

#include "format/read_cursor.h"

using namespace vorplug;  // the read cursor

int skipTextureBufferChunk() {
    int32_t values[9];
    uint8_t bytes[3];
    int32_t dataLength = 0;
    // Both integer runs share one array because their values are dropped.
    if (!readInt32Array(values, 4) || !readBytes(bytes, 3) || !readInt32Array(values, 9) ||
        !readInt32(&dataLength))
        return 0;
    // Checked before the cast, which would turn -1 into the largest uint64_t.
    if (dataLength < 0) return markCorrupt("TXBU: negative data length");
    return skipBytes(uint64_t(dataLength)) ? 1 : 0;
}
