// cores_posix.cpp -- the processors the host may use for its building
// threads (cores_windows.cpp is the other).
#include <sched.h>
#include <unistd.h>

#include <cstdio>

#include "platform/cores.h"

namespace standin::platform {

unsigned usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

// The fourth field of /proc/loadavg counts the threads runnable now, this
// one among them.
unsigned freeCores() {
    const unsigned usable = usableCores();
    unsigned running = 0, total = 0;
    if (std::FILE *load = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(load, "%*s %*s %*s %u/%u", &running, &total) != 2) running = 0;
        std::fclose(load);
    }
    const unsigned others = running > 1 ? running - 1 : 0;
    return others < usable ? usable - others : 1;
}

}  // namespace standin::platform
