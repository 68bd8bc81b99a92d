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
    bool patchReady = false;              // CreatePatchTopo found the patch sound
};

namespace standin::internal {

// Kinds of host block; every block carries a header with its kind and size.
enum class BlockKind : uint32_t { Plain = 1, Safe = 2, Array = 3, Text = 4 };

// A zero-filled host block of `bytes` bytes, counted as live; no fault
// injection.  Null when the memory cannot be had.
HOST_API void *allocateBlock(BlockKind kind, std::size_t bytes);
// Memory the host keeps for itself (shape records, their private parts,
// the scene's list), counted with the blocks in liveBytes().  WithinLimit
// fails (null) past the memory limit; Always is counted but not held to it
// (the scene's list, so that shapes made within the limit can always join).
enum class RecordUse { WithinLimit, Always };
HOST_API void *allocateRecord(std::size_t bytes, RecordUse use = RecordUse::WithinLimit);
HOST_API void releaseRecord(void *record, std::size_t bytes);
// The memory limit when none is set: half of the memory the machine has
// free when it is first asked for.
std::size_t defaultMemoryLimit();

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
// Makes room in the scene for `count` more top-level shapes (best effort).
HOST_API void reserveSceneRoom(std::size_t count);
// Whether the shape belongs to the scene (top level or member).
HOST_API bool inScene(const HostShape *shape);

} // namespace standin::internal

#endif // HOST_INTERNAL_H
