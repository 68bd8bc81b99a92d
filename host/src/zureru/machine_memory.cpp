// machine_memory.cpp -- how much memory the machine can give the host: the
// platform part of the host's memory limit.
#include <cstdio>

#include "hostinternal.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace standin::internal {

namespace {

// Bytes of memory available to programs now without swapping.
unsigned long long availableMemory() {
#if defined(_WIN32)
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status) == 0) return 0;
    unsigned long long bytes = status.ullAvailPhys;
    // A 32-bit process cannot address more than its own space.
    if (status.ullAvailVirtual < bytes) bytes = status.ullAvailVirtual;
    return bytes;
#else
    // MemAvailable counts the page cache the kernel can drop; free pages
    // alone would leave most of a busy machine out.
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
#endif
}

} // namespace

// Half of what is available: the program driving the host works on the
// same shapes (a summary, a document, an export) and needs room of its own.
std::size_t defaultMemoryLimit() {
    constexpr unsigned long long kUnknown = 1ULL << 30; // when the machine does not say
    unsigned long long bytes = availableMemory();
    bytes = bytes == 0 ? kUnknown : bytes / 2;
    const unsigned long long most = static_cast<std::size_t>(-1);
    return static_cast<std::size_t>(bytes > most ? most : bytes);
}

} // namespace standin::internal
