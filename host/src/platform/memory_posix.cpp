// memory_posix.cpp -- how much memory the machine can give the host: the
// platform part of the host's memory limit (memory_windows.cpp is the other).
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "platform/memory.h"

namespace standin::platform {

// MemAvailable counts the page cache the kernel can drop; free pages alone
// would leave most of a busy machine out.
unsigned long long availableMemory() {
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

// Transparent huge pages in the kernel's "madvise" mode serve only ranges
// so marked; the 2 MiB pages wholly inside the block are marked.
void adviseLargeBlock(void *block, std::size_t bytes) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    if (block == nullptr || bytes < 2 * kHugePage) return;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + bytes) & ~(kHugePage - 1);
    if (end > first) madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
}

std::size_t blockSize(void *block) { return block != nullptr ? malloc_usable_size(block) : 0; }

} // namespace standin::platform
