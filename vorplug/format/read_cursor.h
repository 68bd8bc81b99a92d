// read_cursor.h -- the bounds-checked cursor over a loaded VOR scene file.
//
// The import loads the whole (decompressed) file into gReadBuffer; every
// chunk reader takes its values through the functions here, which never
// read past gReadEnd.  A read that would pass the end, or a value a reader
// finds unusable, marks the input corrupt (markCorrupt); from then on every
// read fails.  Every read and every chunk reader is [[nodiscard]]: its
// caller looks at the result.  Chunk readers return 1 when their chunk was
// read and applied, 0 when it was not.
#ifndef VORPLUG_FORMAT_READ_CURSOR_H
#define VORPLUG_FORMAT_READ_CURSOR_H

#include <cstddef>
#include <cstdint>

extern uint8_t *gReadBuffer;        // the loaded file (host block), or null
extern const uint8_t *gReadCursor;  // next byte to read
extern const uint8_t *gReadEnd;     // one past the last loaded byte

// The cursor's functions carry generic names (need, readTag, markCorrupt):
// they live in namespace vorplug; a reader's source file takes them with
// `using namespace vorplug;`.
namespace vorplug {

// Points the cursor at `length` bytes from `buffer` and clears the corrupt mark.
void resetReadCursor(uint8_t *buffer, std::size_t length);

// The one place every corrupt-input path goes through; `why` is a short text
// kept for inspection.  Always returns false.
bool markCorrupt(const char *why);
// Like markCorrupt, for memory that could not be had: reading stops in the
// same way, but the input itself is not at fault.
bool markOutOfMemory(const char *why);
bool readCorrupt();               // true once markCorrupt has been called
const char *readCorruptReason();  // the first reason given, or null
bool readOutOfMemory();           // true when that reason came from markOutOfMemory

// The chunk being read, for telling where a fault lies: the driver names each
// chunk as its tag is read (tag 0 while a tag is awaited), with the offset of
// its first byte; the first fault keeps the chunk it happened in.
void beginChunk(uint32_t tag, std::size_t offset);
std::size_t readOffset();    // bytes from the start of the loaded file to the cursor
uint32_t corruptChunkTag();  // the chunk of the first fault (0: a tag was awaited)
std::size_t corruptChunkOffset();

// The reason every read that runs past the end gives.
inline constexpr const char kDataEndEarly[] = "data end inside the chunk";

// Bytes left after the cursor (0 once corrupt).
std::size_t bytesRemaining();
// True when `count` bytes remain; marks the input corrupt otherwise.
[[nodiscard]] bool need(uint64_t count);

// Tags are returned as the four characters packed first-most-significant
// (see tagValue), so they can be switched on.
[[nodiscard]] bool readTag(uint32_t *tag);
[[nodiscard]] bool readInt32(int32_t *value);
[[nodiscard]] bool readFloat32(float *value);
// Copies `length` bytes unchanged.
[[nodiscard]] bool readBytes(void *out, std::size_t length);
[[nodiscard]] bool skipBytes(uint64_t length);
// Whole arrays of big-endian 4-byte values, after one bounds check.
[[nodiscard]] bool readInt32Array(int32_t *out, uint64_t count);
[[nodiscard]] bool readFloat32Array(float *out, uint64_t count);

// "SHAP" -> 0x53484150.
constexpr uint32_t tagValue(const char (&text)[5]) {
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

}  // namespace vorplug

#endif  // VORPLUG_FORMAT_READ_CURSOR_H
