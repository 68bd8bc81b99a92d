// output_guard.cpp -- temporary output files, their removal on a signal or a
// failure, signal dispositions and file identity (POSIX).
//
// The paths of the temporary files that exist are kept in fixed slots that
// a signal handler can walk without allocating: it unlinks each and ends
// the program with _exit, both async-signal-safe.
#include "output_guard.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace filterhost {
namespace {

constexpr int kSlots = 8;                 // temporary files at once (one output, and room to spare)
constexpr std::size_t kSlotBytes = 4096;  // longest path kept for removal
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

char gSlotPaths[kSlots][kSlotBytes];
volatile sig_atomic_t gSlotUsed[kSlots];

void unlinkTemporaries()
{
    for (int i = 0; i < kSlots; ++i)
        if (gSlotUsed[i])
            ::unlink(gSlotPaths[i]);
}

extern "C" void endOnSignal(int signal)
{
    unlinkTemporaries();
    ::_exit(128 + signal);
}

sigset_t endingSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kEndingSignals)
        sigaddset(&set, signal);
    return set;
}

// Holds the ending signals off for the life of the object.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t set = endingSignals();
        ::sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_;
};

int takeSlot(const std::string &path)
{
    if (path.size() >= kSlotBytes)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (gSlotUsed[i])
            continue;
        std::memcpy(gSlotPaths[i], path.c_str(), path.size() + 1);
        gSlotUsed[i] = 1;
        return i;
    }
    return -1;
}

mode_t newFileMode()
{
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

void guardSignals()
{
    struct sigaction action {};
    action.sa_handler = endOnSignal;
    action.sa_mask = endingSignals();
    for (int signal : kEndingSignals) {
        struct sigaction old {};
        // A hang-up or interrupt that the caller ignores (nohup, a
        // background job) stays ignored.
        if (signal != SIGPIPE && ::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

void removeTemporaryFiles()
{
    unlinkTemporaries();
    for (int i = 0; i < kSlots; ++i)
        gSlotUsed[i] = 0;
}

TemporaryFile::TemporaryFile(const std::string &beside)
{
    std::string pattern = beside + ".XXXXXX";
    SignalsHeld held;
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) {
        problem_ = std::strerror(errno);
        return;
    }
    ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
    path_ = pattern;
    slot_ = takeSlot(path_);
}

TemporaryFile::~TemporaryFile()
{
    close();
    if (!path_.empty())
        ::unlink(path_.c_str());
    if (slot_ >= 0)
        gSlotUsed[slot_] = 0;
}

std::string TemporaryFile::finish()
{
    std::string problem;
    if (fd_ >= 0 && ::fsync(fd_) != 0)
        problem = std::strerror(errno);
    if (fd_ >= 0 && ::close(fd_) != 0 && problem.empty())
        problem = std::strerror(errno);
    fd_ = -1;
    return problem;
}

void TemporaryFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

std::string TemporaryFile::commitOver(const std::string &target)
{
    close();
    struct stat info {};
    mode_t mode = ::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)
                      ? info.st_mode & 07777
                      : newFileMode();
    ::chmod(path_.c_str(), mode);
    if (::rename(path_.c_str(), target.c_str()) != 0)
        return std::strerror(errno);
    if (slot_ >= 0)
        gSlotUsed[slot_] = 0;
    slot_ = -1;
    path_.clear();
    return {};
}

std::string resolveOutputPath(const std::string &output)
{
    namespace fs = std::filesystem;
    fs::path path = output;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)) || error)
            return path.string();
        fs::path target = fs::read_symlink(path, error);
        if (error)
            return path.string();
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return output; // a loop of links: opening it reports the loop
}

bool sameFile(const std::string &a, const std::string &b)
{
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool isSpecialFile(const std::string &path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

} // namespace filterhost
