// commands.h -- the filter's entry and command handler.
#ifndef C4DPLUG_COMMANDS_H
#define C4DPLUG_COMMANDS_H

#include <cstdint>

#include "host/types.h"

namespace c4dplug {

// 'EXIT' releases the record in the slot; 'OPEN' runs the command; any other
// selector does nothing.  Returns 0, or runCommand's result for 'OPEN'.
int32_t toolSHL(int32_t selector, void **stateSlot, HostArgList *args);

// Runs one command: "open" + path walks a Cinema 4D file, "save" + path
// [+ "shapes" + array] writes one (without "shapes", the whole scene).
// Returns 0, or 2 (with error 13827) for neither keyword
// (filtershell/commands.h).
int32_t runCommand(void **stateSlot, HostArgList *args);

}  // namespace c4dplug

#endif  // C4DPLUG_COMMANDS_H
