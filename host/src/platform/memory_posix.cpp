// memory_posix.cpp -- how much memory the machine can give the host: the
// platform part of the host's memory limit (memory_windows.cpp is the other).
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/control_group.h"
#include "platform/memory.h"

namespace standin::platform {

// MemAvailable counts the page cache the kernel can drop; free pages alone
// would leave most of a busy machine out.
namespace {

unsigned long long machineAvailable() {
    if (std::FILE *info = std::fopen("/proc/meminfo", "r")) {
        char line[128];
        unsigned long long kilobytes = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, info) != nullptr)
            found = std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1;
        std::fclose(info);
        if (found) return kilobytes * 1024ULL;
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? static_cast<unsigned long long>(pages) * pageSize : 0;
}

}  // namespace

// The machine's, or less when the process's control group allows less.
unsigned long long availableMemory() {
    unsigned long long bytes = machineAvailable();
    std::ifstream membership("/proc/self/cgroup");
    std::ostringstream text;
    text << membership.rdbuf();
    if (const auto headroom = controlGroupHeadroom("/sys/fs/cgroup", text.str()))
        bytes = bytes == 0 ? *headroom : std::min(bytes, *headroom);
    return bytes;
}

std::size_t blockSize(void *block) { return block != nullptr ? malloc_usable_size(block) : 0; }

}  // namespace standin::platform
