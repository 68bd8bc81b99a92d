// file_output.cpp -- whole-file reads and the write-and-rename of documents.
#include "file_output.h"

#include "output_guard.h"
#include "platform.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace filterhost {
namespace {

// Writes every byte to an open descriptor; "" or the problem.
std::string writeAll(int fd, std::string_view bytes) {
    size_t done = 0;
    // write() may take fewer bytes than offered, so the loop goes on from `done`: if 4 of 10 bytes
    // go out, the next call offers the 6 from offset 4. Empty input makes no call and counts as
    // success.
    while (done < bytes.size()) {
        ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            // Interrupted before any byte went out, so `done` still holds and the same range is
            // tried again.
            if (errno == EINTR) continue;
            return std::strerror(errno);
        }
        done += static_cast<size_t>(written);
    }
    return {};
}

// Hands `produce` a writer onto the descriptor; "" or the first problem.
std::string writePieces(int fd, const std::function<void(const PieceWriter &)> &produce) {
    std::string problem;
    produce([&](std::string_view piece) {
        // After the first failure later pieces are dropped, even if `produce` ignores the false it
        // gets back, so the first problem is the one reported.
        if (problem.empty()) problem = writeAll(fd, piece);
        return problem.empty();
    });
    return problem;
}

std::string writeDirectly(const std::string &path,
                          const std::function<void(const PieceWriter &)> &produce) {
    int fd = platform::openForWriting(path);
    if (fd < 0) return std::strerror(errno);
    std::string problem = writePieces(fd, produce);
    // Some write errors surface only at close, so its result counts too, but it never replaces an
    // earlier problem.
    if (::close(fd) != 0 && problem.empty()) problem = std::strerror(errno);
    return problem;
}

}  // namespace

// Returns "" on success, else the problem. `text` is untouched when opening fails or the path is a
// directory; a later failure leaves in it what was read so far.
std::string readWholeFile(const std::string &path, std::string &text) {
    int fd = platform::openForReading(path);
    if (fd < 0) return std::strerror(errno);
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        return std::strerror(EISDIR);
    }
    text.clear();
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            // Saved first because close() may overwrite errno.
            int error = errno;
            ::close(fd);
            return std::strerror(error);
        }
        if (got == 0) break;
        // `text` never grows past the limit, so the subtraction cannot wrap. A file of exactly the
        // limit passes: the remainder is then 0 and the next read returns 0, while one more byte
        // is refused.
        if (static_cast<uint64_t>(got) > kMaxDocumentBytes - text.size()) {
            ::close(fd);
            return "larger than " + std::to_string(kMaxDocumentBytes) + " bytes";
        }
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return {};
}

std::string writeFileSafely(const std::string &path, const std::string &bytes) {
    return writeFileSafely(path, [&](const PieceWriter &write) { write(bytes); });
}

std::string writeFileSafely(const std::string &path,
                            const std::function<void(const PieceWriter &)> &produce) {
    const std::string target = resolveOutputPath(path);
    // Special files are written in place, since a rename would put a regular file where the device
    // or pipe was.
    if (isSpecialFile(target)) {
        struct stat info {};
        if (::stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return std::strerror(EISDIR);
        return writeDirectly(target, produce);
    }
    TemporaryFile temporary(target);
    if (!temporary.problem().empty()) return temporary.problem();
    std::string problem = writePieces(temporary.descriptor(), produce);
    // finish() sits in the initializer so that it runs even after a failed write; its own problem
    // counts only when there was none before.
    if (std::string finished = temporary.finish(); problem.empty()) problem = finished;
    // The target is replaced only once every piece is written and finished, so a failed `produce`
    // run leaves the old content.
    if (problem.empty()) problem = temporary.commitOver(target);
    return problem;
}

// Works in two passes: the first checks each path and fills the temporaries without replacing a
// target, the second commits in the order given and stops at the first failure.
std::string writeFilesTogether(const std::vector<std::pair<std::string, std::string>> &files) {
    struct Pending {
        std::string path, target;
        std::unique_ptr<TemporaryFile> temporary;  // null: written in place
    };
    std::vector<Pending> pending;
    for (const auto &[path, bytes] : files) {
        if (std::string refusal = outputRefusal(path); !refusal.empty()) return refusal;
        if (isInput(path)) return path + " is also an input";
        Pending file{path, resolveOutputPath(path), nullptr};
        if (std::string refusal = platform::writeRefusal(file.target); !refusal.empty())
            return "cannot write " + path + ": " + refusal;
        if (!isSpecialFile(file.target)) {
            file.temporary = std::make_unique<TemporaryFile>(file.target);
            if (!file.temporary->problem().empty())
                return "cannot write " + path + ": " + file.temporary->problem();
            std::string problem = writeAll(file.temporary->descriptor(), bytes);
            if (std::string finished = file.temporary->finish(); problem.empty())
                problem = finished;
            if (!problem.empty()) return "cannot write " + path + ": " + problem;
        }
        pending.push_back(std::move(file));
    }
    // Devices and pipes take their bytes only now, with everything else
    // written.
    for (size_t i = 0; i < files.size(); ++i) {
        // The first pass adds one entry per file or returns, so index i means the same file in
        // both lists.
        Pending &file = pending[i];
        if (file.temporary) {
            if (std::string problem = file.temporary->commitOver(file.target); !problem.empty())
                return "cannot write " + file.path + ": " + problem;
        } else if (std::string problem = writeFileSafely(file.path, files[i].second);
                   !problem.empty()) {
            return "cannot write " + file.path + ": " + problem;
        }
    }
    return {};
}

}  // namespace filterhost
