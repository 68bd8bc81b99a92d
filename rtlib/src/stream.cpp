// Record streams: the growing block of a save and the bounded cursor of a
// load. Values are stored most significant byte first through
// byteorder/big_endian.h, so the encoding is the same on any host byte order. Every put
// and get checks the room left by subtraction before it touches a byte.
#include "rtlib/records.h"

#include <cstring>

#include "byteorder/big_endian.h"

namespace {

// Writes and reads records as consecutive big-endian values at one cursor in one byte block. For a
// save, rt_stream_new and rt_stream_reserve provide the room, and each put stores at the cursor
// and moves it on; a put does not grow the block, so room must be reserved first. A load must call
// the gets in the order of the puts, since the values carry no type marks. Puts return 1 on
// failure and gets a negative number, and either way the cursor stays where it was.
inline uint32_t roundUp4(uint64_t n) { return static_cast<uint32_t>((n + 3u) & ~uint64_t{3}); }

// The cursor is compared first because the unsigned difference would wrap if it lay past the
// capacity, and cursor + n is avoided because that sum could wrap too. With capacity 16 and cursor
// 12, n = 4 fits and n = 5 does not.
inline bool fits(const rt_stream *s, uint32_t n) {
    return s->cursor <= s->capacity && n <= s->capacity - s->cursor;
}

// Characters of a fixed-size field, never counting past its last byte.
inline uint32_t fieldLength(const char *text, uint32_t fieldSize) {
    if (!text || fieldSize == 0) return 0;
    uint32_t n = 0;
    while (n < fieldSize - 1 && text[n] != '\0') ++n;
    return n;
}

}  // namespace

rt_stream *rt_stream_new(uint32_t initial) {
    auto *s = static_cast<rt_stream *>(rt_allocate(1, sizeof(rt_stream)));
    if (!s) return nullptr;
    const uint64_t capacity = roundUp4(initial);
    if (capacity > UINT32_MAX) {
        rt_release(s);
        return nullptr;
    }
    if (capacity != 0) {
        s->buffer = static_cast<unsigned char *>(rt_allocate(capacity, 1));
        if (!s->buffer) {
            rt_release(s);
            return nullptr;
        }
    }
    s->cursor = 0;
    s->capacity = static_cast<uint32_t>(capacity);
    return s;
}

// Releases the stream record alone. The buffer is not released here, so its pointer must be taken
// from the stream before this call.
void rt_stream_free(rt_stream **stream) {
    if (!stream || !*stream) return;
    rt_release(*stream);
    *stream = nullptr;
}

// Adds n bytes, rounded up to a multiple of four, to the capacity, whatever room is still unused:
// capacity 8 and n = 5 give 16. The sum is made in 64 bits so that the limit check sees its true
// value. On failure the stream keeps its old block and capacity.
int rt_stream_reserve(rt_stream *stream, uint32_t n) {
    if (!stream) return 1;
    const uint64_t grown = uint64_t{stream->capacity} + ((uint64_t{n} + 3u) & ~uint64_t{3});
    if (grown > UINT32_MAX) return 1;
    if (grown == stream->capacity) return 0;
    // The result goes into a local first, since a failed resize leaves the old block allocated and
    // stream->buffer must still point to it.
    unsigned char *buffer =
        stream->buffer
            ? static_cast<unsigned char *>(rt_resize(stream->buffer, static_cast<size_t>(grown)))
            : static_cast<unsigned char *>(rt_allocate(static_cast<size_t>(grown), 1));
    if (!buffer) return 1;
    // The resize hook does not clear what it adds; the block handed to the
    // caller must hold zeros after the record.
    std::memset(buffer + stream->capacity, 0, static_cast<size_t>(grown - stream->capacity));
    stream->buffer = buffer;
    stream->capacity = static_cast<uint32_t>(grown);
    return 0;
}

uint32_t rt_stream_remaining(const rt_stream *stream) {
    if (!stream || stream->cursor > stream->capacity) return 0;
    return stream->capacity - stream->cursor;
}

uint32_t rt_stream_string_length(const char *text, uint32_t fieldSize) {
    const uint32_t n = fieldLength(text, fieldSize);
    // Adding 4 before rounding down leaves room for at least one zero byte: 3 characters take 4
    // bytes, 4 take 8. If fieldSize is a multiple of four, the result never exceeds it, which
    // rt_stream_get_string requires.
    return n == 0 ? 0 : (n + 4u) & ~3u;
}

int rt_stream_put_version(rt_stream *stream, uint16_t version) {
    if (!fits(stream, 2)) return 1;
    byteorder::storeBig16(stream->buffer + stream->cursor, version);
    stream->cursor += 2;
    return 0;
}

int rt_stream_put_int(rt_stream *stream, int32_t value) {
    if (!fits(stream, 4)) return 1;
    byteorder::storeBig32(stream->buffer + stream->cursor, static_cast<uint32_t>(value));
    stream->cursor += 4;
    return 0;
}

