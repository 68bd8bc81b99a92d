// byteorder.cpp -- Reverse_write / Reverse_read and their buffer __dosBuf.
//
// Reverse_write fills a buffer that the host keeps (grown, never shrunk;
// reset() releases it) with each item byte-reversed; Reverse_read reverses in
// place the items of the last read, whose count the caller stored in
// __dosRes.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "hostinternal.h"

extern "C" {
void *__dosBuf = nullptr;
int32_t __dosRes = 0;
}

namespace standin::internal {

namespace {

std::size_t gDosCapacity = 0;

void reverseItems(unsigned char *bytes, std::size_t count, std::size_t size) {
    for (std::size_t i = 0; i < count; ++i, bytes += size) std::reverse(bytes, bytes + size);
}

}  // namespace

void resetByteOrder() {
    std::free(__dosBuf);
    __dosBuf = nullptr;
    gDosCapacity = 0;
    __dosRes = 0;
}

}  // namespace standin::internal

using namespace standin::internal;

extern "C" {

// Nothing happens for a null source, a non-positive count or size, or when
// the buffer cannot grow (it then keeps its old contents).
void Reverse_write(const void *data, int32_t count, int32_t size) {
    if (data == nullptr || count <= 0 || size <= 0) return;
    const std::size_t bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(size);
    if (bytes > gDosCapacity) {
        void *grown = std::realloc(__dosBuf, bytes);
        if (grown == nullptr) return;
        __dosBuf = grown;
        gDosCapacity = bytes;
    }
    std::memcpy(__dosBuf, data, bytes);
    reverseItems(static_cast<unsigned char *>(__dosBuf), static_cast<std::size_t>(count),
                 static_cast<std::size_t>(size));
}

// Reverses min(__dosRes, count) items; a negative __dosRes reverses none.
void Reverse_read(void *data, int32_t count, int32_t size) {
    if (data == nullptr || count <= 0 || size <= 0 || __dosRes <= 0) return;
    const int32_t items = std::min(__dosRes, count);
    reverseItems(static_cast<unsigned char *>(data), static_cast<std::size_t>(items),
                 static_cast<std::size_t>(size));
}

}  // extern "C"
