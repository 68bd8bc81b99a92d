// c4d_walk.cpp -- the chunk walk of the "open" command.
//
// Every read stores its item count in the host's __dosRes and puts the items
// into machine order with Reverse_read, as the host's byte-order service
// expects.  The header's magic, tag and constant are read and not checked.
#include "c4d_walk.h"

#include <sys/types.h>

#include "filtershell/host_services.h"
#include "host/zureru.h"

#include "c4d_format.h"

namespace c4dplug {
namespace {

// Reads `count` items of `size` bytes and reverses each; false when fewer
// than `count` items came.
bool readItems(std::FILE *file, void *data, int32_t count, int32_t size) {
    __dosRes = static_cast<int32_t>(
        std::fread(data, static_cast<std::size_t>(size), static_cast<std::size_t>(count), file));
    Reverse_read(data, count, size);
    return __dosRes == count;
}

bool readTag(std::FILE *file, char tag[4]) { return readItems(file, tag, 4, 1); }
bool readInt(std::FILE *file, int32_t *value) { return readItems(file, value, 1, 4); }

// Three vectors of three floats and one int32, whatever the chunk's length
// field says; the values are not kept.
bool skipFixedSizeChunk(std::FILE *file) {
    float vectors[9];
    int32_t last = 0;
    return readItems(file, vectors, 9, 4) && readInt(file, &last);
}

int64_t positionOf(std::FILE *file) {
    const off_t position = ftello(file);
    return position < 0 ? -1 : static_cast<int64_t>(position);
}

}  // namespace

bool c4dReadHeader(std::FILE *file, char magic[4], int32_t *bodyLength, char documentTag[4],
                   int32_t *constant) {
    return readTag(file, magic) && readInt(file, bodyLength) && readTag(file, documentTag) &&
           readInt(file, constant);
}

bool c4dReadChunkHeader(std::FILE *file, int32_t *type, int32_t *length, int32_t *highByte) {
    int32_t id = 0;
    if (!readInt(file, &id) || !readInt(file, length)) return false;
    const uint32_t word = static_cast<uint32_t>(id);
    *type = static_cast<int32_t>(word & kChunkTypeMask);
    *highByte = static_cast<int32_t>(word >> 24);
    return true;
}

WalkSummary c4dWalkFile(std::FILE *file) {
    WalkSummary summary;
    summary.end = WalkEnd::ShortRead;
    char magic[4];
    char documentTag[4];
    int32_t bodyLength = 0;
    int32_t constant = 0;
    if (c4dReadHeader(file, magic, &bodyLength, documentTag, &constant)) {
        for (;;) {
            int32_t type = 0, length = 0, highByte = 0;
            if (!c4dReadChunkHeader(file, &type, &length, &highByte)) break;
            ++summary.chunks;
            if (type == kEndMarker) {
                summary.end = WalkEnd::EndMarker;
                break;
            }
            if (type == kFixedSizeChunk) {
                if (!skipFixedSizeChunk(file)) break;
                continue;
            }
            if (length < 0) {
                summary.end = WalkEnd::NegativeLength;
                break;
            }
            if (fseeko(file, static_cast<off_t>(length), SEEK_CUR) != 0) {
                summary.end = WalkEnd::SeekFailed;
                break;
            }
        }
    }
    summary.position = positionOf(file);
    return summary;
}

void c4dReportWalk(const WalkSummary &summary) {
    const long long at = static_cast<long long>(summary.position);
    switch (summary.end) {
    case WalkEnd::EndMarker: return;
    case WalkEnd::NotOpened: filtershell::sendHostDiagnostic("the file cannot be opened"); return;
    case WalkEnd::ShortRead:
        filtershell::sendHostDiagnostic("cut short at byte %lld, before the end marker", at);
        return;
    case WalkEnd::NegativeLength:
        filtershell::sendHostDiagnostic("damaged at byte %lld: a chunk length is negative", at);
        return;
    case WalkEnd::SeekFailed:
        filtershell::sendHostDiagnostic("damaged at byte %lld: a chunk cannot be passed over", at);
        return;
    }
}

void c4dScanFile(char *path) {
    WalkSummary summary;
    if (std::FILE *file = std::fopen(UnixPath2MsDOSPath(path), "rb")) {
        summary = c4dWalkFile(file);
        std::fclose(file);
    }
    c4dReportWalk(summary);
}

}  // namespace c4dplug
