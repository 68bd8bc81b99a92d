// platform_module_posix.cpp -- the program's modules through dlopen.
#include "platform_module.h"

#include <dlfcn.h>

namespace filterhost::platform {

void *moduleEntry(const std::string &path, const char *symbol, std::string &problem) {
    if (path.empty() || path.front() != '/') {
        problem = "the module " + path + " has no absolute path";
        return nullptr;
    }
    // RTLD_NOW: a module that does not fit this program is refused here,
    // not part-way through a command.  Never closed: what it made lives on.
    void *module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char *why = ::dlerror();
        problem = why ? why : path + ": cannot be opened";
        return nullptr;
    }
    void *entry = ::dlsym(module, symbol);
    if (!entry) problem = path + ": no entry " + symbol;
    return entry;
}

}  // namespace filterhost::platform
