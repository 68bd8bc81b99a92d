// module.cpp -- the loadable filter's entry, the one name it exports to the
// host besides its registration resource (resource_table.cpp on POSIX
// systems, registration.rc on Windows).
#include "host/plugin.h"

#include "commands.h"

PLUGIN_EXPORT int32_t toolSHL(int32_t selector, void **stateSlot, HostArgList *args) {
    return c4dplug::toolSHL(selector, stateSlot, args);
}
