// scratch_files.cpp -- the scratch directory, the loaded filters and the
// test files of each mesh size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "bench_support.h"

namespace bench {

namespace {

// A variable that is set but empty counts as unset. The chosen directory has to exist already,
// since mkdtemp creates only the last part of the path.
std::string chooseBase() {
    if (const char *chosen = std::getenv("BENCH_SCRATCH"); chosen && *chosen) return chosen;
    if (access("/dev/shm", W_OK) == 0) return "/dev/shm";
    const char *base = std::getenv("TMPDIR");
    return base && *base ? base : "/tmp";
}

struct ScratchDirectory {
    std::string path;
    // BENCH_SCRATCH names the directory to work in; else a memory-backed
    // /dev/shm when there is one, so disk writeback does not blur the
    // figures; else TMPDIR or /tmp.
    ScratchDirectory() {
        // mkdtemp replaces the six X characters in place, so the string must be writable and
        // afterwards holds the real name.
        std::string pattern = chooseBase() + "/filterhost-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch directory");
        path = pattern;
    }
    ~ScratchDirectory() {
        // The overload with an error code does not throw, which a destructor must not do; a failed
        // removal just leaves files behind.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// The directory is made on the first call and removed when the statics are destroyed at normal
// exit.
const std::string &scratchDirectory() {
    static ScratchDirectory directory;
    return directory.path;
}

std::unique_ptr<standin::Filter> loadOrDie(const char *path) {
    std::string error;
    auto filter = standin::loadFilter(path, error);
    if (!filter) throw std::runtime_error("cannot load " + std::string(path) + ": " + error);
    return filter;
}

}  // namespace

std::string scratchPath(const std::string &name) { return scratchDirectory() + "/" + name; }

uint64_t fileSize(const std::string &path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) throw std::runtime_error("missing " + path);
    return uint64_t(info.st_size);
}

// The size is taken first and the read must deliver exactly that many bytes. The file is closed
// before any throw, and an empty file gives an empty vector.
std::vector<uint8_t> readWholeFile(const std::string &path) {
    std::vector<uint8_t> bytes(fileSize(path));
    std::FILE *file = std::fopen(path.c_str(), "rb");
    const bool read = file && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file) std::fclose(file);
    if (!read) throw std::runtime_error("cannot read " + path);
    return bytes;
}

bool writeAtOnce(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a short write, and so that a failed
    // final flush also counts as failure.
    return std::fclose(file) == 0 && written;
}

// The clock covers allocation, opening, reading, closing and freeing. gzread passes uncompressed
// files through unchanged, so this serves both the plain and the gzip file.
double timedGzread(const std::string &path, size_t capacity) {
    constexpr int kLoadStep = 16000;  // the step of the filter's own loading loop
    const auto start = std::chrono::steady_clock::now();
    auto *memory = static_cast<uint8_t *>(std::malloc(capacity));
    gzFile file = gzopen(path.c_str(), "rb");
    size_t total = 0;
    int count = 0;
    // A read needs room for a whole step, so capacity must exceed the unpacked size by at least
    // one step to reach the end. For 20,000 bytes and a capacity of 36,001 the reads return
    // 16,000, 4,000 and 0; an error returns -1 and also stops the loop.
    while (memory && file && total + kLoadStep <= capacity &&
           (count = gzread(file, memory + total, kLoadStep)) > 0)
        total += size_t(count);
    if (file) gzclose(file);
    benchmark::DoNotOptimize(memory);
    benchmark::DoNotOptimize(total);
    std::free(memory);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void writeGzipFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    gzFile file = gzopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path);
    size_t at = 0;
    while (at < bytes.size()) {
        // gzwrite takes an unsigned length and returns an int, so the data goes in pieces of at
        // most 1 MiB: 2.5 MiB takes three calls.
        const unsigned piece = unsigned(std::min<size_t>(bytes.size() - at, 1u << 20));
        if (gzwrite(file, bytes.data() + at, piece) != int(piece))
            throw std::runtime_error("cannot write " + path);
        at += piece;
    }
    gzclose(file);
}

standin::Filter &vorFilter() {
    // Loaded on the first call and kept until exit. If loading throws, the static stays
    // uninitialised and the next call tries again.
    static std::unique_ptr<standin::Filter> filter = loadOrDie(BENCH_VORPLUG_MODULE);
    return *filter;
}

standin::Filter &c4dFilter() {
    static std::unique_ptr<standin::Filter> filter = loadOrDie(BENCH_C4DPLUG_MODULE);
    return *filter;
}

void saveScene(standin::Filter &filter, const std::string &path) {
    standin::runCommand(filter, {{"save", HOST_ARG_TEXT, path, {}}});
}

void openFile(standin::Filter &filter, const std::string &path) {
    standin::runCommand(filter, {{"open", HOST_ARG_TEXT, path, {}}});
}

// The 16M-triangle figures hold the grid, its file and the imported mesh
// at once, about 2.5 GB: run them only with 8 GB of memory available.
bool hugeMeshFits() {
    // sysconf returns -1 for a figure it cannot give, which counts as not fitting. The product is
    // formed in double so that it cannot overflow a long.
    const long pages = sysconf(_SC_AVPHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 && double(pages) * double(pageSize) >= 8.0 * (1u << 30);
}

// Grids are kept until exit, and adding to a std::map does not move its other elements, so
// returned references stay valid.
const GridMesh &gridFor(int64_t triangles) {
    static std::map<int64_t, GridMesh> grids;
    auto found = grids.find(triangles);
    if (found == grids.end()) found = grids.emplace(triangles, makeGrid(triangles)).first;
    return found->second;
}

// The first call for a size clears the host's scene, so call it before building a scene of your
// own.
const SizeFiles &filesFor(int64_t triangles) {
    static std::map<int64_t, SizeFiles> made;
    auto found = made.find(triangles);
    if (found != made.end()) return found->second;
    SizeFiles files;
    files.triangles = triangles;
    const std::string stem = "grid-" + sizeLabel(triangles);
    files.vorPlain = scratchPath(stem + ".v3d");
    files.vorGzip = scratchPath(stem + ".v3d.gz");
    files.ply = scratchPath(stem + ".ply");

    standin::setQuiet(true);
    standin::reset();
    // The scene takes over the shape here, and the reset after the save releases it.
    standin::appendTopLevel(newGridShape(gridFor(triangles)));
    saveScene(vorFilter(), files.vorPlain);
    standin::reset();
    if (triangles <= kLargeMesh) {
        writeGzipFile(files.vorGzip, readWholeFile(files.vorPlain));
        writePly(files.ply, gridFor(triangles));
    } else {
        // An empty name tells callers that the file was not made for this size.
        files.vorGzip.clear();
        files.ply.clear();
    }
    // Recorded only once all the files are written, so a call that threw is started afresh next
    // time.
    return made.emplace(triangles, files).first->second;
}

}  // namespace bench
