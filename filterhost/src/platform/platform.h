// platform.h -- what filterhost asks of the system where POSIX and Windows
// differ: opening files, the temporary file beside an output and its
// replacing of the output, syncing, permission bits and file identity, the
// signals that end the program, the program's own path and binary standard
// streams.  platform_posix.cpp and platform_windows.cpp implement it; CMake
// builds one of them.  Descriptors are the C runtime's.
#ifndef FILTERHOST_PLATFORM_H
#define FILTERHOST_PLATFORM_H

#include <filesystem>
#include <string>

namespace filterhost::platform {

// Whether a backslash separates folders in a path, as "/" does (Windows).  Where
// it does not, the host would still take it for a separator, so names
// holding one are refused.
extern const bool kBackslashSeparatesFolders;

// An existing file opened for reading, or for writing in place, in binary
// mode and not inherited by child processes; -1 with errno set.
int openForReading(const std::string &path);
int openForWriting(const std::string &path);

// Creates a new, private file whose name is `path` with its last six
// characters ("XXXXXX") made unique, never an existing file, open for
// reading and writing in binary mode and not inherited; -1 with errno.
int createUniqueFile(std::string &path);

// Writes the file's data through to the disk; false with errno set.
bool syncFile(int fd);

// Gives `temporary`, about to replace `target`, the permission bits of
// `target` when that is a regular file, else those of a new file (0666
// less the umask).  Nothing to do on Windows.
void takePermissions(const std::string &temporary, const std::string &target);

// Puts `source` in place of `target`, replacing a file of that name in one
// step.  Returns "" or the problem.
std::string replaceFile(const std::string &source, const std::string &target);

// Why the symbolic link `link` is not followed for writing, or "": on POSIX
// systems a link in a world-writable sticky folder (such as /tmp) owned
// neither by the user nor by the folder's owner, as the kernel's
// protected-symlinks rule has it.  Nothing on Windows.
std::string linkRefusal(const std::string &link);

// "" when the existing file `path` may be written by the user (or does not
// exist), else the problem ("Permission denied").
std::string writeRefusal(const std::string &path);

// What opening `path` for reading finds, the open never blocking (a pipe
// without a writer, a device); the file is closed again.  Other: it opened
// and is neither a regular file nor a folder (a pipe, a device); Unopened:
// it is there but could not be opened (errno set, such as EACCES).
enum class FileKind { Missing, Regular, Folder, Other, Unopened };
FileKind openKind(const std::string &path);

// True when both paths name the same existing file (links followed).
bool sameFile(const std::string &a, const std::string &b);

// Runs `handler` with the signal's number on each signal that ends the
// program: SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGALRM, SIGUSR1,
// SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF on POSIX systems (a hang-up or
// interrupt the caller ignores stays ignored), SIGINT, SIGTERM and SIGBREAK
// on Windows.  A write past a file-size limit fails as a write error.
void installEndingSignals(void (*handler)(int signal));

// Holds the ending signals off while it lives (POSIX; nothing on Windows).
class EndingSignalsHeld {
   public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld &) = delete;
    EndingSignalsHeld &operator=(const EndingSignalsHeld &) = delete;

   private:
    alignas(16) unsigned char saved_[256];  // the signal mask to restore
};

// Removes a file, and ends the program at once with `status`: both safe in
// a signal handler.
void removeFileNow(const char *path);
[[noreturn]] void endNow(int status);

// Sets an environment variable of the program (and of what it starts).
void setEnvironment(const char *name, const std::string &value);

// Makes a new private folder "filterhost-XXXXXX" in the system's temporary
// folder; its path, or "" with errno set.
std::string createPrivateFolder();

// Removes the files in a folder (not below) and then the folder: safe in a
// signal handler on POSIX systems.
void removeFolderNow(const char *path);

// The running program's own path; empty when it cannot be found.
std::filesystem::path programPath();

// Standard output and error without line-end translation, so that what
// filterhost prints (a resource, a document) goes out byte for byte and
// alike on every system.
void useBinaryStandardStreams();

}  // namespace filterhost::platform

#endif  // FILTERHOST_PLATFORM_H
