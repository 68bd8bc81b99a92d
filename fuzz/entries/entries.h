// entries.h -- the reader entry points that the fuzz targets and the
// regression replay share.  Each takes one input and returns 0; a fault it
// detects itself (a host block left alive, a save that does not read back)
// ends the process through reportFault, so libFuzzer and the replay test
// both see it as a crash.
#ifndef FUZZ_ENTRIES_ENTRIES_H
#define FUZZ_ENTRIES_ENTRIES_H

#include <cstddef>
#include <cstdint>

// The VOR import through vorplug's "open": the bytes as a plain file, then
// the same bytes gzip-wrapped; the new shapes reach the host scene, whose
// scene document must read back to the same document; the scene is then
// released.
int fuzzVorImport(const uint8_t *data, size_t size);

// The Cinema 4D file walk of c4dplug's "open".
int fuzzC4dWalk(const uint8_t *data, size_t size);

// The saved records of the material library: the first byte picks the kind
// (material, image, colour map), the rest is the block.  Each load is
// followed by a save of what was loaded, and that save must load and save
// again to the same bytes.
int fuzzMaterialRecords(const uint8_t *data, size_t size);

// The scene document reader of filterhost; a document it accepts is built
// into the host scene, written back as a document (which must read back to
// the same document), and the scene is released.
int fuzzSceneDocument(const uint8_t *data, size_t size);

// Prints `what` and aborts.
[[noreturn]] void reportFault(const char *what);

#endif  // FUZZ_ENTRIES_ENTRIES_H
