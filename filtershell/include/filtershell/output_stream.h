// output_stream.h -- the output of an export, for both filters: a large
// buffer in front of the file that gathers big-endian values and lets
// lengths already written be patched in place.
//
// Values reach the file in large writes, never one stream write per value.
// A patch of bytes still in the buffer costs nothing; a patch of bytes
// already written seeks there and back.  The first failed write, seek or
// short write marks the stream failed (so does fail(), for a part of the
// output that could not be made); from then on nothing more is written.
#ifndef FILTERSHELL_OUTPUT_STREAM_H
#define FILTERSHELL_OUTPUT_STREAM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "byteorder/big_endian.h"

namespace filtershell {

class OutputStream {
   public:
    // Largest claim() and patch(), in bytes.
    static constexpr std::size_t kMaxClaim = 64;

    // `file` is written from its start.  `buffer` (capacity bytes, at least
    // kMaxClaim) stays the caller's.
    OutputStream(std::FILE *file, unsigned char *buffer, std::size_t capacity)
        : file_(file), buffer_(buffer), capacity_(capacity) {}
    OutputStream(const OutputStream &) = delete;
    OutputStream &operator=(const OutputStream &) = delete;

    // Bytes put so far: the file position of the next byte.
    int64_t position() const { return flushed_ + static_cast<int64_t>(used_); }
    bool failed() const { return failed_; }
    // Counts the output as failed although no write did: a part of it could
    // not be made (memory ran short), so the file would silently lack it.
    void fail() { failed_ = true; }

    // Room for `bytes` more bytes (at most kMaxClaim), for the caller to fill.
    unsigned char *claim(std::size_t bytes) {
        if (capacity_ - used_ < bytes) flush();
        unsigned char *at = buffer_ + used_;
        used_ += bytes;
        return at;
    }
    void putWord(uint32_t v) { byteorder::storeBig32(claim(4), v); }
    void putInt(int32_t v) { putWord(static_cast<uint32_t>(v)); }
    void putFloat(float v) { byteorder::storeBigFloat(claim(4), v); }
    void putHalf(uint16_t v) { byteorder::storeBig16(claim(2), v); }
    // Raw bytes, unchanged (tags, name text).
    void putBytes(const void *data, std::size_t size);
    // A run of 32-bit values (ints or floats), each put big-endian.
    void putWords(const void *words, std::size_t count);
    // A run of 16-bit values, each put big-endian.
    void putHalves(const void *halves, std::size_t count);

    // Replaces `size` bytes (at most kMaxClaim) put earlier at `offset`.
    void patch(int64_t offset, const unsigned char *bytes, std::size_t size);

    // Goes back to `offset` (at most position()), dropping what was put
    // after it.  Bytes after it that reached the file already stay there
    // until written over, so the caller puts at least as many bytes again.
    void rewind(int64_t offset);

    // Writes the buffered bytes to the file; false once the stream failed.
    bool flush();

   private:
    // A run of `count` items of `size` bytes, stored by `store` in pieces
    // that fit the buffer.
    void putItems(const void *items, std::size_t count, std::size_t size,
                  void (*store)(unsigned char *, const void *, std::size_t));

    std::FILE *file_;
    unsigned char *buffer_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    int64_t flushed_ = 0;  // bytes already handed to the file
    bool failed_ = false;
};

}  // namespace filtershell

#endif  // FILTERSHELL_OUTPUT_STREAM_H
