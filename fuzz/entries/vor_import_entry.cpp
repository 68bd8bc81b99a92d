// vor_import_entry.cpp -- one VOR import through vorplug's "open" command,
// plain and gzip-wrapped.
#include "entries.h"

#include <cstdio>
#include <string>

#include "host/standin.h"
#include "scratch.h"
#include "shell/run_command.h"

namespace {

// Runs "open" on `path`, then releases the scene the import filled (the
// reset also remakes the window's material library, dropping the materials
// the import made).
void importThroughOpen(const std::string &path)
{
    const long before = standin::liveBlocks();

    HostArgList *args = standin::newArgList({{"open", HOST_ARG_TEXT, path, {}}});
    void *slot = nullptr;
    if (runCommand(&slot, args) != 0) reportFault("\"open\" not recognised");
    releaseFilterState(&slot);
    standin::freeArgList(args);

    standin::reset();
    expectNoHostBlockLeft(before, "vor import");
}

} // namespace

int fuzzVorImport(const uint8_t *data, size_t size)
{
    static const std::string plain = scratchPath("import.v3d");
    static const std::string packed = scratchPath("import.v3d.gz");
    if (writeScratchFile(plain, data, size)) importThroughOpen(plain);
    if (writeScratchGzip(packed, data, size)) importThroughOpen(packed);
    std::remove(plain.c_str());
    std::remove(packed.c_str());
    return 0;
}
