// platform_posix.cpp -- the platform layer on POSIX systems.
#include "platform.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filterhost::platform {

namespace {

// Every signal whose default action ends the program and that a program
// may catch, besides the faults (SIGSEGV, SIGBUS, ...) and SIGXFSZ (ignored).
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGPIPE,   SIGQUIT, SIGALRM,
                                  SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};

// The one list serves both as the handler's mask and as what EndingSignalsHeld blocks, so the two
// cannot drift apart.
sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kEndingSignals) sigaddset(&set, signal);
    return set;
}

// The umask can only be read by setting it, so it is swapped for 0 and put back at once. A umask
// of 022 gives 0666 & ~022 = 0644.
mode_t newFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

const bool kBackslashSeparatesFolders = false;

int openForReading(const std::string &path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

int openForWriting(const std::string &path) { return ::open(path.c_str(), O_WRONLY | O_CLOEXEC); }

// mkostemp writes the unique name into the string's own buffer, so the caller finds the final name
// in `path`.
int createUniqueFile(std::string &path) { return ::mkostemp(path.data(), O_CLOEXEC); }

bool syncFile(int fd) { return ::fsync(fd) == 0; }

// mkostemp makes the file 0600; without this step a replaced output would become private to its
// owner.
void takePermissions(const std::string &temporary, const std::string &target) {
    struct stat info {};
    const mode_t mode = ::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)
                            ? info.st_mode & 07777
                            : newFileMode();
    ::chmod(temporary.c_str(), mode);
}

// rename swaps the name in one step only within one file system, hence a temporary file beside its
// target.
std::string replaceFile(const std::string &source, const std::string &target) {
    if (::rename(source.c_str(), target.c_str()) != 0) return std::strerror(errno);
    return {};
}

FileKind openKind(const std::string &path) {
    // O_NONBLOCK lets a pipe without a writer open at once, and O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? FileKind::Missing : FileKind::Unopened;
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (known && S_ISREG(info.st_mode)) return FileKind::Regular;
    return known && S_ISDIR(info.st_mode) ? FileKind::Folder : FileKind::Other;
}

std::string linkRefusal(const std::string &link) {
    struct stat self {
    }, folder{};
    const std::string parent = std::filesystem::path(link).parent_path().string();
    // lstat looks at the link itself, stat at the folder holding it; a bare name has an empty
    // parent, meaning the current folder.
    if (::lstat(link.c_str(), &self) != 0 ||
        ::stat(parent.empty() ? "." : parent.c_str(), &folder) != 0)
        return {};
    // Both bits are needed: a folder of mode 01777 counts as shared, one of 0777 or 01755 does
    // not.
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    if (!shared || self.st_uid == ::geteuid() || self.st_uid == folder.st_uid) return {};
    return "a link in a shared sticky folder that another user owns is not followed";
}

std::string writeRefusal(const std::string &path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    if (::access(path.c_str(), W_OK) != 0) return std::strerror(errno);
    return {};
}

bool sameFile(const std::string &a, const std::string &b) {
    struct stat first {
    }, second{};
    // Inode numbers are unique only within a device, so both are compared. Hard links to one file
    // match; a missing path never does.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void installEndingSignals(void (*handler)(int signal)) {
    struct sigaction action {};
    action.sa_handler = handler;
    // The other ending signals wait while the handler runs, so a second one cannot interrupt the
    // removal of temporaries.
    action.sa_mask = endingSignals();
    for (int signal : kEndingSignals) {
        // A null new action only reads the current one. SIGPIPE skips this test and gets the
        // handler even if the caller ignored it.
        struct sigaction old {};
        // A hang-up or interrupt that the caller ignores (nohup, a
        // background job) stays ignored.
        if (signal != SIGPIPE && ::sigaction(signal, nullptr, &old) == 0 &&
            old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

static_assert(sizeof(sigset_t) <= sizeof(EndingSignalsHeld), "room for a signal mask");

// The previous mask is saved and later restored, not simply unblocked, so nested holds work. A
// signal arriving meanwhile stays pending until then, when TemporaryFile has already recorded its
// path in a slot.
EndingSignalsHeld::EndingSignalsHeld() {
    sigset_t set = endingSignals();
    ::sigprocmask(SIG_BLOCK, &set, reinterpret_cast<sigset_t *>(saved_));
}

EndingSignalsHeld::~EndingSignalsHeld() {
    ::sigprocmask(SIG_SETMASK, reinterpret_cast<const sigset_t *>(saved_), nullptr);
}

void removeFileNow(const char *path) { ::unlink(path); }

void setEnvironment(const char *name, const std::string &value) {
    ::setenv(name, value.c_str(), 1);
}

// _exit runs no exit handlers and flushes no stdio buffers, neither of which is safe inside a
// signal handler.
void endNow(int status) { ::_exit(status); }

std::string createPrivateFolder() {
    const char *base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/filterhost-XXXXXX";
    if (!::mkdtemp(pattern.data())) return "";
    return pattern;
}

void removeFolderNow(const char *path) {
    // open, getdents64, unlinkat and rmdir: system calls only, no allocation.
    const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (folder >= 0) {
        alignas(8) char entries[4096];
        for (;;) {
            const long got = ::syscall(SYS_getdents64, folder, entries, sizeof entries);
            // 0 marks the end of the folder and a negative value an error; either way the rmdir
            // below is still tried.
            if (got <= 0) break;
            for (long at = 0; at < got;) {
                // The layout of the kernel's directory record. The name starts at byte 8 + 8 + 2 +
                // 1 = 19, before the struct's padded end, so offsetof is used and not sizeof.
                struct Entry {
                    uint64_t inode;
                    int64_t offset;
                    unsigned short length;
                    unsigned char type;
                    char name[1];
                };
                const auto *entry = reinterpret_cast<const Entry *>(entries + at);
                const char *name = entries + at + offsetof(Entry, name);
                // Skips just "." and ".."; a name such as ".a" is removed. With flags 0 unlinkat
                // fails on a subfolder, which then makes rmdir fail too.
                if (!(name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))))
                    ::unlinkat(folder, name, 0);
                // Records vary in size, so each one's own length leads to the next.
                at += entry->length;
            }
        }
        ::close(folder);
    }
    ::rmdir(path);
}

std::filesystem::path programPath() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe;
}

// POSIX streams translate no line ends.
void useBinaryStandardStreams() {}

}  // namespace filterhost::platform
