// memory_windows.cpp -- how much memory the machine can give the host: the
// platform part of the host's memory limit (memory_posix.cpp is the other).
#include <malloc.h>
#include <windows.h>

#include "platform/memory.h"

namespace standin::platform {

unsigned long long availableMemory() {
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status) == 0) return 0;
    unsigned long long bytes = status.ullAvailPhys;
    // A 32-bit process cannot address more than its own space.
    if (status.ullAvailVirtual < bytes) bytes = status.ullAvailVirtual;
    return bytes;
}

std::size_t blockSize(void *block) { return block != nullptr ? _msize(block) : 0; }

}  // namespace standin::platform
