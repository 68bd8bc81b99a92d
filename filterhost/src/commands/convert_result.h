// convert_result.h -- what one conversion came to, as `convert` records it
// for `batch` (the hidden option --result-file FILE): one JSON object that
// the batch reads back, so that it need not parse the program's messages.
#ifndef FILTERHOST_CONVERT_RESULT_H
#define FILTERHOST_CONVERT_RESULT_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/types.h"

namespace filterhost {

struct ConvertResult {
    std::string status = "failed";  // "ok", "salvaged" or "failed"
    std::string message;  // as the program prints it, without "filterhost: "; "" when none
    std::optional<uint64_t> offset;  // the byte offset the message names
    uint64_t shapesWhole = 0;        // top-level shapes read whole
    uint64_t shapesInPart = 0;       // top-level shapes read only in part
    uint64_t vertices = 0;           // vertices of the meshes written
    uint64_t faces = 0;              // faces of the meshes written
};

// The byte offset of "... at byte N ..." in a message.
std::optional<uint64_t> byteOffsetIn(const std::string &message);

// The shapes a message of a damaged input says were kept: "(2 shapes
// kept)", also "(2 shapes kept whole, 1 in part)"; false when it says none.
bool keptShapesIn(const std::string &message, uint64_t &whole, uint64_t &inPart);

// The vertices and faces of the meshes among `shapes` and the members of
// their groups, hidden shapes left out (as the exports leave them out).
void countMeshes(const std::vector<HostShape *> &shapes, uint64_t &vertices, uint64_t &faces);

// The record as one line of JSON, and back (nullopt when it is not one).
std::string formatConvertResult(const ConvertResult &result);
std::optional<ConvertResult> parseConvertResult(const std::string &text);

}  // namespace filterhost

#endif  // FILTERHOST_CONVERT_RESULT_H
