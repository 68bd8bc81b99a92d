// platform_module.h -- opening a module of the program's own (a shared
// object installed with it) for the rest of the run, and finding its entry.
// platform_module_posix.cpp implements it with dlopen; a system without
// such modules builds the program without them (interchange_none.cpp).
#ifndef FILTERHOST_PLATFORM_MODULE_H
#define FILTERHOST_PLATFORM_MODULE_H

#include <string>

namespace filterhost::platform {

// The entry `symbol` of the module at `path` (an absolute path: no search
// through the current folder or the environment), opened once and kept
// open; nullptr with `problem` set ("PATH: cannot open shared object
// file: ...") when the module or its entry cannot be had.
void *moduleEntry(const std::string &path, const char *symbol, std::string &problem);

}  // namespace filterhost::platform

#endif  // FILTERHOST_PLATFORM_MODULE_H
