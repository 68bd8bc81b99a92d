// interchange_entry.h -- the table through which the program reaches the
// Assimp formats in their own module (lib/filterhost/interchange.so,
// program_module.h), opened by interchange_loaded.cpp on the first need, so
// that commands which read only scene documents and the filters' formats
// never load Assimp.  The module's table is interchange_entry.cpp: the
// functions of interchange.h as interchange_formats.cpp,
// interchange_read.cpp and interchange_write.cpp define them.
#ifndef FILTERHOST_INTERCHANGE_ENTRY_H
#define FILTERHOST_INTERCHANGE_ENTRY_H

#include "interchange.h"
#include "program_module.h"

namespace filterhost {

struct InterchangeEntry {
    ModuleTable table;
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

// The module's one exported symbol: a function returning its table.
inline constexpr const char *kInterchangeEntrySymbol = "filterhost_interchange_entry";

}  // namespace filterhost

#endif  // FILTERHOST_INTERCHANGE_ENTRY_H
