// c4d_walk_entry.cpp -- one Cinema 4D file walk through c4dplug's "open".
#include "entries.h"

#include <cstdio>
#include <string>

#include "commands.h"
#include "filtershell/commands.h"
#include "host/standin.h"
#include "scratch.h"

int fuzzC4dWalk(const uint8_t *data, size_t size) {
    static const std::string path = scratchPath("walk.c4d");
    // An input that cannot be written to the scratch file is skipped, not reported as a fault.
    if (!writeScratchFile(path, data, size)) return 0;

    // Taken before the argument list is made, so a block of that list left alive counts too.
    const long before = standin::liveBlocks();
    HostArgList *args = standin::newArgList({{"open", HOST_ARG_TEXT, path, {}}});
    void *slot = nullptr;
    if (c4dplug::toolSHL(HOST_SELECTOR_OPEN, &slot, args) != filtershell::kCommandHandled)
        reportFault("\"open\" not recognised");
    c4dplug::toolSHL(HOST_SELECTOR_EXIT, &slot, nullptr);
    standin::freeArgList(args);
    // Checked before the reset, which releases the scene and would hide the shapes.
    if (!standin::topLevel().empty()) reportFault("the walk built shapes");
    standin::reset();
    expectNoHostBlockLeft(before, "c4d walk");
    std::remove(path.c_str());
    return 0;
}
