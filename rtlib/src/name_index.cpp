// Name index: an open-addressing hash table of names (linear probing).
// Entries are never taken out one by one; a name no record holds any more
// stays as a free slot's marker until the next resize, which keeps only
// the entries still in use.
#include "name_index.h"

#include "rtlib/rtlib.h"

#include <cstdint>
#include <cstring>

using namespace rtlib;

namespace {

struct NameEntry {
    char name[RT_NAME_SIZE];
    uint32_t hash;
    uint32_t holders;      // records carrying the name
    uint32_t firstSuffix;  // as a base: search start, 0 when unknown
    uint32_t used;         // the slot holds a name
};

constexpr size_t kInitialCapacity = 16;

}  // namespace

struct rt_name_index {
    NameEntry *slots;
    size_t capacity;  // a power of two
    size_t used;      // slots holding a name, in use or not
    uint64_t seed;
    const void *head;
};

namespace {

// FNV-1a over the name, started from the index's own seed.
uint32_t hashName(const rt_name_index *index, const char *name) {
    uint64_t h = 1469598103934665603ull ^ index->seed;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; ++p) {
        h ^= *p;
        h *= 1099511628211ull;
    }
    return static_cast<uint32_t>(h ^ (h >> 32));
}

NameEntry *findSlot(const rt_name_index *index, const char *name, uint32_t hash) {
    size_t mask = index->capacity - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        NameEntry *entry = &index->slots[at];
        if (!entry->used) return entry;
        if (entry->hash == hash && std::strcmp(entry->name, name) == 0) return entry;
    }
}

bool live(const NameEntry *entry) {
    return entry->used && (entry->holders > 0 || entry->firstSuffix > 1);
}

// Moves the live entries into a table with room for twice as many again
// (load at most one half), and at least for `room` names more at that load;
// false when memory ran short (nothing changed).
bool rebuild(rt_name_index *index, size_t room) {
    size_t kept = 0;
    for (size_t i = 0; i < index->capacity; ++i) kept += live(&index->slots[i]);
    size_t capacity = kInitialCapacity;
    while (capacity < 4 * (kept + 1) || capacity < 2 * (kept + room)) capacity *= 2;
    NameEntry *slots = static_cast<NameEntry *>(rt_allocate(capacity, sizeof *slots));
    if (!slots) return false;
    NameEntry *old = index->slots;
    size_t oldCapacity = index->capacity;
    index->slots = slots;
    index->capacity = capacity;
    index->used = kept;
    for (size_t i = 0; i < oldCapacity; ++i)
        if (live(&old[i])) *findSlot(index, old[i].name, old[i].hash) = old[i];
    rt_release(old);
    return true;
}

// The entry of name, made when absent; null when memory ran short.
NameEntry *entryFor(rt_name_index *index, const char *name) {
    size_t length = std::strlen(name);
    if (length >= RT_NAME_SIZE) return nullptr;  // no record carries such a name
    uint32_t hash = hashName(index, name);
    NameEntry *entry = findSlot(index, name, hash);
    if (entry->used) return entry;
    if (2 * (index->used + 1) > index->capacity) {
        if (!rebuild(index, 1)) return nullptr;
        entry = findSlot(index, name, hash);
    }
    std::memset(entry, 0, sizeof *entry);
    std::memcpy(entry->name, name, length);
    entry->hash = hash;
    entry->used = 1;
    ++index->used;
    return entry;
}

const NameEntry *lookup(const rt_name_index *index, const char *name) {
    const NameEntry *entry = findSlot(index, name, hashName(index, name));
    return entry->used ? entry : nullptr;
}

}  // namespace

rt_name_index *rtlib::nameIndexNew() {
    rt_name_index *index = static_cast<rt_name_index *>(rt_allocate(1, sizeof *index));
    if (!index) return nullptr;
    index->slots = static_cast<NameEntry *>(rt_allocate(kInitialCapacity, sizeof *index->slots));
    if (!index->slots) {
        rt_release(index);
        return nullptr;
    }
    index->capacity = kInitialCapacity;
    index->seed = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(index)) * 0x9e3779b97f4a7c15ull;
    return index;
}

void rtlib::nameIndexFree(rt_name_index **index) {
    if (!index || !*index) return;
    rt_release((*index)->slots);
    rt_release(*index);
    *index = nullptr;
}

bool rtlib::nameIndexReserve(rt_name_index *index, size_t names) {
    return 2 * (index->used + names) <= index->capacity || rebuild(index, names);
}

bool rtlib::nameIndexInsert(rt_name_index *index, const char *name) {
    NameEntry *entry = entryFor(index, name);
    if (!entry) return false;
    ++entry->holders;
    return true;
}

unsigned rtlib::nameIndexErase(rt_name_index *index, const char *name) {
    NameEntry *entry = findSlot(index, name, hashName(index, name));
    if (!entry->used || entry->holders == 0) return 0;
    return --entry->holders;
}

bool rtlib::nameIndexContains(const rt_name_index *index, const char *name) {
    const NameEntry *entry = lookup(index, name);
    return entry && entry->holders > 0;
}

unsigned rtlib::nameIndexFirstSuffix(const rt_name_index *index, const char *base) {
    const NameEntry *entry = lookup(index, base);
    return entry && entry->firstSuffix > 1 ? entry->firstSuffix : 1;
}

void rtlib::nameIndexSetFirstSuffix(rt_name_index *index, const char *base, unsigned next) {
    // Without room the hint is simply not kept: searches start at 1.
    NameEntry *entry = entryFor(index, base);
    if (entry) entry->firstSuffix = next;
}

namespace {

void lower(NameEntry *entry, unsigned number) {
    if (entry->firstSuffix > number) entry->firstSuffix = number;
}

}  // namespace

void rtlib::nameIndexLowerSuffix(rt_name_index *index, const char *base, unsigned number) {
    NameEntry *entry = findSlot(index, base, hashName(index, base));
    if (entry->used) lower(entry, number);
}

void rtlib::nameIndexLowerSuffixPrefixed(rt_name_index *index, const char *prefix,
                                         size_t prefixLength, unsigned number) {
    for (size_t i = 0; i < index->capacity; ++i) {
        NameEntry *entry = &index->slots[i];
        if (entry->used && entry->firstSuffix > number && std::strlen(entry->name) > prefixLength &&
            std::memcmp(entry->name, prefix, prefixLength) == 0)
            lower(entry, number);
    }
}

const void *rtlib::nameIndexHead(const rt_name_index *index) { return index->head; }

void rtlib::nameIndexSetHead(rt_name_index *index, const void *head) { index->head = head; }
