// scratch.h -- per-process scratch files for entries whose readers take a
// path, and the check that a command left no host block alive.
#ifndef FUZZ_ENTRIES_SCRATCH_H
#define FUZZ_ENTRIES_SCRATCH_H

#include <cstddef>
#include <cstdint>
#include <string>

// A path unique to this process (and `name`) in a scratch directory:
// /dev/shm when it exists, else TMPDIR, else /tmp.
std::string scratchPath(const char *name);

// Writes the bytes to `path` (replacing it), plainly or gzip-wrapped;
// false when the file cannot be written.
bool writeScratchFile(const std::string &path, const uint8_t *data, size_t size);
bool writeScratchGzip(const std::string &path, const uint8_t *data, size_t size);

// Aborts when the host has more live blocks than `before`.
void expectNoHostBlockLeft(long before, const char *entry);

#endif  // FUZZ_ENTRIES_SCRATCH_H
