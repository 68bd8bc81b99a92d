// commands.h -- the filter's entry and command handler.
#ifndef C4DPLUG_COMMANDS_H
#define C4DPLUG_COMMANDS_H

#include <cstdint>

#include "host/types.h"

namespace c4dplug {

// Error number for a command that is neither "open" nor "save", and the alert
// raised when an export cannot be carried out.
inline constexpr int32_t kUnknownCommandError = 13827; // 0x3603
inline constexpr int32_t kExportFailedAlert = 5635;    // 0x1603

// Result of a command that was recognised (also when it failed and the user
// was alerted), and of one that was not.
inline constexpr int32_t kCommandHandled = 0;
inline constexpr int32_t kCommandUnknown = 2;

// 'EXIT' releases the record in the slot; 'OPEN' runs the command; any other
// selector does nothing.  Returns 0, or runCommand's result for 'OPEN'.
int32_t toolSHL(int32_t selector, void **stateSlot, HostArgList *args);

// Runs one command: "open" + path walks a Cinema 4D file, "save" + path
// [+ "shapes" + array] writes one (without "shapes", the whole scene).
// Returns kCommandHandled, or kCommandUnknown for neither keyword.
int32_t runCommand(void **stateSlot, HostArgList *args);

} // namespace c4dplug

#endif // C4DPLUG_COMMANDS_H
