// mapping_chunk_reader.cpp -- passing over the "MAPP" chunk.
#include "transfer/mapping_chunk_reader.h"

#include "import/read_cursor.h"

int skipMappingChunk()
{
    constexpr uint64_t kFieldBytes = 20 * 4;
    int32_t imageLength = 0;
    if (!skipBytes(kFieldBytes) || !readInt32(&imageLength))
        return 0;
    if (imageLength < 0)
        return markCorrupt("MAPP: negative image length");
    return skipBytes(uint64_t(imageLength)) ? 1 : 0;
}
