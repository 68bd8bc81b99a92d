// platform_process_windows.cpp -- child processes on Windows: not provided
// by this build, so `batch` says so; the rest of the layer is here.
#define _CRT_RAND_S
#include "platform_process.h"

#include <windows.h>

#include <cerrno>
#include <io.h>
#include <stdlib.h>

namespace filterhost::platform {

const bool kChildProcesses = false;

ChildWatch::ChildWatch() {}

ChildWatch::~ChildWatch() {}

int ChildWatch::interruption() const { return 0; }

// Always fails with -1 and leaves the reason in `problem`, so there is never a child for wait or
// stop to act on.
long ChildWatch::start(const ChildRequest &, std::string &problem)
{
    problem = "child processes are not available in the Windows build";
    return -1;
}

long ChildWatch::wait(const std::vector<long> &, int, ChildEnding &) { return -1; }

void ChildWatch::stop(long, bool) {}

unsigned processorCount()
{
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    // At least 1, so a caller can divide by it or use it as a count of jobs.
    return info.dwNumberOfProcessors > 0 ? unsigned(info.dwNumberOfProcessors) : 1u;
}

unsigned long long physicalMemory()
{
    MEMORYSTATUSEX status{};
    // The call fails unless the structure's size is filled in beforehand.
    status.dwLength = sizeof status;
    // 0 stands for an unknown amount.
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

bool standardErrorIsTerminal() { return ::_isatty(2) != 0; }

// Overwrites the last six characters of its own copy of `pattern`, whatever they are, and returns
// the name of the folder made. On failure it returns an empty string with the reason in errno.
std::string makeUniqueFolder(std::string pattern)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    if (pattern.size() < 6) {
        errno = EINVAL;
        return {};
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (size_t i = pattern.size() - 6; i < pattern.size(); ++i) {
            unsigned int value = 0;
            // rand_s is declared only when _CRT_RAND_S is defined before stdlib.h is included,
            // hence the define at the top.
            if (rand_s(&value) != 0) {
                errno = EIO;
                return {};
            }
            // sizeof counts the closing null too; less one, the index stays within the 62 letters
            // and digits.
            pattern[i] = letters[value % (sizeof letters - 1)];
        }
        if (CreateDirectoryA(pattern.c_str(), nullptr))
            return pattern;
        // Only a name already taken is worth another try; other errors end the search and are all
        // reported as EACCES.
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            errno = EACCES;
            return {};
        }
    }
    errno = EEXIST;
    return {};
}

} // namespace filterhost::platform
