// scratch.cpp -- scratch files and the host-block check of the entries.
#include "scratch.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "entries.h"
#include "host/standin.h"

namespace {

std::string scratchDirectory() {
    struct stat info {};
    // Existing is not enough: the folder must be writable too, or the next choice is tried.
    if (stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    const char *tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the scratch paths would start at the root folder.
    if (tmp && *tmp) return tmp;
    // The system's temporary folder ("/tmp" where it names none).
    std::error_code error;
    // The overload taking an error code reports a failure there instead of throwing.
    const std::filesystem::path system = std::filesystem::temp_directory_path(error);
    return error ? "/tmp" : system.string();
}

}  // namespace

void reportFault(const char *what) {
    std::fprintf(stderr, "fuzz entry fault: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

std::string scratchPath(const char *name) {
    // Chosen once per process; the process id in the name keeps fuzzers running side by side off
    // each other's files.
    static const std::string directory = scratchDirectory();
    return directory + "/filterhost-fuzz-" + std::to_string(getpid()) + "-" + name;
}

bool writeScratchFile(const std::string &path, const uint8_t *data, size_t size) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    // fclose comes first so that the file is closed even after a failed write; it also reports
    // buffered bytes that could not be written.
    return std::fclose(file) == 0 && written;
}

bool writeScratchGzip(const std::string &path, const uint8_t *data, size_t size) {
    gzFile file = gzopen(path.c_str(), "wb1");
    if (!file) return false;
    bool written = true;
    size_t done = 0;
    while (written && done < size) {
        // gzwrite returns its count as an int, so pieces stop at 1 GiB: 2.5 GiB goes out as 1, 1
        // and 0.5.
        const size_t piece = size - done < (1u << 30) ? size - done : (1u << 30);
        written =
            gzwrite(file, data + done, static_cast<unsigned>(piece)) == static_cast<int>(piece);
        done += piece;
    }
    return gzclose(file) == Z_OK && written;
}

void expectNoHostBlockLeft(long before, const char *entry) {
    const long after = standin::liveBlocks();
    // Only growth is a fault: 5 blocks before and 7 after reports 2, while fewer than before
    // passes.
    if (after > before) {
        std::fprintf(stderr, "%s: %ld host block(s) left alive\n", entry, after - before);
        reportFault("host blocks leaked");
    }
}
