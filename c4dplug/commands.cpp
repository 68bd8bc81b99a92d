// commands.cpp -- the filter's entry and its two commands in the shared
// command protocol (filtershell/commands.h).
//
// Every value the argument protocol hands over (paths, the shape array) is
// released before the command returns; only the FilterState stays in the
// host's slot until 'EXIT'.
#include "commands.h"

#include "filtershell/commands.h"

#include "c4d_walk.h"
#include "c4d_writer.h"
#include "filter_state.h"

namespace c4dplug {

FilterState *gFilterState = nullptr;

namespace {

// "open": walks the file and imports nothing.
void openFile(FilterState *, char *path) { c4dScanFile(path); }

bool saveFile(FilterState *state) {
    return c4dWriteFile(state, state->shapeArray, state->savePath);
}

const filtershell::Filter<FilterState> kFilter{gFilterState, openFile, saveFile};

}  // namespace

int32_t runCommand(void **stateSlot, HostArgList *args) {
    return filtershell::runCommand(kFilter, stateSlot, args);
}

int32_t toolSHL(int32_t selector, void **stateSlot, HostArgList *args) {
    return filtershell::runSelector(kFilter, selector, stateSlot, args);
}

}  // namespace c4dplug
