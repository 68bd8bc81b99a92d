// big_endian.h -- loads and stores of big-endian values.
//
// Every multi-byte number of the VOR scene file, the Cinema 4D document and
// the material library's saved records is stored most significant byte
// first. These functions assemble and take apart such values with shifts,
// so they give the same bytes on a host of either byte order; the compilers
// turn each into one load or store and one byte swap.
#ifndef BYTEORDER_BIG_ENDIAN_H
#define BYTEORDER_BIG_ENDIAN_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace byteorder {

// Stores v at out[0..1] / out[0..3], most significant byte first.
inline void storeBig16(unsigned char *out, uint16_t v) {
    out[0] = static_cast<unsigned char>(v >> 8);
    out[1] = static_cast<unsigned char>(v);
}

inline void storeBig32(unsigned char *out, uint32_t v) {
    out[0] = static_cast<unsigned char>(v >> 24);
    out[1] = static_cast<unsigned char>(v >> 16);
    out[2] = static_cast<unsigned char>(v >> 8);
    out[3] = static_cast<unsigned char>(v);
}

// The value stored at in[0..1] / in[0..3], most significant byte first.
constexpr uint16_t loadBig16(const unsigned char *in) {
    return static_cast<uint16_t>((uint16_t{in[0]} << 8) | uint16_t{in[1]});
}

constexpr uint32_t loadBig32(const unsigned char *in) {
    return (uint32_t{in[0]} << 24) | (uint32_t{in[1]} << 16) | (uint32_t{in[2]} << 8) |
           uint32_t{in[3]};
}

// Floats travel as the bits of their 32-bit IEEE form.
inline void storeBigFloat(unsigned char *out, float v) {
    storeBig32(out, std::bit_cast<uint32_t>(v));
}
inline float loadBigFloat(const unsigned char *in) { return std::bit_cast<float>(loadBig32(in)); }

// A 32-bit / 16-bit value whose bytes, as it lies in memory, are the
// big-endian bytes of v: reversed with shifts on a little-endian host (the
// compilers turn it into one byte swap), unchanged on a big-endian one. The
// array forms below use it so that a whole run converts in one vectorised
// pass; swapping twice gives v back, so it serves loads and stores alike.
constexpr uint32_t bigEndianOrder(uint32_t v) {
    if constexpr (std::endian::native == std::endian::big) return v;
    return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
}

constexpr uint16_t bigEndianOrder(uint16_t v) {
    if constexpr (std::endian::native == std::endian::big) return v;
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}

// `count` values of type T (uint32_t or uint16_t, or values of their size
// such as floats) copied from `from` to `to`, each turned from machine
// order into big-endian order or back.
template <typename T>
inline void copyBigEndian(unsigned char *to, const unsigned char *from, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        T v;
        std::memcpy(&v, from + sizeof v * i, sizeof v);
        v = bigEndianOrder(v);
        std::memcpy(to + sizeof v * i, &v, sizeof v);
    }
}

// `count` 32-bit values (integers or floats, in machine order at `words`)
// stored one after another from `out`.
inline void storeBig32Array(unsigned char *out, const void *words, std::size_t count) {
    copyBigEndian<uint32_t>(out, static_cast<const unsigned char *>(words), count);
}

// `count` 32-bit values stored from `in`, into machine order at `words`.
inline void loadBig32Array(void *words, const unsigned char *in, std::size_t count) {
    copyBigEndian<uint32_t>(static_cast<unsigned char *>(words), in, count);
}

// `count` 16-bit values in machine order at `halves`, stored from `out`.
inline void storeBig16Array(unsigned char *out, const void *halves, std::size_t count) {
    copyBigEndian<uint16_t>(out, static_cast<const unsigned char *>(halves), count);
}

}  // namespace byteorder

#endif  // BYTEORDER_BIG_ENDIAN_H
