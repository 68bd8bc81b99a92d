// The index of the names one registry carries: how many records hold each
// name, and per base name the least suffix number that may still be free.
// A cache beside the registry: the registry stays the truth, and every
// operation here may fail (memory) without changing what a name becomes.
#ifndef RTLIB_NAME_INDEX_H
#define RTLIB_NAME_INDEX_H

#include <cstddef>

struct rt_name_index;

namespace rtlib {

// A new empty index, or null when memory runs short.
rt_name_index *nameIndexNew();
void nameIndexFree(rt_name_index **index);

// Room for `names` more names, so that inserting them cannot fail; false
// when memory ran short (the index is unchanged and still complete).
bool nameIndexReserve(rt_name_index *index, std::size_t names);
// One more record holds name; false when memory ran short (the index is
// then no longer complete and must be dropped).
bool nameIndexInsert(rt_name_index *index, const char *name);
// One record fewer holds name; returns how many still do.
unsigned nameIndexErase(rt_name_index *index, const char *name);
// Whether any record holds name.
bool nameIndexContains(const rt_name_index *index, const char *name);

// The suffix number from which a search for a free "<base>.N" may start:
// every smaller number is known to be taken (1 when nothing is known).
unsigned nameIndexFirstSuffix(const rt_name_index *index, const char *base);
// Records that every suffix below next is taken for base.
void nameIndexSetFirstSuffix(rt_name_index *index, const char *base, unsigned next);
// Suffix `number` became free for base: the start of its search moves back
// to it when it lay beyond.
void nameIndexLowerSuffix(rt_name_index *index, const char *base, unsigned number);
// Likewise for every base longer than prefixLength that begins with
// prefix (the bases a shortened candidate name may stem from).
void nameIndexLowerSuffixPrefixed(rt_name_index *index, const char *prefix,
                                  std::size_t prefixLength, unsigned number);

// The registry head the index was last kept in step with.
const void *nameIndexHead(const rt_name_index *index);
void nameIndexSetHead(rt_name_index *index, const void *head);

}  // namespace rtlib

#endif
