// big_endian_sink.cpp -- block conversion of big-endian values.
#include "big_endian_sink.h"

namespace c4dplug {

// Fills the sink's block from raw bytes or 32-bit words and hands it to fwrite when the next piece
// finds no room. Both put methods loop, so a run longer than the block is split across several
// flushes.
void BigEndianSink::putBytes(const void *data, std::size_t size) {
    const auto *bytes = static_cast<const unsigned char *>(data);
    while (size > 0) {
        if (used_ == kCapacity) flush();
        std::size_t n = kCapacity - used_;
        if (n > size) n = size;
        std::memcpy(buffer_ + used_, bytes, n);
        used_ += n;
        bytes += n;
        size -= n;
    }
}

void BigEndianSink::putWords(const void *words, std::size_t count) {
    const auto *in = static_cast<const unsigned char *>(words);
    while (count > 0) {
        // A word is never split between blocks: with 65534 of the 65536 bytes used, the block goes
        // out two bytes short.
        if (kCapacity - used_ < 4) flush();
        std::size_t n = (kCapacity - used_) / 4;
        if (n > count) n = count;
        unsigned char *out = buffer_ + used_;
        for (std::size_t i = 0; i < n; ++i) {
            uint32_t v;
            std::memcpy(&v, in + 4 * i, 4);
            storeBigEndian32(out + 4 * i, v);
        }
        used_ += 4 * n;
        in += 4 * n;
        count -= n;
    }
}

void BigEndianSink::flush() {
    if (used_ > 0 && file_ != nullptr) std::fwrite(buffer_, 1, used_, file_);
    used_ = 0;
}

} // namespace c4dplug
