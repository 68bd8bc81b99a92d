// plugin_entry.cpp -- the module's entry, the one name it exports to the
// host besides its registration resource (a resource table on POSIX
// systems, a resource script on Windows, both made by the build from
// registration_text.h).  Everything else stays hidden.
#include "host/plugin.h"
#include "shell/run_command.h"

// 'OPEN' runs one command, 'EXIT' releases the record in the slot; any other
// selector does nothing.
PLUGIN_EXPORT int32_t toolSHL(int32_t selector, void **stateSlot, HostArgList *args) {
    return runSelector(selector, stateSlot, args);
}
