// cores_windows.cpp -- the processors the host may use for its building
// threads (cores_posix.cpp is the other).
#include <windows.h>

#include "platform/cores.h"

namespace standin::platform {

unsigned usableCores() {
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0) {
        unsigned count = 0;
        for (; process != 0; process &= process - 1) ++count;
        return count;
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

// Windows gives no count of runnable threads cheaply: every usable
// processor counts as free.
unsigned freeCores() { return usableCores(); }

}  // namespace standin::platform
