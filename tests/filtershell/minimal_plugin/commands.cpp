// commands.cpp -- the minimal output plug-in's commands and its entry.
#include "filtershell/commands.h"
#include "host/plugin.h"

#include "writer.h"

namespace {

void openFile(minimal::FilterState *, char *) {}  // an output plug-in reads nothing

bool saveFile(minimal::FilterState *state) {
    return filtershell::runExport(state, state->shapeArray, state->savePath, minimal::kWriter);
}

const filtershell::Filter<minimal::FilterState> kFilter{minimal::gFilterState, openFile, saveFile};

}  // namespace

PLUGIN_EXPORT int32_t toolSHL(int32_t selector, void **stateSlot, HostArgList *args) {
    return filtershell::runSelector(kFilter, selector, stateSlot, args);
}
