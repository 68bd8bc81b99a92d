// interchange_loaded.cpp -- interchange.h in the program: the Assimp
// formats from their module (interchange_entry.h), opened the first time a
// command needs them.  The module lies at <program's folder>/../lib/
// filterhost/interchange.so (FILTERHOST_INTERCHANGE_MODULE), found from the
// program's own path only.  Without it, these formats are not available,
// and only the commands that need them fail.
#include "interchange_entry.h"
#include "session.h"

namespace filterhost {

namespace {

struct Loaded {
    const InterchangeEntry *entry = nullptr;
    std::string problem;  // why there is no entry
};

Loaded load() {
    Loaded loaded;
    loaded.entry = reinterpret_cast<const InterchangeEntry *>(
        openProgramModule(FILTERHOST_INTERCHANGE_MODULE, kInterchangeEntrySymbol,
                          sizeof(InterchangeEntry), loaded.problem));
    return loaded;
}

const Loaded &loaded() {
    static const Loaded once = load();
    return once;
}

const InterchangeEntry &entryOrFail(const std::string &path) {
    const Loaded &module = loaded();
    if (!module.entry) fail(path + ": " + interchangeUnavailable());
    return *module.entry;
}

}  // namespace

std::string interchangeUnavailable() {
    const Loaded &module = loaded();
    if (module.entry) return module.entry->unavailable();
    return "formats other than .json and the filters' own are not available (" + module.problem +
           ")";
}

std::string interchangeVersion() {
    const Loaded &module = loaded();
    return module.entry ? module.entry->version() : "not available (" + module.problem + ")";
}

std::vector<InterchangeFormat> interchangeFormats() {
    const Loaded &module = loaded();
    return module.entry ? module.entry->formats() : std::vector<InterchangeFormat>{};
}

bool interchangeReads(const std::string &extension) {
    const Loaded &module = loaded();
    return module.entry && module.entry->reads(extension);
}

bool interchangeWrites(const std::string &extension) {
    const Loaded &module = loaded();
    return module.entry && module.entry->writes(extension);
}

void readInterchangeFile(const std::string &path, const std::string &extension, bool quiet) {
    entryOrFail(path).readFile(path, extension, quiet);
}

void writeInterchangeFile(const std::string &path, const std::string &extension,
                          const std::optional<std::vector<HostShape *>> &shapes, bool quiet,
                          int32_t bakeSize) {
    entryOrFail(path).writeFile(path, extension, shapes, quiet, bakeSize);
}

}  // namespace filterhost
