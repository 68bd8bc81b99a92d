// platform.h -- what filterhost asks of the system where POSIX and Windows
// differ: opening files, the temporary file beside an output and its
// replacing of the output, syncing, the program's own path and binary
// standard output.  platform_posix.cpp and platform_windows.cpp implement
// it; CMake builds one of them.  Descriptors are the C runtime's.
#ifndef FILTERHOST_PLATFORM_H
#define FILTERHOST_PLATFORM_H

#include <filesystem>
#include <string>

namespace filterhost::platform {

// An existing file opened for reading, or for writing in place, in binary
// mode and not inherited by child processes; -1 with errno set.
int openForReading(const std::string &path);
int openForWriting(const std::string &path);

// Creates a new, private file whose name is `path` with its last six
// characters ("XXXXXX") made unique, never an existing file; -1 with errno.
int createUniqueFile(std::string &path);

// Writes the file's data through to the disk; false with errno set.
bool syncFile(int fd);

// Gives a file that createUniqueFile made the permissions a new file gets
// (on POSIX systems 0666 less the umask; nothing to do on Windows).
void giveUsualPermissions(const std::string &path);

// Puts `source` in place of `target`, replacing a file of that name in one
// step.  Returns "" or the problem.
std::string replaceFile(const std::string &source, const std::string &target);

// The running program's own path; empty when it cannot be found.
std::filesystem::path programPath();

// Standard output and error without line-end translation, so that what
// filterhost prints (a resource, a document) goes out byte for byte and
// alike on every system.
void useBinaryStandardStreams();

} // namespace filterhost::platform

#endif // FILTERHOST_PLATFORM_H
