// memory_probe.cpp -- the forked import whose peak memory is measured.
#include "memory_probe.h"

#include <cstdint>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_support.h"

namespace bench {

namespace {

// Sent through the pipe as raw bytes. Both ends are the same program, so the layouts agree, but
// the fields must stay plain values: a string or pointer would mean nothing to the parent.
struct ChildReport {
    int64_t baselineKiB = 0;
    int64_t peakKiB = 0;
    uint64_t arrayBytes = 0;
    uint64_t hostPeakBytes = 0;  // the host's own accounting, over its baseline
    int64_t shapes = 0;
    int32_t imported = 0;
    int32_t faces = 0;
};

// A pipe may deliver fewer bytes than asked for, hence the loop. End of file, when the other side
// has closed, counts as failure just like an error.
bool readFully(int fd, void *data, size_t length) {
    auto *bytes = static_cast<char *>(data);
    while (length > 0) {
        const ssize_t got = read(fd, bytes, length);
        if (got <= 0) return false;
        bytes += got;
        length -= size_t(got);
    }
    return true;
}

bool writeFully(int fd, const void *data, size_t length) {
    const auto *bytes = static_cast<const char *>(data);
    while (length > 0) {
        const ssize_t put = write(fd, bytes, length);
        if (put <= 0) return false;
        bytes += put;
        length -= size_t(put);
    }
    return true;
}

// The highest resident size so far, which does not fall when memory is freed. Linux gives it in
// KiB.
int64_t ownPeakKiB() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Waits in the first read until the parent sends a path, so the fork can happen long before the
// file exists. A length of 0, or a closed pipe, means there is nothing to import.
[[noreturn]] void runChild(int commands, int answers) {
    uint32_t length = 0;
    if (!readFully(commands, &length, sizeof length) || length == 0) _exit(0);
    std::string path(length, '\0');
    if (!readFully(commands, path.data(), length)) _exit(1);
    ChildReport report;
    try {
        standin::setQuiet(true);
        // Fetched before the baseline is taken, so that its cost is not charged to the import.
        standin::Filter &filter = vorFilter();
        report.baselineKiB = ownPeakKiB();
        const std::size_t hostBefore = standin::liveBytes();
        standin::resetPeakBytes();
        openFile(filter, path);
        // Both peaks are read straight after the import, before the work of describing the shapes
        // can raise them.
        report.peakKiB = ownPeakKiB();
        report.hostPeakBytes = standin::peakBytes() - hostBefore;
        const std::vector<HostShape *> shapes = standin::topLevel();
        report.shapes = int64_t(shapes.size());
        report.imported = shapes.empty() ? 0 : 1;
        // Faces and arrays are reported for a single mesh only. With several shapes they stay 0,
        // and just the shape count is filled in.
        if (shapes.size() == 1) {
            report.faces = shapes[0]->faceCount;
            // The import builds no edge list (the host makes it when it
            // is first read), so it is not among the arrays.
            report.arrayBytes = hostMeshBytes(shapes[0]->vertexCount, shapes[0]->faceListLength);
        }
    } catch (...) {
        // An exception must not leave this function, or it would travel up the child's copy of the
        // parent's call stack.
        report.imported = 0;
    }
    writeFully(answers, &report, sizeof report);
    _exit(0);  // no exit handlers: the scratch directory is the parent's
}

}  // namespace

// Forks early and returns at once; finishMemoryProbe later sends the path and collects the answer.
// Each failure path closes the descriptors opened so far.
MemoryProbe startMemoryProbe() {
    int commands[2], answers[2];
    MemoryProbe probe;
    if (pipe(commands) != 0) return probe;
    if (pipe(answers) != 0) {
        close(commands[0]);
        close(commands[1]);
        return probe;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(commands[1]);
        close(answers[0]);
        runChild(commands[0], answers[1]);
    }
    // The parent keeps only its own ends. If it still held answers[1], its read would hang instead
    // of seeing end of file when the child dies without answering.
    close(commands[0]);
    close(answers[1]);
    if (pid < 0) {
        close(commands[1]);
        close(answers[0]);
        return probe;
    }
    probe.pid = pid;
    probe.toChild = commands[1];
    probe.fromChild = answers[0];
    return probe;
}

MemoryFigure finishMemoryProbe(MemoryProbe &probe, const std::string &path) {
    MemoryFigure figure;
    if (probe.pid < 0) {
        figure.why = "no child process";
        return figure;
    }
    const auto length = uint32_t(path.size());
    // The length goes first, as the same 32-bit type runChild reads. For an empty path it is 0,
    // which tells the child to exit.
    writeFully(probe.toChild, &length, sizeof length);
    writeFully(probe.toChild, path.data(), path.size());
    close(probe.toChild);
    ChildReport report;
    const bool answered = readFully(probe.fromChild, &report, sizeof report);
    close(probe.fromChild);
    int status = 0;
    struct rusage usage {};
    // Collects the child even when the probe was skipped, so no zombie remains. Setting pid to -1
    // makes a second call stop at the first check, before it touches the closed descriptors.
    wait4(probe.pid, &status, 0, &usage);
    probe.pid = -1;
    if (path.empty()) {
        figure.why = "skipped";
        return figure;
    }
    if (!answered || !report.imported) {
        figure.why = "the child's import failed";
        return figure;
    }
    figure.measured = true;
    // Growth over the baseline, from KiB to bytes: a peak of 510,000 with a baseline of 10,000
    // gives 512,000,000. The peak cannot be below the baseline, so the unsigned cast holds.
    figure.peakBytes = uint64_t(report.peakKiB - report.baselineKiB) * 1024;
    figure.fileBytes = fileSize(path);
    figure.arrayBytes = report.arrayBytes;
    figure.triangles = report.faces;
    figure.shapes = uint64_t(report.shapes);
    figure.hostPeakBytes = report.hostPeakBytes;
    return figure;
}

}  // namespace bench
