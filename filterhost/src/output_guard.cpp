// output_guard.cpp -- temporary output files, their removal on a signal or a
// failure, signal dispositions and file identity; the system calls behind
// them are the platform layer's (platform.h).
//
// The paths of the temporary files that exist are kept in fixed slots that
// a signal handler can walk without allocating: it removes each and ends
// the program at once, both safe in a signal handler.
#include "output_guard.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform.h"

namespace filterhost {
namespace {

constexpr int kSlots = 8;                 // temporary files at once (one output, and room to spare)
constexpr std::size_t kSlotBytes = 4096;  // longest path kept for removal

char gSlotPaths[kSlots][kSlotBytes];
volatile sig_atomic_t gSlotUsed[kSlots];
volatile sig_atomic_t gSlotIsFolder[kSlots];

void unlinkTemporaries()
{
    for (int i = 0; i < kSlots; ++i) {
        if (!gSlotUsed[i])
            continue;
        if (gSlotIsFolder[i])
            platform::removeFolderNow(gSlotPaths[i]);
        else
            platform::removeFileNow(gSlotPaths[i]);
    }
}

extern "C" void endOnSignal(int signal)
{
    unlinkTemporaries();
    platform::endNow(128 + signal);
}

int takeSlot(const std::string &path, bool folder = false)
{
    if (path.size() >= kSlotBytes)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (gSlotUsed[i])
            continue;
        std::memcpy(gSlotPaths[i], path.c_str(), path.size() + 1);
        gSlotIsFolder[i] = folder ? 1 : 0;
        gSlotUsed[i] = 1;
        return i;
    }
    return -1;
}

} // namespace

void guardSignals() { platform::installEndingSignals(endOnSignal); }

void removeTemporaryFiles()
{
    unlinkTemporaries();
    for (int i = 0; i < kSlots; ++i)
        gSlotUsed[i] = 0;
}

TemporaryFile::TemporaryFile(const std::string &beside)
{
    std::string pattern = beside + ".XXXXXX";
    platform::EndingSignalsHeld held;
    fd_ = platform::createUniqueFile(pattern);
    if (fd_ < 0) {
        problem_ = std::strerror(errno);
        return;
    }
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
    if (fd_ >= 0 && !platform::syncFile(fd_))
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
    platform::takePermissions(path_, target);
    if (std::string problem = platform::replaceFile(path_, target); !problem.empty())
        return problem;
    if (slot_ >= 0)
        gSlotUsed[slot_] = 0;
    slot_ = -1;
    path_.clear();
    return {};
}

TemporaryFolder::TemporaryFolder()
{
    platform::EndingSignalsHeld held;
    std::string made = platform::createPrivateFolder();
    if (made.empty()) {
        problem_ = std::strerror(errno);
        return;
    }
    path_ = made;
    slot_ = takeSlot(path_, true);
}

TemporaryFolder::~TemporaryFolder()
{
    if (!path_.empty())
        platform::removeFolderNow(path_.c_str());
    if (slot_ >= 0)
        gSlotUsed[slot_] = 0;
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

bool sameFile(const std::string &a, const std::string &b) { return platform::sameFile(a, b); }

bool isSpecialFile(const std::string &path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

} // namespace filterhost
