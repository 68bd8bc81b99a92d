// run_command.h -- one command of the host's argument protocol.
#ifndef VORPLUG_SHELL_RUN_COMMAND_H
#define VORPLUG_SHELL_RUN_COMMAND_H

#include <cstdint>

#include "host/types.h"

// Runs the command in `args` through the shared protocol
// (filtershell/commands.h): "open" + path imports, else "save" + path
// [+ "shapes" + array] exports; error 13827 and alert 5635 as it says.  A fresh FilterState goes into *stateSlot
// (a record an earlier command left there is released first).
// Returns 0 when a command was recognised (also when it failed and the user
// was alerted), 2 when the list holds neither "open" nor "save".
int32_t runCommand(void **stateSlot, HostArgList *args);

// Releases the record in *stateSlot, if any, and nulls the slot.
void releaseFilterState(void **stateSlot);

// The body of toolSHL: 'OPEN' runs one command, 'EXIT' releases the record
// in the slot, any other selector does nothing.
int32_t runSelector(int32_t selector, void **stateSlot, HostArgList *args);

#endif  // VORPLUG_SHELL_RUN_COMMAND_H
