// run_command.cpp -- the command protocol with the host.
#include "shell/run_command.h"

#include "format/export_driver.h"
#include "host/rizodova.h"
#include "import/import_driver.h"
#include "shell/filter_state.h"

namespace {

FilterState *newFilterState(void **stateSlot)
{
    releaseFilterState(stateSlot);
    auto *state = static_cast<FilterState *>(Alloc(1, sizeof(FilterState)));
    if (state)
        *state = FilterState{};
    *stateSlot = state;
    gFilterState = state;
    return state;
}

int32_t runOpen(char *path)
{
    importScene(path); // a failed import raises no alert (see sendHostDiagnostic)
    Free(path);
    _TRUN_protoReturn();
    return 0;
}

int32_t runSave(FilterState *state, HostProtoResult *result)
{
    if (!_TRUN_protoMatch(result, "shapes", HOST_ARG_ARRAY, &state->shapeArray))
        state->shapeArray = static_cast<HostShape **>(arrayCopy(winGetScene()));
    if (!state->shapeArray) {
        _ARUN_alrtAlert(kAlertExportFailed);
    } else {
        if (!exportScene(state, state->shapeArray, state->savePath))
            _ARUN_alrtAlert(kAlertExportFailed);
        Free(state->shapeArray);
        state->shapeArray = nullptr;
    }
    Free(state->savePath);
    state->savePath = nullptr;
    _TRUN_protoReturn();
    return 0;
}

} // namespace

void releaseFilterState(void **stateSlot)
{
    if (!stateSlot || !*stateSlot)
        return;
    if (gFilterState == *stateSlot)
        gFilterState = nullptr;
    Free(*stateSlot);
    *stateSlot = nullptr;
}

int32_t runCommand(void **stateSlot, HostArgList *args)
{
    FilterState *state = newFilterState(stateSlot);
    if (!state) {
        _ARUN_alrtAlert(kAlertExportFailed);
        return 0;
    }
    HostProtoResult *result = _TRUN_protoGetResult(args);
    char *path = nullptr;
    if (_TRUN_protoMatch(result, "open", HOST_ARG_TEXT, &path))
        return runOpen(path);
    if (!_TRUN_protoMatch(result, "save", HOST_ARG_TEXT, &state->savePath)) {
        errSetError(kErrorNoCommand);
        return 2;
    }
    return runSave(state, result);
}
