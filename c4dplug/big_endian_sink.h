// big_endian_sink.h -- gathers big-endian values into a block and writes the
// block to a stream in one call, so large arrays never cost one stream write
// per value.
//
// A sink must be flushed (or destroyed) before anything else writes to the
// same stream, so that bytes reach the file in the order they were put.
// Stream errors are left in the stream's error indicator for the caller.
#ifndef C4DPLUG_BIG_ENDIAN_SINK_H
#define C4DPLUG_BIG_ENDIAN_SINK_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace c4dplug {

// Stores v most significant byte first.
inline void storeBigEndian32(unsigned char *out, uint32_t v) {
    out[0] = static_cast<unsigned char>(v >> 24);
    out[1] = static_cast<unsigned char>(v >> 16);
    out[2] = static_cast<unsigned char>(v >> 8);
    out[3] = static_cast<unsigned char>(v);
}

inline uint32_t loadBigEndian32(const unsigned char *in) {
    return (uint32_t{in[0]} << 24) | (uint32_t{in[1]} << 16) |
           (uint32_t{in[2]} << 8) | uint32_t{in[3]};
}

class BigEndianSink {
public:
    explicit BigEndianSink(std::FILE *file) : file_(file) {}
    ~BigEndianSink() { flush(); }
    BigEndianSink(const BigEndianSink &) = delete;
    BigEndianSink &operator=(const BigEndianSink &) = delete;

    void putWord(uint32_t v) {
        if (kCapacity - used_ < 4) flush();
        storeBigEndian32(buffer_ + used_, v);
        used_ += 4;
    }
    void putInt(int32_t v) { putWord(static_cast<uint32_t>(v)); }
    void putFloat(float v) { putWord(std::bit_cast<uint32_t>(v)); }
    void putHalf(uint16_t v) {
        if (kCapacity - used_ < 2) flush();
        buffer_[used_++] = static_cast<unsigned char>(v >> 8);
        buffer_[used_++] = static_cast<unsigned char>(v);
    }
    // Room for `bytes` more bytes (at most 64), to be filled by the caller.
    unsigned char *claim(std::size_t bytes) {
        if (kCapacity - used_ < bytes) flush();
        unsigned char *at = buffer_ + used_;
        used_ += bytes;
        return at;
    }
    // Raw bytes, unchanged (tags, name text).
    void putBytes(const void *data, std::size_t size);
    // A run of 32-bit values (ints or floats), each put big-endian.
    void putWords(const void *words, std::size_t count);

    // Writes what is gathered to the stream.
    void flush();

private:
    static constexpr std::size_t kCapacity = 64 * 1024;
    std::FILE *file_;
    std::size_t used_ = 0;
    unsigned char buffer_[kCapacity];
};

} // namespace c4dplug

#endif // C4DPLUG_BIG_ENDIAN_SINK_H
