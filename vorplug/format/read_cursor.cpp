// read_cursor.cpp -- bounds-checked reads over the loaded file.
#include "format/read_cursor.h"

#include <cstring>

#include "byteorder/big_endian.h"

// Keeps one global read position over a loaded buffer, along with the first fault met while
// reading. resetReadCursor must run before a new buffer is read, since a fault otherwise stays.
// Reads check the bytes left, then copy and advance; a failed check records the fault and leaves
// the cursor where it was.
uint8_t *gReadBuffer = nullptr;
const uint8_t *gReadCursor = nullptr;
const uint8_t *gReadEnd = nullptr;

namespace {
const char *gCorruptReason = nullptr;
bool gOutOfMemory = false;
uint32_t gChunkTag = 0, gCorruptTag = 0;
std::size_t gChunkOffset = 0, gCorruptOffset = 0;

bool markFault(const char *why, bool outOfMemory) {
    // Later faults are ignored, so the reason, kind and chunk all describe the first one. The
    // reason pointer doubles as the fault flag, hence the fallback text for null; the text is not
    // copied and must outlive the fault.
    if (!gCorruptReason) {
        gCorruptReason = why ? why : "corrupt input";
        gOutOfMemory = outOfMemory;
        gCorruptTag = gChunkTag;
        gCorruptOffset = gChunkOffset;
    }
    return false;
}
}  // namespace

namespace vorplug {

void resetReadCursor(uint8_t *buffer, std::size_t length) {
    gReadBuffer = buffer;
    gReadCursor = buffer;
    gReadEnd = buffer ? buffer + length : nullptr;
    gCorruptReason = nullptr;
    gOutOfMemory = false;
    gChunkTag = gCorruptTag = 0;
    gChunkOffset = gCorruptOffset = 0;
}

bool markCorrupt(const char *why) { return markFault(why, false); }

bool markOutOfMemory(const char *why) { return markFault(why, true); }

bool readOutOfMemory() { return gCorruptReason != nullptr && gOutOfMemory; }

void beginChunk(uint32_t tag, std::size_t offset) {
    gChunkTag = tag;
    gChunkOffset = offset;
}

std::size_t readOffset() {
    return gReadCursor && gReadBuffer ? std::size_t(gReadCursor - gReadBuffer) : 0;
}

uint32_t corruptChunkTag() { return gCorruptTag; }

std::size_t corruptChunkOffset() { return gCorruptOffset; }

bool readCorrupt() { return gCorruptReason != nullptr; }

const char *readCorruptReason() { return gCorruptReason; }

std::size_t bytesRemaining() {
    // Reporting 0 after a fault makes size checks built on this fail for anything non-empty.
    if (gCorruptReason || !gReadCursor) return 0;
    return std::size_t(gReadEnd - gReadCursor);
}

bool need(uint64_t count) {
    // Tested separately because a count of 0 would pass the comparison below even after a fault.
    if (gCorruptReason) return false;
    if (count > bytesRemaining()) return markCorrupt(kDataEndEarly);
    return true;
}

bool readBytes(void *out, std::size_t length) {
    if (!need(length)) return false;
    // With no buffer loaded the cursor is null and a zero-length read still gets here; memcpy must
    // not be given a null pointer.
    if (length) std::memcpy(out, gReadCursor, length);
    gReadCursor += length;
    return true;
}

bool skipBytes(uint64_t length) {
    if (!need(length)) return false;
    gReadCursor += length;
    return true;
}

bool readTag(uint32_t *tag) {
    uint8_t bytes[4];
    if (!readBytes(bytes, 4)) return false;
    *tag = byteorder::loadBig32(bytes);
    return true;
}

bool readInt32(int32_t *value) { return readInt32Array(value, 1); }

bool readFloat32(float *value) { return readFloat32Array(value, 1); }

namespace {

// count four-byte values, each turned into machine order, straight from
// the loaded bytes.
[[nodiscard]] bool readWordArray(void *out, uint64_t count) {
    // Dividing keeps count * 4 from wrapping. The huge request to need cannot be met, so it
    // records the early end, or keeps an earlier fault, and returns false.
    if (count > bytesRemaining() / 4) return need(UINT64_MAX);
    byteorder::loadBig32Array(out, gReadCursor, std::size_t(count));
    gReadCursor += std::size_t(count) * 4;
    return true;
}

}  // namespace

bool readInt32Array(int32_t *out, uint64_t count) { return readWordArray(out, count); }

bool readFloat32Array(float *out, uint64_t count) { return readWordArray(out, count); }

}  // namespace vorplug
