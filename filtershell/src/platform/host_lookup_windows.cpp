// host_lookup_windows.cpp -- finding an entry of the host libraries in a
// Windows build: each host library that is already loaded is asked by name
// (GetModuleHandle loads nothing new).
#include <initializer_list>

#include <windows.h>

#include "filtershell/host_services.h"

namespace filtershell {

void *findHostEntry(const char *name) {
    for (const char *library : {"zureru.dll", "libzureru.dll", "rizodova.dll", "librizodova.dll"}) {
        HMODULE module = GetModuleHandleA(library);
        if (!module) continue;
        if (FARPROC entry = GetProcAddress(module, name)) return reinterpret_cast<void *>(entry);
    }
    return nullptr;
}

}  // namespace filtershell
