// commands.h -- the command protocol both filters share.
//
// The host calls a filter's toolSHL with 'OPEN' and an argument list, and
// later with 'EXIT'.  Each 'OPEN' makes a fresh, zero-filled state record
// in the host's slot (an earlier record is released first), runs "open" +
// path, else "save" + path [+ "shapes" + array] (without "shapes", a copy
// of the whole scene's array), and releases every value the protocol
// handed over before it returns.  A filter supplies its state record type
// (with the fields shapeArray and savePath), its module-wide pointer to the
// running record and its two commands.
#ifndef FILTERSHELL_COMMANDS_H
#define FILTERSHELL_COMMANDS_H

#include <cstdint>

#include "host/plugin.h"
#include "host/rizodova.h"
#include "host/types.h"
#include "host/zureru.h"

namespace filtershell {

// Error number for a command that is neither "open" nor "save", and the
// alert raised when an export cannot be carried out.
inline constexpr int32_t kUnknownCommandError = 13827;  // 0x3603
inline constexpr int32_t kExportFailedAlert = 5635;     // 0x1603

// Result of a command that was recognised (also when it failed and the
// user was alerted), and of one that was not.
inline constexpr int32_t kCommandHandled = 0;
inline constexpr int32_t kCommandUnknown = 2;

// What a filter plugs into the protocol.
template <typename State>
struct Filter {
    State *&current;                         // the filter's module-wide gFilterState
    void (*open)(State *state, char *path);  // "open": reads the file; reports nothing
    bool (*save)(State *state);              // "save": false when the export failed
};

// The end of "open", after the filter's reading: releases the path and
// ends the command.
int32_t endOpen(char *path);

// The "shapes" array of the command, else a copy of the scene's array
// (null when there is neither), into *shapeArray.
void takeShapes(HostProtoResult *result, HostShape ***shapeArray);

// Releases the path of "save", then its array (when there is one), and
// ends the command.
void endSave(HostShape ***shapeArray, char **savePath);

// Frees the record in the slot, if any, and empties the slot; the
// module-wide pointer is cleared when it points at that record.
template <typename State>
void releaseState(void **stateSlot, State *&current) {
    if (!stateSlot || !*stateSlot) return;
    if (current == *stateSlot) current = nullptr;
    Free(*stateSlot);
    *stateSlot = nullptr;
}

// One command: kCommandHandled, or kCommandUnknown (with error 13827) for
// a list that holds neither "open" nor "save".
template <typename State>
int32_t runCommand(const Filter<State> &filter, void **stateSlot, HostArgList *args) {
    releaseState(stateSlot, filter.current);
    auto *state = static_cast<State *>(Alloc(1, sizeof(State)));
    if (!state) {
        _ARUN_alrtAlert(kExportFailedAlert);
        return kCommandHandled;
    }
    *state = State{};
    *stateSlot = state;
    filter.current = state;

    HostProtoResult *result = _TRUN_protoGetResult(args);
    char *openPath = nullptr;
    if (_TRUN_protoMatch(result, "open", HOST_ARG_TEXT, &openPath)) {
        filter.open(state, openPath);
        return endOpen(openPath);
    }
    if (!_TRUN_protoMatch(result, "save", HOST_ARG_TEXT, &state->savePath)) {
        errSetError(kUnknownCommandError);
        return kCommandUnknown;
    }
    // "save": alert 5635 when there are no shapes or the export failed.
    takeShapes(result, &state->shapeArray);
    if (!state->shapeArray || !filter.save(state)) _ARUN_alrtAlert(kExportFailedAlert);
    endSave(&state->shapeArray, &state->savePath);
    return kCommandHandled;
}

// The body of toolSHL: 'OPEN' runs one command, 'EXIT' releases the record
// in the slot, any other selector does nothing (0).
template <typename State>
int32_t runSelector(const Filter<State> &filter, int32_t selector, void **stateSlot,
                    HostArgList *args) {
    switch (selector) {
    case HOST_SELECTOR_OPEN: return runCommand(filter, stateSlot, args);
    case HOST_SELECTOR_EXIT: releaseState(stateSlot, filter.current); return 0;
    default: return 0;
    }
}

}  // namespace filtershell

#endif  // FILTERSHELL_COMMANDS_H
