// writer.cpp -- big-endian output primitives over the export's stream.
#include "format/writer.h"

// Hands export items to the stream by size: 4 as words, 2 as halves, others as plain bytes. With a
// null stream writes are dropped, yet writeErrorSoFar still reports failure.
void writeBytes(OutputStream *file, const void *data, std::size_t length) {
    if (!file || length == 0) return;
    file->putBytes(data, length);
}

void writeSwapped(OutputStream *file, const void *data, std::size_t count, std::size_t size) {
    if (!file || count == 0 || size == 0) return;
    if (size == 4)
        file->putWords(data, count);
    else if (size == 2)
        file->putHalves(data, count);
    else
        file->putBytes(data, count * size);
}

// Four items of one byte, not one of four, so the characters keep their order whatever the
// machine's byte order.
void writeTag(OutputStream *file, const char tag[4]) { writeSwapped(file, tag, 4, 1); }

void writeInt32(OutputStream *file, int32_t value) { writeSwapped(file, &value, 1, 4); }

void writeFloat32(OutputStream *file, float value) { writeSwapped(file, &value, 1, 4); }

void writeByte(OutputStream *file, uint8_t value) { writeSwapped(file, &value, 1, 1); }

bool writeErrorSoFar(const OutputStream *file) { return !file || file->failed(); }

void markWriteError(OutputStream *file) {
    if (file) file->fail();
}
