// hostinternal.h -- what the two stand-in libraries share behind the public
// headers: host blocks, the private part of a shape, and the hooks through
// which rizodova reaches state that zureru keeps.
#ifndef HOST_INTERNAL_H
#define HOST_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "host/standin.h"
#include "host/zureru.h"

struct rt_scene;

// A shape's edge list: vertex index pairs (low, high), each undirected edge
// once, ascending by low and then by high.  Its block is built in place and
// never zero-filled, so it is a plain malloc block rather than a vector.
class EdgeList {
   public:
    EdgeList() = default;
    EdgeList(const EdgeList &) = delete;
    EdgeList &operator=(const EdgeList &) = delete;
    ~EdgeList() { std::free(words_); }
    // Takes over `words` (from malloc; `length` words in use).
    void adopt(int32_t *words, std::size_t length) {
        std::free(words_);
        words_ = words;
        length_ = words != nullptr ? length : 0;
    }
    void clear() { adopt(nullptr, 0); }
    const int32_t *data() const { return words_; }
    std::size_t size() const { return length_; }  // words: two an edge

   private:
    int32_t *words_ = nullptr;
    std::size_t length_ = 0;
};

// Everything the host keeps about a shape besides the public record.
struct HostShapePrivate {
    EdgeList edges;              // see EdgeList
    std::vector<int32_t> pairs;  // hard edges as vertex index pairs
    std::optional<standin::RenderParams> render;
    std::string stamp;  // material name, "" when none
    float boundsMin[3] = {0, 0, 0};
    float boundsMax[3] = {0, 0, 0};
    bool hasBounds = false;
    bool patchReady = false;    // CreatePatchTopo found the patch sound
    bool edgesPending = false;  // asked for, built when first read
};

namespace standin::internal {

// Kinds of host block; every block carries a header with its kind and size.
enum class BlockKind : uint32_t { Plain = 1, Safe = 2, Array = 3, Text = 4 };

// A zero-filled host block of `bytes` bytes, counted as live; no fault
// injection.  Null when the memory cannot be had.
HOST_API void *allocateBlock(BlockKind kind, std::size_t bytes);
// The same without the zero fill, for blocks that are written whole at
// once.
HOST_API void *allocateUnfilledBlock(BlockKind kind, std::size_t bytes);
// Memory the host keeps for itself (shape records, their private parts,
// the scene's list), counted with the blocks in liveBytes().  WithinLimit
// fails (null) past the memory limit; Always is counted but not held to it
// (the scene's list, so that shapes made within the limit can always join).
enum class RecordUse { WithinLimit, Always };
HOST_API void *allocateRecord(std::size_t bytes, RecordUse use = RecordUse::WithinLimit);
HOST_API void releaseRecord(void *record, std::size_t bytes);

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
// Tells Generate_New that `transform` (rizodova's scene-to-file transform)
// currently leaves every vector as it is, or that it no longer does.
HOST_API void setIdentityTransform(HostTransformFn transform, bool identity);
// Makes room in the scene for `count` more top-level shapes (best effort).
HOST_API void reserveSceneRoom(std::size_t count);
// Whether the shape belongs to the scene (top level or member).
HOST_API bool inScene(const HostShape *shape);

// ---- strict mode (strict.cpp) ----------------------------------------

// Whether the host is strict (standin::setStrictHost, FILTERHOST_STRICT_HOST).
HOST_API bool strict();
// The native form of `path` in a new buffer of the host's, behind a prefix
// that names the same file; the buffer lives until the next conversion.
// Null when memory runs short.
HOST_API char *strictNativePath(const char *path);
// A scene context of exactly the listed fields (a guard after them) that
// takes over the records of `made`, which is released.
HOST_API rt_scene *strictSceneFrom(rt_scene *made);
// Forgets the guard of a strict context about to be freed.
HOST_API void releaseStrictScene(const rt_scene *scene);
// What a strict host does between two calls of a plug-in's entry: checks
// the scene context's guard, moves the window record, and lets a second
// copy of the material library act on the scene.  Nothing when not strict.
HOST_API void strictBetweenCalls();
// Drops the last path conversion's buffer.
HOST_API void resetStrict();

}  // namespace standin::internal

#endif  // HOST_INTERNAL_H
