// arrays.cpp -- host arrays of pointers: the handle points at the first
// entry, the length and capacity are kept in the block header in front.
#include <cstring>

#include "hostinternal.h"
#include "zureru/blocks.h"

namespace standin::internal {

namespace {

constexpr std::size_t kFirstCapacity = 8;

BlockHeader *arrayHeader(void *array) {
    BlockHeader *header = headerOf(array);
    if (header == nullptr || header->kind != static_cast<uint32_t>(BlockKind::Array))
        return nullptr;
    return header;
}

}  // namespace

HostShape **allocateArray(std::size_t length) {
    const std::size_t capacity = length < kFirstCapacity ? kFirstCapacity : length;
    if (capacity > static_cast<std::size_t>(INT32_MAX)) return nullptr;
    void *entries = allocateBlock(BlockKind::Array, capacity * sizeof(void *));
    if (entries == nullptr) return nullptr;
    headerOf(entries)->length = length;
    return static_cast<HostShape **>(entries);
}

}  // namespace standin::internal

using namespace standin::internal;

extern "C" {

// Entries of an array; 0 for null or for a block that is not an array.
int32_t arraySize(void *array) {
    BlockHeader *header = arrayHeader(array);
    return header == nullptr ? 0 : static_cast<int32_t>(header->length);
}

// A new array with the same entries; null for null or on failure.
void *arrayCopy(void *array) {
    BlockHeader *header = arrayHeader(array);
    if (header == nullptr) return nullptr;
    HostShape **copy = allocateArray(header->length);
    if (copy != nullptr && header->length > 0)
        std::memcpy(copy, array, header->length * sizeof(void *));
    return copy;
}

// Appends `item`; the capacity doubles when full.  Null starts a new array.
// On failure returns null and leaves the old array as it was.
void *arrayAddEntry(void *array, void *item) {
    if (array == nullptr) {
        array = allocateArray(0);
        if (array == nullptr) return nullptr;
    }
    BlockHeader *header = arrayHeader(array);
    if (header == nullptr) return nullptr;
    const std::size_t capacity = header->size / sizeof(void *);
    if (header->length == capacity) {
        if (capacity >= static_cast<std::size_t>(INT32_MAX)) return nullptr;
        BlockHeader *moved = resizeBlock(header, capacity * 2 * sizeof(void *));
        if (moved == nullptr) return nullptr;
        header = moved;
    }
    auto **entries = reinterpret_cast<void **>(header + 1);
    entries[header->length++] = item;
    return entries;
}

}  // extern "C"

namespace standin {

HostShape **newArray(const std::vector<HostShape *> &shapes) {
    HostShape **array = internal::allocateArray(shapes.size());
    if (array != nullptr && !shapes.empty())
        std::memcpy(array, shapes.data(), shapes.size() * sizeof(HostShape *));
    return array;
}

}  // namespace standin
