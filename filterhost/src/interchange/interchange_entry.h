// interchange_entry.h -- the table through which the program reaches the
// Assimp formats in their own module (lib/filterhost/interchange.so,
// opened by interchange_loaded.cpp on the first need), so that commands
// which read only scene documents and the filters' formats never load
// Assimp.  The module's table is interchange_entry.cpp: the functions of
// interchange.h as interchange_formats.cpp, interchange_read.cpp and
// interchange_write.cpp define them.
#ifndef FILTERHOST_INTERCHANGE_ENTRY_H
#define FILTERHOST_INTERCHANGE_ENTRY_H

#include <cstdint>

#include "interchange.h"

namespace filterhost {

struct InterchangeEntry {
    uint32_t size;      // sizeof(InterchangeEntry) where the module was built
    const char *build;  // kInterchangeBuild where the module was built
    std::string (*unavailable)();
    std::string (*version)();
    std::vector<InterchangeFormat> (*formats)();
    bool (*reads)(const std::string &extension);
    bool (*writes)(const std::string &extension);
    void (*readFile)(const std::string &path, const std::string &extension, bool quiet);
    void (*writeFile)(const std::string &path, const std::string &extension,
                      const std::optional<std::vector<HostShape *>> &shapes, bool quiet,
                      int32_t bakeSize);
};

// The module and the program take each other's C++ objects, so a module
// is used only by the program of the same version and compiler.
#define FILTERHOST_INTERCHANGE_BUILD "filterhost " FILTERHOST_VERSION ", " __VERSION__
inline constexpr const char *kInterchangeBuild = FILTERHOST_INTERCHANGE_BUILD;

// The module's one exported symbol: a function returning its table.
inline constexpr const char *kInterchangeEntrySymbol = "filterhost_interchange_entry";
using InterchangeEntryFunction = const InterchangeEntry *();

}  // namespace filterhost

#endif  // FILTERHOST_INTERCHANGE_ENTRY_H
