// byte_order.h -- the one conversion between the file's big-endian 4-byte
// values and the machine's, used by the writer and the read cursor alike.
#ifndef VORPLUG_FORMAT_BYTE_ORDER_H
#define VORPLUG_FORMAT_BYTE_ORDER_H

#include <cstddef>
#include <cstdint>
#include <cstring>

// Copies `count` 4-byte values from `in` to `out`, the bytes of each
// reversed, in one pass (big-endian to machine order on a little-endian
// machine, and back).  The two ranges must not overlap.  Written with
// shifts, which compilers turn into vector code on every target.
inline void copyReversedWords(void *out, const void *in, std::size_t count)
{
    auto *to = static_cast<unsigned char *>(out);
    const auto *from = static_cast<const unsigned char *>(in);
    for (std::size_t i = 0; i < count; ++i) {
        uint32_t v;
        std::memcpy(&v, from + 4 * i, 4);
        v = (v >> 24) | ((v >> 8) & 0x0000ff00u) | ((v << 8) & 0x00ff0000u) | (v << 24);
        std::memcpy(to + 4 * i, &v, 4);
    }
}

#endif // VORPLUG_FORMAT_BYTE_ORDER_H
