// commands.cpp -- the filter's entry and the command handler.
//
// Every value the argument protocol hands over (paths, the shape array) is
// released before the command returns; only the FilterState stays in the
// host's slot until 'EXIT'.
#include "commands.h"

#include "host/plugin.h"
#include "host/rizodova.h"
#include "host/zureru.h"

#include "c4d_walk.h"
#include "c4d_writer.h"
#include "filter_state.h"

namespace c4dplug {

FilterState *gFilterState = nullptr;

namespace {

// Frees the record in the slot, if any, and empties the slot.
void releaseState(void **stateSlot) {
    auto *record = static_cast<FilterState *>(*stateSlot);
    if (record == nullptr) return;
    if (gFilterState == record) gFilterState = nullptr;
    Free(record);
    *stateSlot = nullptr;
}

// "open": walks the file and imports nothing.
int32_t runOpen(char *path) {
    c4dScanFile(path);
    Free(path);
    _TRUN_protoReturn();
    return kCommandHandled;
}

// "save" with its path already taken: finds the shapes, writes the file.
int32_t runSave(FilterState *state, HostProtoResult *result) {
    if (!_TRUN_protoMatch(result, "shapes", HOST_ARG_ARRAY, &state->shapeArray)) {
        HostShape **scene = winGetScene();
        state->shapeArray = scene != nullptr ? static_cast<HostShape **>(arrayCopy(scene)) : nullptr;
    }
    if (state->shapeArray != nullptr) {
        if (!c4dWriteFile(state, state->shapeArray, state->savePath))
            _ARUN_alrtAlert(kExportFailedAlert);
        Free(state->shapeArray);
        state->shapeArray = nullptr;
    } else {
        _ARUN_alrtAlert(kExportFailedAlert);
    }
    Free(state->savePath);
    state->savePath = nullptr;
    _TRUN_protoReturn();
    return kCommandHandled;
}

} // namespace

int32_t runCommand(void **stateSlot, HostArgList *args) {
    releaseState(stateSlot);
    auto *state = static_cast<FilterState *>(Alloc(1, sizeof(FilterState)));
    if (state == nullptr) {
        _ARUN_alrtAlert(kExportFailedAlert);
        return kCommandHandled;
    }
    *state = FilterState{};
    *stateSlot = state;
    gFilterState = state;

    HostProtoResult *result = _TRUN_protoGetResult(args);
    char *openPath = nullptr;
    if (_TRUN_protoMatch(result, "open", HOST_ARG_TEXT, &openPath)) return runOpen(openPath);
    if (!_TRUN_protoMatch(result, "save", HOST_ARG_TEXT, &state->savePath)) {
        errSetError(kUnknownCommandError);
        return kCommandUnknown;
    }
    return runSave(state, result);
}

int32_t toolSHL(int32_t selector, void **stateSlot, HostArgList *args) {
    if (selector == HOST_SELECTOR_EXIT) {
        releaseState(stateSlot);
        return 0;
    }
    if (selector == HOST_SELECTOR_OPEN) return runCommand(stateSlot, args);
    return 0;
}

} // namespace c4dplug
