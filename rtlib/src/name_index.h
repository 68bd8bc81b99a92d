/*
 * The index of the names one registry carries: how many records hold each
 * name, and per base name the least suffix number that may still be free.
 * A cache beside the registry: the registry stays the truth, and every
 * operation here may fail (memory) without changing what a name becomes.
 */
#ifndef RTLIB_NAME_INDEX_H
#define RTLIB_NAME_INDEX_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct rt_name_index rt_name_index;

/* A new empty index, or null when memory runs short. */
rt_name_index *rt_name_index_new(void);
void rt_name_index_free(rt_name_index **index);

/* One more record holds name; 0 when memory ran short (the index is then
 * no longer complete and must be dropped). */
int rt_name_index_insert(rt_name_index *index, const char *name);
/* One record fewer holds name; returns how many still do. */
unsigned rt_name_index_erase(rt_name_index *index, const char *name);
/* Whether any record holds name. */
int rt_name_index_contains(const rt_name_index *index, const char *name);

/* The suffix number from which a search for a free "<base>.N" may start:
 * every smaller number is known to be taken (1 when nothing is known). */
unsigned rt_name_index_first_suffix(const rt_name_index *index,
                                    const char *base);
/* Records that every suffix below next is taken for base. */
void rt_name_index_set_first_suffix(rt_name_index *index, const char *base,
                                    unsigned next);
/* Suffix `number` became free for base: the start of its search moves back
 * to it when it lay beyond. */
void rt_name_index_lower_suffix(rt_name_index *index, const char *base,
                                unsigned number);
/* Likewise for every base longer than prefix_length that begins with
 * prefix (the bases a shortened candidate name may stem from). */
void rt_name_index_lower_suffix_prefixed(rt_name_index *index,
                                         const char *prefix,
                                         size_t prefix_length,
                                         unsigned number);

/* The registry head the index was last kept in step with. */
const void *rt_name_index_head(const rt_name_index *index);
void rt_name_index_set_head(rt_name_index *index, const void *head);

#ifdef __cplusplus
}
#endif

#endif
