/*
 * plugin.h -- what a filter plug-in exports to the host: its entry toolSHL
 * and its resource table.
 *
 * Plug-ins are built with hidden visibility; PLUGIN_EXPORT marks the only
 * two symbols the host looks up (dlsym): "toolSHL" and "hostResourceTable".
 *
 * Resources stand in for a resource section: each entry is keyed by type,
 * name and language and holds its exact bytes (no terminator counted).
 */
#ifndef HOST_PLUGIN_H
#define HOST_PLUGIN_H

#include <stdint.h>
#include "host/api.h"
#include "host/types.h"

#ifdef __cplusplus
#define PLUGIN_EXPORT extern "C" HOST_PLUGIN_VISIBLE
extern "C" {
#else
#define PLUGIN_EXPORT HOST_PLUGIN_VISIBLE
#endif

/* Selectors: four ASCII characters, the first in the most significant byte. */
#define HOST_SELECTOR_OPEN 0x4F50454E /* 'OPEN' */
#define HOST_SELECTOR_EXIT 0x45584954 /* 'EXIT' */

typedef int32_t (*ToolSHLFn)(int32_t selector, void **stateSlot, HostArgList *args);

typedef struct HostResource {
    const char *type; /* e.g. "PELO" */
    const char *name; /* e.g. "MESSAGES" */
    int32_t language; /* e.g. 1036 */
    const unsigned char *bytes;
    uint32_t size;
} HostResource;

#define HOST_RESOURCE_MAGIC 0x52455331u /* "RES1" */

typedef struct HostResourceTable {
    uint32_t magic; /* HOST_RESOURCE_MAGIC */
    uint32_t count;
    const HostResource *entries;
} HostResourceTable;

#define HOST_ENTRY_SYMBOL "toolSHL"
#define HOST_RESOURCE_SYMBOL "hostResourceTable"

#ifdef __cplusplus
}
#endif

#endif /* HOST_PLUGIN_H */
