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

constexpr int kSlots = 256;  // temporary files at once (an output, its side files and images)
constexpr std::size_t kSlotBytes = 4096;  // longest path kept for removal

char gSlotPaths[kSlots][kSlotBytes];
volatile sig_atomic_t gSlotUsed[kSlots];
volatile sig_atomic_t gSlotIsFolder[kSlots];

void unlinkTemporaries() {
    for (int i = 0; i < kSlots; ++i) {
        if (!gSlotUsed[i]) continue;
        if (gSlotIsFolder[i])
            platform::removeFolderNow(gSlotPaths[i]);
        else
            platform::removeFileNow(gSlotPaths[i]);
    }
}

extern "C" void endOnSignal(int signal) {
    unlinkTemporaries();
    platform::endNow(128 + signal);
}

int takeSlot(const std::string &path, bool folder = false) {
    if (path.size() >= kSlotBytes) return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (gSlotUsed[i]) continue;
        std::memcpy(gSlotPaths[i], path.c_str(), path.size() + 1);
        gSlotIsFolder[i] = folder ? 1 : 0;
        gSlotUsed[i] = 1;
        return i;
    }
    return -1;
}

}  // namespace

void guardSignals() { platform::installEndingSignals(endOnSignal); }

void removeTemporaryFiles() {
    unlinkTemporaries();
    for (int i = 0; i < kSlots; ++i) gSlotUsed[i] = 0;
}

// "PATH.XXXXXX", its name shortened to fit the system's limit on a name
// (255 bytes) when the output's own name is that long.
static std::string temporaryPattern(const std::string &beside) {
    constexpr size_t kNameMax = 255;
    constexpr size_t kSuffix = 7;  // ".XXXXXX"
    const size_t slash = beside.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string pattern = beside;
    if (pattern.size() - nameStart + kSuffix > kNameMax)
        pattern.resize(nameStart + kNameMax - kSuffix);
    return pattern + ".XXXXXX";
}

TemporaryFile::TemporaryFile(const std::string &beside) {
    std::string pattern = temporaryPattern(beside);
    platform::EndingSignalsHeld held;
    fd_ = platform::createUniqueFile(pattern);
    if (fd_ < 0) {
        problem_ = std::strerror(errno);
        return;
    }
    path_ = pattern;
    slot_ = takeSlot(path_);
}

TemporaryFile::~TemporaryFile() {
    close();
    if (!path_.empty()) ::unlink(path_.c_str());
    if (slot_ >= 0) gSlotUsed[slot_] = 0;
}

std::string TemporaryFile::finish() {
    std::string problem;
    if (fd_ >= 0 && !platform::syncFile(fd_)) problem = std::strerror(errno);
    if (fd_ >= 0 && ::close(fd_) != 0 && problem.empty()) problem = std::strerror(errno);
    fd_ = -1;
    return problem;
}

void TemporaryFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::string TemporaryFile::commitOver(const std::string &target) {
    close();
    platform::takePermissions(path_, target);
    if (std::string problem = platform::replaceFile(path_, target); !problem.empty())
        return problem;
    if (slot_ >= 0) gSlotUsed[slot_] = 0;
    slot_ = -1;
    path_.clear();
    return {};
}

TemporaryFolder::TemporaryFolder() {
    platform::EndingSignalsHeld held;
    std::string made = platform::createPrivateFolder();
    if (made.empty()) {
        problem_ = std::strerror(errno);
        return;
    }
    path_ = made;
    slot_ = takeSlot(path_, true);
}

TemporaryFolder::~TemporaryFolder() {
    if (!path_.empty()) platform::removeFolderNow(path_.c_str());
    if (slot_ >= 0) gSlotUsed[slot_] = 0;
}

std::string resolveOutputPath(const std::string &output) {
    namespace fs = std::filesystem;
    fs::path path = output;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)) || error) return path.string();
        fs::path target = fs::read_symlink(path, error);
        if (error) return path.string();
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return output;  // a loop of links: opening it reports the loop
}

std::string outputRefusal(const std::string &output) {
    namespace fs = std::filesystem;
    auto hasBackslash = [](const std::string &text) {
        return !platform::kBackslashSeparatesFolders && text.find('\\') != std::string::npos;
    };
    if (hasBackslash(output))
        return output +
               ": a backslash in a file name is not supported (the host takes it for a "
               "folder separator)";
    fs::path path = output;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)) || error) break;
        if (std::string refusal = platform::linkRefusal(path.string()); !refusal.empty())
            return output + ": " + refusal;
        fs::path target = fs::read_symlink(path, error);
        if (error) break;
        if (hasBackslash(target.string()))
            return output + ": the link's target \"" + target.string() +
                   "\" holds a backslash, which the host takes for a folder separator";
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return {};
}

namespace {
std::vector<std::string> &inputs() {
    static std::vector<std::string> paths;
    return paths;
}
}  // namespace

void rememberInputs(const std::vector<std::string> &paths) { inputs() = paths; }

void rememberInput(const std::string &path) { inputs().push_back(path); }

bool isInput(const std::string &path) {
    for (const std::string &input : inputs())
        if (platform::sameFile(input, path)) return true;
    return false;
}

bool sameFile(const std::string &a, const std::string &b) { return platform::sameFile(a, b); }

bool isSpecialFile(const std::string &path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

}  // namespace filterhost
