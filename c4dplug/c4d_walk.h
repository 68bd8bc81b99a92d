// c4d_walk.h -- the walk over a Cinema 4D document's top-level chunks that
// the "open" command performs.  It builds nothing; a walk that ends short is
// told to the host's diagnostic service, when the host has one.
#ifndef C4DPLUG_C4D_WALK_H
#define C4DPLUG_C4D_WALK_H

#include <cstdint>
#include <cstdio>

namespace c4dplug {

// Why a walk ended.
enum class WalkEnd {
    NotOpened,       // the file could not be opened
    ShortRead,       // a header, chunk header or fixed-size chunk was cut off
    EndMarker,       // the type-0 end marker was read
    NegativeLength,  // a chunk length would move the walk backwards
    SeekFailed,      // the stream could not skip a chunk
};

struct WalkSummary {
    WalkEnd end = WalkEnd::NotOpened;
    int32_t chunks = 0;    // chunk headers read, the end marker included
    int64_t position = 0;  // stream position where the walk stopped
};

// Opens `path` (converted to native form) and walks it; no result.  A walk
// that ends before the end marker is told to the host (c4dReportWalk).
void c4dScanFile(char *path);

// Hands the host's diagnostic service one line saying why a walk ended
// before its end marker: "the file cannot be opened", "cut short at byte N,
// before the end marker", "damaged at byte N: a chunk length is negative",
// "damaged at byte N: a chunk cannot be passed over"; nothing for a walk
// that reached it.
void c4dReportWalk(const WalkSummary &summary);

// Walks an open stream from its current position: the header, then chunk
// after chunk until the end marker.  Ends on every input: a chunk moves the
// walk forward by at least its 8-byte header, and a cut-off read stops it.
WalkSummary c4dWalkFile(std::FILE *file);

// Reads the four header fields in file order; false when cut off.  Tags are
// four bytes as stored; numbers are put into machine order.
bool c4dReadHeader(std::FILE *file, char magic[4], int32_t *bodyLength, char documentTag[4],
                   int32_t *constant);

// Reads one chunk header and splits its id word into type (low 24 bits) and
// high byte; false when cut off.
bool c4dReadChunkHeader(std::FILE *file, int32_t *type, int32_t *length, int32_t *highByte);

}  // namespace c4dplug

#endif  // C4DPLUG_C4D_WALK_H
