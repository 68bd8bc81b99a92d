/*
 * Name index: an open-addressing hash table of names (linear probing).
 * Entries are never taken out one by one; a name no record holds any more
 * stays as a free slot's marker until the next resize, which keeps only
 * the entries still in use.
 */
#include "name_index.h"

#include "rtlib/rtlib.h"

#include <stdint.h>
#include <string.h>

typedef struct name_entry {
  char name[RT_NAME_SIZE];
  uint32_t hash;
  uint32_t holders;      /* records carrying the name */
  uint32_t first_suffix; /* as a base: search start, 0 when unknown */
  uint32_t used;         /* the slot holds a name */
} name_entry;

struct rt_name_index {
  name_entry *slots;
  size_t capacity; /* a power of two */
  size_t used;     /* slots holding a name, in use or not */
  uint64_t seed;
  const void *head;
};

enum { k_initial_capacity = 16 };

/* FNV-1a over the name, started from the index's own seed. */
static uint32_t hash_name(const rt_name_index *index, const char *name) {
  uint64_t h = 1469598103934665603ull ^ index->seed;
  for (const unsigned char *p = (const unsigned char *)name; *p; ++p) {
    h ^= *p;
    h *= 1099511628211ull;
  }
  return (uint32_t)(h ^ (h >> 32));
}

static name_entry *find_slot(const rt_name_index *index, const char *name,
                             uint32_t hash) {
  size_t mask = index->capacity - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    name_entry *entry = &index->slots[at];
    if (!entry->used) return entry;
    if (entry->hash == hash && strcmp(entry->name, name) == 0) return entry;
  }
}

static int live(const name_entry *entry) {
  return entry->used && (entry->holders > 0 || entry->first_suffix > 1);
}

/* Moves the live entries into a table with room for twice as many again
 * (load at most one half); 0 when memory ran short (nothing changed). */
static int rebuild(rt_name_index *index) {
  size_t kept = 0;
  for (size_t i = 0; i < index->capacity; ++i) kept += live(&index->slots[i]);
  size_t capacity = k_initial_capacity;
  while (capacity < 4 * (kept + 1)) capacity *= 2;
  name_entry *slots = rt_allocate(capacity, sizeof *slots);
  if (!slots) return 0;
  name_entry *old = index->slots;
  size_t old_capacity = index->capacity;
  index->slots = slots;
  index->capacity = capacity;
  index->used = kept;
  for (size_t i = 0; i < old_capacity; ++i)
    if (live(&old[i])) *find_slot(index, old[i].name, old[i].hash) = old[i];
  rt_release(old);
  return 1;
}

/* The entry of name, made when absent; null when memory ran short. */
static name_entry *entry_for(rt_name_index *index, const char *name) {
  size_t length = strlen(name);
  if (length >= RT_NAME_SIZE) return NULL; /* no record carries such a name */
  uint32_t hash = hash_name(index, name);
  name_entry *entry = find_slot(index, name, hash);
  if (entry->used) return entry;
  if (2 * (index->used + 1) > index->capacity) {
    if (!rebuild(index)) return NULL;
    entry = find_slot(index, name, hash);
  }
  memset(entry, 0, sizeof *entry);
  memcpy(entry->name, name, length);
  entry->hash = hash;
  entry->used = 1;
  ++index->used;
  return entry;
}

static const name_entry *lookup(const rt_name_index *index,
                                const char *name) {
  const name_entry *entry = find_slot(index, name, hash_name(index, name));
  return entry->used ? entry : NULL;
}

rt_name_index *rt_name_index_new(void) {
  rt_name_index *index = rt_allocate(1, sizeof *index);
  if (!index) return NULL;
  index->slots = rt_allocate(k_initial_capacity, sizeof *index->slots);
  if (!index->slots) {
    rt_release(index);
    return NULL;
  }
  index->capacity = k_initial_capacity;
  index->seed = (uint64_t)(uintptr_t)index * 0x9e3779b97f4a7c15ull;
  return index;
}

void rt_name_index_free(rt_name_index **index) {
  if (!index || !*index) return;
  rt_release((*index)->slots);
  rt_release(*index);
  *index = NULL;
}

int rt_name_index_insert(rt_name_index *index, const char *name) {
  name_entry *entry = entry_for(index, name);
  if (!entry) return 0;
  ++entry->holders;
  return 1;
}

unsigned rt_name_index_erase(rt_name_index *index, const char *name) {
  name_entry *entry = find_slot(index, name, hash_name(index, name));
  if (!entry->used || entry->holders == 0) return 0;
  return --entry->holders;
}

int rt_name_index_contains(const rt_name_index *index, const char *name) {
  const name_entry *entry = lookup(index, name);
  return entry && entry->holders > 0;
}

unsigned rt_name_index_first_suffix(const rt_name_index *index,
                                    const char *base) {
  const name_entry *entry = lookup(index, base);
  return entry && entry->first_suffix > 1 ? entry->first_suffix : 1;
}

void rt_name_index_set_first_suffix(rt_name_index *index, const char *base,
                                    unsigned next) {
  /* Without room the hint is simply not kept: searches start at 1. */
  name_entry *entry = entry_for(index, base);
  if (entry) entry->first_suffix = next;
}

static void lower(name_entry *entry, unsigned number) {
  if (entry->first_suffix > number) entry->first_suffix = number;
}

void rt_name_index_lower_suffix(rt_name_index *index, const char *base,
                                unsigned number) {
  name_entry *entry = find_slot(index, base, hash_name(index, base));
  if (entry->used) lower(entry, number);
}

void rt_name_index_lower_suffix_prefixed(rt_name_index *index,
                                         const char *prefix,
                                         size_t prefix_length,
                                         unsigned number) {
  for (size_t i = 0; i < index->capacity; ++i) {
    name_entry *entry = &index->slots[i];
    if (entry->used && entry->first_suffix > number &&
        strlen(entry->name) > prefix_length &&
        memcmp(entry->name, prefix, prefix_length) == 0)
      lower(entry, number);
  }
}

const void *rt_name_index_head(const rt_name_index *index) {
  return index->head;
}

void rt_name_index_set_head(rt_name_index *index, const void *head) {
  index->head = head;
}
