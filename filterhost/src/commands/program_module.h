// program_module.h -- the program's own modules (lib/filterhost/*.so):
// parts with large libraries of their own (Assimp's formats, the OpenGL
// renderer) that only some commands need, opened the first time one does.
// Each module exports one function returning its table of entries, which
// begins with a ModuleTable; the program takes a table only from a module
// of its own build.
#ifndef FILTERHOST_PROGRAM_MODULE_H
#define FILTERHOST_PROGRAM_MODULE_H

#include <cstdint>
#include <string>

namespace filterhost {

struct ModuleTable {
    uint32_t size;      // sizeof the whole table where the module was built
    const char *build;  // kModuleBuild where the module was built
};

// The module and the program take each other's C++ objects, so a module
// is used only by the program of the same version and compiler.
inline constexpr const char *kModuleBuild = "filterhost " FILTERHOST_VERSION ", " __VERSION__;

// A module's table: the function `symbol` of <the program's folder>/
// `relative` called, its table checked for `size` and kModuleBuild; null
// with `problem` set when the module is missing, is not one, or is of
// another build.
const ModuleTable *openProgramModule(const char *relative, const char *symbol, uint32_t size,
                                     std::string &problem);

}  // namespace filterhost

#endif  // FILTERHOST_PROGRAM_MODULE_H
