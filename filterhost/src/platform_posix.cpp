// platform_posix.cpp -- the platform layer on POSIX systems.
#include "platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filterhost::platform {

int openForReading(const std::string &path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

// Without O_CREAT or O_TRUNC the file must already exist, and its old bytes stay until
// overwritten.
int openForWriting(const std::string &path) { return ::open(path.c_str(), O_WRONLY | O_CLOEXEC); }

// mkstemp needs `path` to end in "XXXXXX" and writes the chosen name over it, so the caller's
// string then names the new file.
int createUniqueFile(std::string &path) { return ::mkstemp(path.data()); }

bool syncFile(int fd) { return ::fsync(fd) == 0; }

void giveUsualPermissions(const std::string &path)
{
    // umask can only be read by setting it, so it is put back at once. A mask of 022 gives 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(path.c_str(), 0666 & ~mask);
}

std::string replaceFile(const std::string &source, const std::string &target)
{
    // An existing target is replaced in one step; across file systems rename fails and the error's
    // text is returned.
    if (::rename(source.c_str(), target.c_str()) != 0)
        return std::strerror(errno);
    return {};
}

std::filesystem::path programPath()
{
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe;
}

void useBinaryStandardStreams() {}

} // namespace filterhost::platform
