// hostinternal.h -- what the two stand-in libraries share behind the public
// headers: host blocks, the private part of a shape, and the hooks through
// which rizodova reaches state that zureru keeps.
#ifndef HOST_INTERNAL_H
#define HOST_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/standin.h"
#include "host/zureru.h"

// Everything the host keeps about a shape besides the public record.
struct HostShapePrivate {
    std::vector<int32_t> edges;           // vertex index pairs, each undirected edge once
    std::vector<int32_t> pairs;           // hard edges as vertex index pairs
    std::optional<standin::RenderParams> render;
    std::string stamp;                    // material name, "" when none
    float boundsMin[3] = {0, 0, 0};
    float boundsMax[3] = {0, 0, 0};
    bool hasBounds = false;
    bool inScene = false;                 // owned by the scene (top level or member)
    bool patchReady = false;              // CreatePatchTopo found the patch sound
};

namespace standin::internal {

// Kinds of host block; every block carries a header with its kind and size.
enum class BlockKind : uint32_t { Plain = 1, Safe = 2, Array = 3, Text = 4 };

// A zero-filled host block of `bytes` bytes, counted as live; no fault
// injection.  Null when the memory cannot be had.
HOST_API void *allocateBlock(BlockKind kind, std::size_t bytes);
// The byte size of a live host block, or -1 when `block` is null or not one.
HOST_API long long blockSize(const void *block);
// Counts one request for memory that could not be satisfied (see
// standin::allocationFailures); returns null for the caller to hand on.
HOST_API void *recordAllocationFailure();
// A new array of `length` null entries (capacity at least `length`).
HOST_API HostShape **allocateArray(std::size_t length);
// A host text holding a copy of `text`.
HOST_API char *allocateText(const char *text, std::size_t length);

// The private part of a shape, created on first use.
HOST_API HostShapePrivate &privateOf(HostShape *shape);

// Records that the image callback could not read `path` for the image so
// named (standin::imageProblems).
HOST_API void recordImageProblem(const char *image, const std::string &path);
// The count the next wait dialog steps up to (from _TRUN_extFindRealNameById).
HOST_API void setWaitCount(int32_t count);
// Clears everything zureru keeps: scene, records, fault, byte-order buffer.
HOST_API void resetZureru();
// Adds a shape to the scene's top level unless it already belongs to it.
HOST_API bool checkIn(HostShape *shape);

} // namespace standin::internal

#endif // HOST_INTERNAL_H
