// writer.cpp -- big-endian output primitives.
//
// Values are swapped through a fixed staging buffer and written in large
// pieces, so a whole vertex array or face list costs a few fwrite calls and
// no allocation.  The bytes are those of one swapped copy written at once.
#include "format/writer.h"

#include <cstring>

#include "format/byte_order.h"

namespace {

constexpr std::size_t kStagingBytes = 65536;

// A short fwrite lost bytes even if the stream did not mark itself.
bool gShortWrite = false;

void swapItem(unsigned char *item, std::size_t size)
{
    for (std::size_t lo = 0, hi = size - 1; lo < hi; ++lo, --hi) {
        unsigned char t = item[lo];
        item[lo] = item[hi];
        item[hi] = t;
    }
}

} // namespace

void swapBytes(void *data, std::size_t count, std::size_t size)
{
    auto *bytes = static_cast<unsigned char *>(data);
    if (size < 2)
        return;
    for (std::size_t i = 0; i < count; ++i)
        swapItem(bytes + i * size, size);
}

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
        if (size == 4) {
            copyReversedWords(staging, source, items); // one pass: copy and swap together
        } else {
            std::memcpy(staging, source, items * size);
            swapBytes(staging, items, size);
        }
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
