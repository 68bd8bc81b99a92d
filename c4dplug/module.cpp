// module.cpp -- the loadable filter's entry, the one name it exports to the
// host besides its registration resource (a resource table on POSIX
// systems, a resource script on Windows, both made by the build from
// registration_text.h).
#include "host/plugin.h"

#include "commands.h"

PLUGIN_EXPORT int32_t toolSHL(int32_t selector, void **stateSlot, HostArgList *args) {
    return c4dplug::toolSHL(selector, stateSlot, args);
}
