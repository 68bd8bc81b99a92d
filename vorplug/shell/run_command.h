// run_command.h -- one command of the host's argument protocol.
#ifndef VORPLUG_SHELL_RUN_COMMAND_H
#define VORPLUG_SHELL_RUN_COMMAND_H

#include <cstdint>

#include "host/types.h"

constexpr int32_t kAlertExportFailed = 5635;  // 0x1603
constexpr int32_t kErrorNoCommand = 13827;    // 0x3603

// Runs the command in `args`: "open" + path imports, else "save" + path
// [+ "shapes" + array] exports.  A fresh FilterState goes into *stateSlot
// (a record an earlier command left there is released first).
// Returns 0 when a command was recognised (also when it failed and the user
// was alerted), 2 when the list holds neither "open" nor "save".
int32_t runCommand(void **stateSlot, HostArgList *args);

// Releases the record in *stateSlot, if any, and nulls the slot.
void releaseFilterState(void **stateSlot);

#endif // VORPLUG_SHELL_RUN_COMMAND_H
