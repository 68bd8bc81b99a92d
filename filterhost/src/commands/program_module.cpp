// program_module.cpp -- the program's own modules (program_module.h).
#include "program_module.h"

#include <cstring>
#include <filesystem>

#include "platform.h"
#include "platform_module.h"

namespace filterhost {

const ModuleTable *openProgramModule(const char *relative, const char *symbol, uint32_t size,
                                     std::string &problem) {
    const std::filesystem::path program = platform::programPath();
    if (program.empty()) {
        problem = "the program's own folder cannot be found";
        return nullptr;
    }
    // Normalised as text, without looking at the disk: /opt/bin/filterhost with "../lib/m.so"
    // gives /opt/lib/m.so. The working directory plays no part when the program's path is
    // absolute.
    const std::string path = (program.parent_path() / relative).lexically_normal().string();
    using TableFunction = const ModuleTable *();
    auto *function =
        reinterpret_cast<TableFunction *>(platform::moduleEntry(path, symbol, problem));
    if (!function) return nullptr;
    const ModuleTable *table = function();
    // The order matters: the pointer is tested before its fields, and `build` before strcmp reads
    // it. Size and build string must both match before the caller may treat the result as the
    // larger table that begins with this header.
    if (!table || table->size != size || !table->build ||
        std::strcmp(table->build, kModuleBuild) != 0) {
        problem = path + " was built for another filterhost (" +
                  (table && table->build ? table->build : "unknown") + ", not " + kModuleBuild +
                  ")";
        return nullptr;
    }
    return table;
}

}  // namespace filterhost
