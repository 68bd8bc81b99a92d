// writer.cpp -- big-endian output primitives.
//
// Values are stored big-endian into a fixed staging buffer and written in
// large pieces, so a whole vertex array or face list costs a few fwrite
// calls and no allocation.
#include "format/writer.h"

#include <cstring>

#include "byteorder/big_endian.h"

namespace {

constexpr std::size_t kStagingBytes = 65536;

// A short fwrite lost bytes even if the stream did not mark itself.
bool gShortWrite = false;

// Stores `count` items of `size` bytes (1, 2 or 4) from `from` at `to`,
// each most significant byte first.
void storeItems(unsigned char *to, const unsigned char *from, std::size_t count, std::size_t size)
{
    if (size == 4)
        byteorder::storeBig32Array(to, from, count);
    else if (size == 2)
        byteorder::storeBig16Array(to, from, count);
    else
        std::memcpy(to, from, count * size);
}

} // namespace

void writeBytes(std::FILE *file, const void *data, std::size_t length)
{
    if (!file || length == 0)
        return;
    if (std::fwrite(data, 1, length, file) != length)
        gShortWrite = true;
}

void writeSwapped(std::FILE *file, const void *data, std::size_t count, std::size_t size)
{
    if (!file || count == 0 || size == 0)
        return;
    if (size == 1) {
        writeBytes(file, data, count);
        return;
    }
    unsigned char staging[kStagingBytes];
    const std::size_t perPiece = kStagingBytes / size;
    const auto *source = static_cast<const unsigned char *>(data);
    while (count > 0) {
        std::size_t items = count < perPiece ? count : perPiece;
        storeItems(staging, source, items, size);
        writeBytes(file, staging, items * size);
        source += items * size;
        count -= items;
    }
}

void writeTag(std::FILE *file, const char tag[4])
{
    writeSwapped(file, tag, 4, 1);
}

void writeInt32(std::FILE *file, int32_t value)
{
    writeSwapped(file, &value, 1, 4);
}

void writeFloat32(std::FILE *file, float value)
{
    writeSwapped(file, &value, 1, 4);
}

void writeByte(std::FILE *file, uint8_t value)
{
    writeSwapped(file, &value, 1, 1);
}

bool writeErrorSoFar(std::FILE *file)
{
    return !file || gShortWrite || std::ferror(file) != 0;
}

void markWriteError()
{
    gShortWrite = true;
}

void resetWriteError()
{
    gShortWrite = false;
}
