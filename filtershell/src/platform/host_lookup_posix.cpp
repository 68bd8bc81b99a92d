// host_lookup_posix.cpp -- finding an entry of the host libraries on a
// system with dlopen: each host library that is already loaded is asked by
// name (RTLD_NOLOAD: nothing new is loaded).
#include <dlfcn.h>
#include <initializer_list>

#include "filtershell/host_services.h"

namespace filtershell {

void *findHostEntry(const char *name) {
    for (const char *library : {"libzureru.so", "librizodova.so"}) {
        void *handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
        if (!handle) continue;
        void *entry = dlsym(handle, name);
        dlclose(handle);  // the library stays loaded: it was before
        if (entry) return entry;
    }
    return nullptr;
}

}  // namespace filtershell