int rt_stream_put_float(rt_stream *stream, float value) {
    if (!fits(stream, 4)) return 1;
    byteorder::storeBigFloat(stream->buffer + stream->cursor, value);
    stream->cursor += 4;
    return 0;
}

int rt_stream_put_vector(rt_stream *stream, const float value[3]) {
    // Room for all three floats is checked at once, so the single puts cannot fail and no partial
    // vector is written.
    if (!fits(stream, 12)) return 1;
    for (int i = 0; i < 3; ++i) rt_stream_put_float(stream, value[i]);
    return 0;
}

int rt_stream_put_pair(rt_stream *stream, const float value[2]) {
    if (!fits(stream, 8)) return 1;
    rt_stream_put_float(stream, value[0]);
    rt_stream_put_float(stream, value[1]);
    return 0;
}

int rt_stream_put_flag(rt_stream *stream, int present) {
    return rt_stream_put_int(stream, present ? 1 : 0);
}

// An end mark is the same zero word that rt_stream_put_flag writes for an absent item.
int rt_stream_put_end(rt_stream *stream) { return rt_stream_put_int(stream, 0); }

int rt_stream_put_reserved(rt_stream *stream, uint32_t count) {
    if (!fits(stream, count)) return 1;
    std::memset(stream->buffer + stream->cursor, 0, count);
    stream->cursor += count;
    return 0;
}

int rt_stream_put_string(rt_stream *stream, const char *text, uint32_t fieldSize) {
    const uint32_t n = fieldLength(text, fieldSize);
    const uint32_t padded = n == 0 ? 0 : (n + 4u) & ~3u;
    if (!fits(stream, 4) || !fits(stream, 4 + padded)) return 1;
    // The stored length counts the padding, not just the characters; an empty or null text is this
    // zero word alone.
    rt_stream_put_int(stream, static_cast<int32_t>(padded));
    if (padded == 0) return 0;
    std::memcpy(stream->buffer + stream->cursor, text, n);
    // Between one and four zero bytes follow the text, so the stored string is always terminated.
    std::memset(stream->buffer + stream->cursor + n, 0, padded - n);
    stream->cursor += padded;
    return 0;
}

int rt_stream_get_version(rt_stream *stream, uint16_t *version) {
    if (!fits(stream, 2)) return -1;
    *version = byteorder::loadBig16(stream->buffer + stream->cursor);
    stream->cursor += 2;
    return 0;
}

int rt_stream_get_int(rt_stream *stream, int32_t *value) {
    if (!fits(stream, 4)) return -1;
    *value = static_cast<int32_t>(byteorder::loadBig32(stream->buffer + stream->cursor));
    stream->cursor += 4;
    return 0;
}

int rt_stream_get_float(rt_stream *stream, float *value) {
    if (!fits(stream, 4)) return -1;
    *value = byteorder::loadBigFloat(stream->buffer + stream->cursor);
    stream->cursor += 4;
    return 0;
}

int rt_stream_get_vector(rt_stream *stream, float value[3]) {
    if (!fits(stream, 12)) return -1;
    for (int i = 0; i < 3; ++i) rt_stream_get_float(stream, &value[i]);
    return 0;
}

int rt_stream_get_pair(rt_stream *stream, float value[2]) {
    if (!fits(stream, 8)) return -1;
    rt_stream_get_float(stream, &value[0]);
    rt_stream_get_float(stream, &value[1]);
    return 0;
}

int rt_stream_get_flag(rt_stream *stream, int *present) {
    int32_t word;
    if (rt_stream_get_int(stream, &word)) return -1;
    *present = word != 0;
    return 0;
}

int rt_stream_skip(rt_stream *stream, uint32_t count) {
    if (!fits(stream, count)) return -1;
    stream->cursor += count;
    return 0;
}

// Returns -1 when the stream is too short and -2 when the length or the text is not acceptable for
// the field. The length is read without moving the cursor, and the field is written only after all
// checks have passed.
int rt_stream_get_string(rt_stream *stream, char *field, uint32_t fieldSize) {
    if (!fits(stream, 4)) return -1;
    const int32_t length =
        static_cast<int32_t>(byteorder::loadBig32(stream->buffer + stream->cursor));
    if (length < 0 || static_cast<uint32_t>(length) > fieldSize) return -2;
    const uint32_t n = static_cast<uint32_t>(length);
    if (!fits(stream, 4) || n > stream->capacity - stream->cursor - 4) return -1;
    const unsigned char *bytes = stream->buffer + stream->cursor + 4;
    // The copy below brings its own terminator only if one lies within the n bytes.
    if (n != 0 && !std::memchr(bytes, 0, n)) return -2;
    if (n == 0) {
        if (fieldSize) field[0] = '\0';
    } else {
        std::memcpy(field, bytes, n);
    }
    stream->cursor += 4 + n;
    return 0;
}
