// run_command.cpp -- the VOR filter's two commands in the shared command
// protocol (filtershell/commands.h).
#include "shell/run_command.h"

#include "filtershell/commands.h"
#include "format/export_driver.h"
#include "import/import_driver.h"
#include "shell/filter_state.h"

namespace {

void openFile(FilterState *state, char *path) {
    importScene(state, path);  // a failed import raises no alert (see sendHostDiagnostic)
}

bool saveFile(FilterState *state) { return exportScene(state, state->shapeArray, state->savePath); }

const filtershell::Filter<FilterState> kFilter{gFilterState, openFile, saveFile};

}  // namespace

void releaseFilterState(void **stateSlot) { filtershell::releaseState(stateSlot, gFilterState); }

int32_t runCommand(void **stateSlot, HostArgList *args) {
    return filtershell::runCommand(kFilter, stateSlot, args);
}

int32_t runSelector(int32_t selector, void **stateSlot, HostArgList *args) {
    return filtershell::runSelector(kFilter, selector, stateSlot, args);
}
