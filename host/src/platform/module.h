// module.h -- loading a plug-in library and reading its resources: the
// part of the loader that differs between systems.  module_posix.cpp uses
// dlopen and the library's resource table, module_windows.cpp LoadLibrary
// and the DLL's resource section; CMake builds one of them.
#ifndef HOST_PLATFORM_MODULE_H
#define HOST_PLATFORM_MODULE_H

#include <cstdint>
#include <optional>
#include <string>

namespace standin::platform {

// Whether a file name is that of a plug-in library: it ends in ".so", or
// on Windows in ".dll" in any case.
bool isModuleName(const std::string &fileName);

// Loads the library at `path` with every symbol bound now; null on failure,
// with the system's reason in `reason`.
void *openModule(const std::string &path, std::string &reason);

// The address of the exported name, or null.
void *moduleSymbol(void *module, const char *name);

// Unloads a library that openModule loaded.
void closeModule(void *module);

// The exact bytes of the resource (type, name, language), or nullopt when
// the library holds none.
std::optional<std::string> moduleResource(void *module, const std::string &type,
                                          const std::string &name, int32_t language);

}  // namespace standin::platform

#endif  // HOST_PLATFORM_MODULE_H
