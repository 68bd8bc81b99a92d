// meshbuild.cpp -- a mesh shape's edges and vertex records, built in one
// checked walk over its faces.
//
// The vertex records are the working space: while the faces are walked,
// each record holds its vertex's running normal sum (the first 12 bytes)
// and two counters for the edges whose lower vertex it is.  Edges are
// bucketed by their lower vertex: the checked walk counts every bucket (and
// sums the normals); a second walk, over faces now known to be sound and
// without checks, drops each edge's higher vertex into its bucket, where a
// small bucket is kept sorted and without repeats as it fills (a large one
// is sorted once full); the list is then widened in place into (low, high)
// pairs.  The list's block is the only memory besides the shape's own
// arrays.  A last pass over the vertices turns the sums into unit normals
// and writes the planar texture coordinates.
//
// On several threads the vertices are split into ranges, a few per thread,
// and in each step the threads take the ranges' work in turn.  The work for
// a range clears and bounds its vertices, walks the faces in order and
// takes only the normal terms of its own vertices and the edges whose lower
// vertex is its own, so every sum is made of the same terms in the same
// order as on one thread, and the results are the same to the bit.  There
// the checked walk notes for each run of faces the range of vertices it
// names, and the work for a range walks only the runs that reach it.  The
// checked walk itself is split into stretches, one per range, where the
// faces all have the first one's size, and done again on one thread where
// the stretches do not join up.
#include "zureru/meshbuild.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/cores.h"
#include "zureru/meshaccess.h"
#include "zureru/phase_barrier.h"

namespace standin::internal {

namespace {

// One vertex record while the building runs; the finished record (normal,
// u, v) takes the same 20 bytes.
struct WorkRecord {
    float sum[3];
    uint32_t start;  // the bucket's first entry in the edge block
    uint32_t count;  // the bucket's size; then its fill cursor; then its edges
};
static_assert(sizeof(WorkRecord) == 20);

constexpr int kDefaultThreads = 8;
constexpr int kRangesPerThread = 4;  // so that a thread held up elsewhere delays little
constexpr int kMostThreads = 64;
// Below about 250000 triangles the threads gained nothing measurable of a
// whole command (docs/bench.md, the building's threads).
constexpr int64_t kDefaultParallelWords = 1'000'000;
constexpr std::size_t kSmallBucket = 16;
constexpr uint64_t kWorthGivingBack = 16384;  // words of the edge block

int gThreads = 0;  // 0: from the environment
int64_t gParallelWords = kDefaultParallelWords;

// The threads set through setBuildThreading as they are; the environment
// variable's count no more than the processors this process may use; by
// default up to kDefaultThreads of those that are free now.
int configuredThreads() {
    if (gThreads > 0) return gThreads;
    if (const char *text = std::getenv("FILTERHOST_BUILD_THREADS");
        text != nullptr && *text != '\0') {
        char *end = nullptr;
        const long value = std::strtol(text, &end, 10);
        if (*end == '\0' && value >= 1)
            return static_cast<int>(
                std::min<long>({value, kMostThreads, long(platform::usableCores())}));
    }
    return static_cast<int>(std::min<unsigned>(platform::freeCores(), kDefaultThreads));
}

// The faces as the shape's blocks hold them.
struct FaceSource {
    const int32_t *list = nullptr;
    int32_t words = 0;
    int32_t faces = 0;
    uint32_t vertices = 0;
};

// The faces in order, one at a time.  A negative corner count or a face
// running past the list ends the walk.
// A run of faces in the list, noted by the checked walk: where it starts,
// the lowest and highest vertex its sound faces name, and whether it holds
// a face that names a vertex outside the list.
struct FaceRun {
    int32_t at, face, count;
    uint32_t low, high;
    bool unsound;
};
constexpr int32_t kRunFaces = 128;

class FaceWalk {
   public:
    explicit FaceWalk(const FaceSource &source)
        : list_(source.list), words_(source.words), faces_(source.faces) {}
    // The faces of one run.
    FaceWalk(const FaceSource &source, const FaceRun &run)
        : list_(source.list),
          words_(source.words),
          faces_(std::min<int64_t>(source.faces, int64_t(run.face) + run.count)),
          at_(run.at),
          face_(run.face) {}
    bool next(const int32_t *&corners, int32_t &n) {
        if (face_ >= faces_ || at_ >= words_) return false;
        n = list_[at_];
        corners = list_ + at_ + 1;
        // A triangle steps on by a constant, so that finding the next face
        // does not wait for this one's count to load.
        if (n == 3 && at_ < words_ - 3) [[likely]] {
            at_ += 4;
        } else {
            if (n < 0 || n > words_ - at_ - 1) return false;
            at_ += n + 1;
        }
        ++face_;
        return true;
    }

   private:
    const int32_t *list_;
    int32_t words_, faces_, at_ = 0, face_ = 0;
};

// True when every corner names one of `vertices` vertices.
inline bool cornersValid(const int32_t *corners, int32_t n, uint32_t vertices) {
    bool valid = true;
    for (int32_t k = 0; k < n; ++k) valid &= static_cast<uint32_t>(corners[k]) < vertices;
    return valid;
}

// One edge's term of Newell's sum, added to normal.
inline void addNewellTerm(float normal[3], const float *a, const float *b) {
    normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
    normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
    normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
}

// The area-weighted normal of a face (Newell's method).
inline void faceNormal(const float *v, const int32_t *corners, int32_t n, float normal[3]) {
    normal[0] = normal[1] = normal[2] = 0.0f;
    if (n == 3) {  // the common case, unrolled; the same sums in the same order
        const float *p0 = v + 3 * corners[0], *p1 = v + 3 * corners[1], *p2 = v + 3 * corners[2];
        addNewellTerm(normal, p0, p1);
        addNewellTerm(normal, p1, p2);
        addNewellTerm(normal, p2, p0);
    } else {
        for (int32_t k = 0; k < n; ++k)
            addNewellTerm(normal, v + 3 * corners[k], v + 3 * corners[k + 1 < n ? k + 1 : 0]);
    }
}

inline void addTo(float sum[3], const float normal[3]) {
    sum[0] += normal[0];
    sum[1] += normal[1];
    sum[2] += normal[2];
}

// Counts the edge (a, b) in its lower vertex's bucket when that vertex is
// in [first, first + span) (kAll: the range holds every vertex named);
// returns the entries counted (0 or 1).
template <bool kAll>
inline uint32_t countEdge(WorkRecord *work, uint32_t a, uint32_t b, uint32_t first, uint32_t span) {
    const uint32_t low = a < b ? a : b;
    if (a == b || (!kAll && low - first >= span)) return 0;
    ++work[low].count;
    return 1;
}

// Drops the edge (a, b) into its lower vertex's bucket, likewise.  Up to
// kSmallBucket entries the bucket is kept sorted and without repeats as it
// fills (its entries are in the cache then); past that, entries are added
// at its end and the bucket is sorted once it is full (finishBucket).
template <bool kAll>
inline void fillEdge(WorkRecord *work, int32_t *block, uint32_t a, uint32_t b, uint32_t first,
                     uint32_t span) {
    const uint32_t low = a < b ? a : b;
    if (a == b || (!kAll && low - first >= span)) return;
    WorkRecord &record = work[low];
    const auto high = static_cast<int32_t>(a ^ b ^ low);
    int32_t *const bucket = block + record.start;
    const uint32_t size = record.count - record.start;
    if (size >= kSmallBucket) {
        bucket[size] = high;
        ++record.count;
        return;
    }
    uint32_t at = size;
    while (at > 0 && bucket[at - 1] > high) --at;
    if (at > 0 && bucket[at - 1] == high) return;  // met before
    for (uint32_t k = size; k > at; --k) bucket[k] = bucket[k - 1];
    bucket[at] = high;
    ++record.count;
}

// A filled bucket's entries, sorted and without repeats; returns how many.
uint32_t finishBucket(int32_t *first, uint32_t size) {
    if (size <= kSmallBucket) return size;  // kept so while filling
    std::sort(first, first + size);
    return static_cast<uint32_t>(std::unique(first, first + size) - first);
}

struct Bounds {
    float min[3] = {0, 0, 0};
    float max[3] = {0, 0, 0};
};

// What the work for one range of vertices gathers (written at the ends of
// its walks only).
struct RangeState {
    uint32_t first = 0, last = 0;  // its vertices
    Bounds bounds;
    uint64_t offset = 0;      // its first entry in the edge block
    uint64_t entries = 0;     // edge entries (with repeats), then edges
    uint64_t pairsAt = 0;     // its first word in the widened list
    uint64_t saved = 0;       // its first edges, kept aside while widening
    int32_t *keep = nullptr;  // where they are kept
    bool skipped = false;     // a face with an index out of range
};

class Builder {
   public:
    Builder(HostShape *shape, WorkRecord *work, uint32_t vertices, uint32_t records, unsigned parts)
        : shape_(shape),
          own_(privateOf(shape)),
          work_(work),
          vertices_(vertices),
          records_(records),
          edges_((parts & kBuildEdges) != 0),
          normals_((parts & kBuildRecords) != 0) {
        faces_.list = shape->faceList;
        faces_.words = usableFaceWords(shape);
        faces_.faces = std::max(0, shape->faceCount);
        faces_.vertices = vertices;
    }

    int64_t faceWords() const { return faces_.words; }

    void setRanges(int ranges) {
        ranges_.assign(static_cast<std::size_t>(ranges), RangeState{});
        for (int t = 0; t < ranges; ++t) {
            ranges_[t].first = static_cast<uint32_t>(uint64_t(vertices_) * t / ranges);
            ranges_[t].last = static_cast<uint32_t>(uint64_t(vertices_) * (t + 1) / ranges);
        }
    }

    // Clears the range's records and bounds its share of the vertices that
    // get records, folding from the first vertex as one thread would.
    void clearAndBound(int t) {
        RangeState &state = ranges_[t];
        for (uint32_t v = state.first; v < state.last; ++v) {
            WorkRecord &record = work_[v];
            record.sum[0] = record.sum[1] = record.sum[2] = 0.0f;
            record.count = 0;
        }
        if (!normals_ || records_ == 0) return;
        const float *p = shape_->vertices;
        for (int axis = 0; axis < 3; ++axis)
            state.bounds.min[axis] = state.bounds.max[axis] = p[axis];
        const uint32_t last = std::min(state.last, records_);
        for (uint32_t v = state.first; v < last; ++v)
            for (int axis = 0; axis < 3; ++axis) {
                const float value = p[3 * std::size_t(v) + axis];
                state.bounds.min[axis] = std::min(state.bounds.min[axis], value);
                state.bounds.max[axis] = std::max(state.bounds.max[axis], value);
            }
    }

    // Room for the checked walk in stretches, one per range: each a stretch
    // of the list, starting where a face would start if the faces all had
    // the first one's size (a mesh of triangles, or of quads).
    void planStretches(int ranges) {
        const int32_t words = faces_.words;
        const int64_t step = words > 0 ? std::max<int64_t>(1, int64_t(faces_.list[0]) + 1) : 1;
        stretches_.assign(static_cast<std::size_t>(ranges), Stretch{});
        std::size_t room = 0;
        for (int t = 0; t < ranges; ++t) {
            Stretch &stretch = stretches_[t];
            stretch.from = static_cast<int32_t>(int64_t(words) * t / ranges / step * step);
            stretch.to = t + 1 < ranges
                             ? static_cast<int32_t>(int64_t(words) * (t + 1) / ranges / step * step)
                             : words;
            stretch.to = std::max(stretch.to, stretch.from);
            stretch.firstRun = room;
            room += static_cast<std::size_t>(stretch.to - stretch.from) / kRunFaces + 1;
        }
        runs_.resize(std::max(room, static_cast<std::size_t>(words) / kRunFaces + 1));
    }

    // One stretch of the checked walk (all faces that start in
    // it, however many).
    void summariseStretch(int t) { summarise(stretches_[t], INT32_MAX); }

    // One thread, after the stretches: they are the walk when each one
    // ended where the next began (or the walk ended in it); then their
    // runs are put together.  Otherwise the walk is done again here, once,
    // from the start.
    void afterStretches() {
        std::size_t kept = stretches_.size();
        bool joined = true;
        for (std::size_t t = 1; t < stretches_.size(); ++t) {
            if (stretches_[t - 1].ended) {
                kept = t;
                break;
            }
            if (stretches_[t - 1].endAt != stretches_[t].from) {
                joined = false;
                break;
            }
        }
        if (!joined) {
            Stretch whole;
            whole.to = faces_.words;
            summarise(whole, faces_.faces);
            runCount_ = whole.runs;
            skipped_ = whole.skipped;
        } else {
            std::size_t out = 0;
            int32_t face = 0;
            for (std::size_t t = 0; t < kept; ++t) {
                const Stretch &stretch = stretches_[t];
                for (std::size_t r = 0; r < stretch.runs; ++r) {
                    FaceRun run = runs_[stretch.firstRun + r];
                    run.face += face;
                    runs_[out++] = run;
                }
                face += stretch.faces;
                skipped_ = skipped_ || stretch.skipped;
            }
            runCount_ = out;
        }
        summarised_ = true;
    }

    // Normal sums of the range's vertices and the sizes of the buckets of
    // its edges: the checked walk on one thread, else the runs that reach
    // the range.
    void countFaces(int t) {
        RangeState &state = ranges_[t];
        uint64_t entries = 0;
        bool skipped = false;
        if (!summarised_) {
            countWalk<true, true>(FaceWalk(faces_), state, entries, skipped);
        } else {
            for (std::size_t r = 0; r < runCount_; ++r) {
                const FaceRun &run = runs_[r];
                if (run.high < state.first || run.low >= state.last) continue;
                if (run.unsound)
                    countWalk<true>(FaceWalk(faces_, run), state, entries, skipped);
                else
                    countWalk<false>(FaceWalk(faces_, run), state, entries, skipped);
            }
        }
        state.entries = entries;  // written once: the ranges' states are neighbours
        state.skipped = skipped;
    }

    // One thread, between the walks: the bounds, where each range's
    // buckets begin, and the edge block.
    void afterCounting() {
        for (const RangeState &state : ranges_) skipped_ = skipped_ || state.skipped;
        if (normals_) mergeBounds();
        if (!edges_) return;
        uint64_t total = 0;
        for (RangeState &state : ranges_) {
            state.offset = total;
            total += state.entries;
        }
        // Room for the pairs as well, unless many edges lie on one face
        // only (the block then grows once they are counted).
        capacity_ = total + total / 16 + 64;
        block_ = static_cast<int32_t *>(std::malloc(capacity_ * sizeof(int32_t)));
        if (block_ == nullptr) failed_ = true;
    }

    // Bucket starts, the unchecked walk that fills the buckets, then each
    // bucket finished (sorted, without repeats) and packed to the front of
    // the range's part of the block.
    void fillBuckets(int t) {
        if (!edges_ || failed_) return;
        RangeState &state = ranges_[t];
        WorkRecord *work = work_;
        uint64_t at = state.offset;
        for (uint32_t v = state.first; v < state.last; ++v) {
            const uint32_t size = work[v].count;
            work[v].start = work[v].count = static_cast<uint32_t>(at);
            at += size;
        }
        if (!summarised_) {
            if (skipped_)
                fillWalk<true, true>(FaceWalk(faces_), state);
            else
                fillWalk<false, true>(FaceWalk(faces_), state);
        } else {
            for (std::size_t r = 0; r < runCount_; ++r) {
                const FaceRun &run = runs_[r];
                if (run.high < state.first || run.low >= state.last) continue;
                if (run.unsound)
                    fillWalk<true>(FaceWalk(faces_, run), state);
                else
                    fillWalk<false>(FaceWalk(faces_, run), state);
            }
        }
        int32_t *const block = block_;
        uint64_t out = state.offset;
        for (uint32_t v = state.first; v < state.last; ++v) {
            const uint32_t start = work[v].start;
            const uint32_t kept = finishBucket(block + start, work[v].count - start);
            if (out != start)
                for (uint32_t k = 0; k < kept; ++k) block[out + k] = block[start + k];
            out += kept;
            work[v].count = kept;
        }
        state.entries = out - state.offset;
    }

    // One thread, after the buckets: where each range's pairs go.  Each
    // edge is met at most twice in most meshes, so a range's pairs start
    // no lower than its edges lie; otherwise the edges are first packed
    // together, which makes it so.  A range's pairs then reach no edges but
    // the first ones of later ranges, which these keep aside before any
    // range is widened.
    void afterBuckets() {
        if (!edges_ || failed_) return;
        uint64_t edges = 0;
        bool inPlace = true;
        for (const RangeState &state : ranges_) {
            inPlace = inPlace && 2 * edges >= state.offset;
            edges += state.entries;
        }
        if (!inPlace) {
            uint64_t at = 0;
            for (RangeState &state : ranges_) {
                std::memmove(block_ + at, block_ + state.offset, sizeof(int32_t) * state.entries);
                state.offset = at;
                at += state.entries;
            }
        }
        words_ = 2 * edges;
        if (words_ > capacity_) {
            auto *grown = static_cast<int32_t *>(std::realloc(block_, words_ * sizeof(int32_t)));
            if (grown == nullptr) {
                failed_ = true;
                return;
            }
            block_ = grown;
            capacity_ = words_;
        }
        uint64_t pairs = 0, kept = 0;
        for (RangeState &state : ranges_) {
            state.pairsAt = pairs;
            state.saved = std::min(state.entries, pairs - state.offset);
            kept += state.saved;
            pairs += 2 * state.entries;
        }
        if (kept > 0) {
            keep_ = static_cast<int32_t *>(std::malloc(kept * sizeof(int32_t)));
            if (keep_ == nullptr) {
                failed_ = true;
                return;
            }
            kept = 0;
            for (RangeState &state : ranges_) {
                state.keep = keep_ + kept;
                kept += state.saved;
            }
        }
    }

    // Keeps aside the range's first edges that earlier ranges' pairs
    // will cover.
    void keepFirstEdges(int t) {
        if (!edges_ || failed_) return;
        const RangeState &state = ranges_[t];
        if (state.saved > 0)
            std::memcpy(state.keep, block_ + state.offset, sizeof(int32_t) * state.saved);
    }

    // The range's edges widened from the back into (low, high) pairs, at
    // their place in the one list.
    void widen(int t) {
        if (!edges_ || failed_) return;
        const RangeState &state = ranges_[t];
        int32_t *const block = block_;
        const int32_t *const source = block + state.offset;
        uint64_t from = state.entries, out = state.pairsAt + 2 * state.entries;
        for (uint32_t v = state.last; v-- > state.first;) {
            for (uint32_t k = work_[v].count; k > 0; --k) {
                --from;
                const int32_t high = from < state.saved ? state.keep[from] : source[from];
                out -= 2;
                block[out] = static_cast<int32_t>(v);
                block[out + 1] = high;
            }
        }
    }

    // One thread, at the end: the list handed to the shape.
    void adoptEdges() {
        if (!edges_) return;
        if (failed_) return;
        // Room left over is given back when it is worth a resize (small
        // blocks keep theirs rather than splitting the heap).
        if (words_ > 0 && capacity_ - words_ >= kWorthGivingBack) {
            if (auto *fitted =
                    static_cast<int32_t *>(std::realloc(block_, words_ * sizeof(int32_t))))
                block_ = fitted;
        }
        own_.edges.adopt(block_, words_);
        block_ = nullptr;
    }

    // Unit normals and planar coordinates of the range's vertices that
    // have records, a batch at a time: the sums and coordinates gathered
    // into rows, the divisions done along the rows (several at once, as
    // the compiler vectorises them), then the records written.  Each value
    // is the one a vertex at a time would give.
    void finishRecords(int t) {
        if (!normals_) return;
        const RangeState &state = ranges_[t];
        auto *records = static_cast<unsigned char *>(shape_->vertexRecords);
        const float *p = shape_->vertices;
        const uint32_t last = std::min(state.last, records_);
        constexpr uint32_t kBatch = 64;
        float x[kBatch], y[kBatch], z[kBatch], length[kBatch], u[kBatch], v[kBatch];
        for (uint32_t at = state.first; at < last; at += kBatch) {
            const uint32_t n = std::min(kBatch, last - at);
            for (uint32_t k = 0; k < n; ++k) {
                const float *sum = work_[at + k].sum;
                x[k] = sum[0];
                y[k] = sum[1];
                z[k] = sum[2];
                const float l = std::sqrt(x[k] * x[k] + y[k] * y[k] + z[k] * z[k]);
                // Divided by 1 a sum stays as it is, to the bit (sums come
                // from additions, so none is a signalling NaN).
                length[k] = l > 0.0f ? l : 1.0f;
                const float *vertex = p + 3 * std::size_t(at + k);
                u[k] = vertex[first_];
                v[k] = vertex[second_];
            }
            for (uint32_t k = 0; k < n; ++k) {
                x[k] /= length[k];
                y[k] /= length[k];
                z[k] /= length[k];
            }
            planar(first_, u, n);
            planar(second_, v, n);
            unsigned char *record = records + 20 * std::size_t(at);
            for (uint32_t k = 0; k < n; ++k, record += 20) {
                std::memcpy(record, x + k, 4);
                std::memcpy(record + 4, y + k, 4);
                std::memcpy(record + 8, z + k, 4);
                std::memcpy(record + 12, u + k, 4);
                std::memcpy(record + 16, v + k, 4);
            }
        }
    }

    bool failed() const { return failed_; }
    ~Builder() {
        std::free(block_);
        std::free(keep_);
    }

   private:
    // A stretch of the checked walk: the faces that start in words [from,
    // to), at most `faceLimit` of them.
    struct Stretch {
        int32_t from = 0, to = 0;
        std::size_t firstRun = 0, runs = 0;  // its runs, from runs_[firstRun]
        int32_t faces = 0;                   // faces walked
        int32_t endAt = 0;                   // the word after its last face
        bool ended = false;                  // the walk of the list ended in it
        bool skipped = false;                // a face names a vertex outside the list
    };

    void summarise(Stretch &stretch, int32_t faceLimit) {
        const int32_t *const list = faces_.list;
        const int32_t words = faces_.words;
        const uint32_t vertices = vertices_;
        int32_t at = stretch.from, face = 0;
        while (at < stretch.to && !stretch.ended) {
            FaceRun run{at, face, 0, UINT32_MAX, 0, false};
            while (run.count < kRunFaces && at < stretch.to) {
                const int32_t n = list[at];
                if (face >= faceLimit) {
                    stretch.ended = true;
                    break;
                }
                uint32_t low = UINT32_MAX, high = 0;
                if (n == 3 && at < words - 3) [[likely]] {  // see FaceWalk
                    const auto a = static_cast<uint32_t>(list[at + 1]),
                               b = static_cast<uint32_t>(list[at + 2]),
                               c = static_cast<uint32_t>(list[at + 3]);
                    low = std::min(a, std::min(b, c));
                    high = std::max(a, std::max(b, c));
                    at += 4;
                } else {
                    if (n < 0 || n > words - at - 1) {
                        stretch.ended = true;
                        break;
                    }
                    for (int32_t k = 1; k <= n; ++k) {
                        const auto c = static_cast<uint32_t>(list[at + k]);
                        low = std::min(low, c);
                        high = std::max(high, c);
                    }
                    at += n + 1;
                }
                ++face;
                ++run.count;
                if (n > 0 && high >= vertices) {
                    run.unsound = stretch.skipped = true;
                    continue;
                }
                run.low = std::min(run.low, low);
                run.high = std::max(run.high, high);
            }
            if (run.count > 0) runs_[stretch.firstRun + stretch.runs++] = run;
        }
        stretch.faces = face;
        stretch.endAt = at;
    }

    // One walk's share of countFaces; with kCheck, faces naming a vertex
    // outside the list are passed over; with kAll, the range holds every
    // vertex (the walk on one thread).
    template <bool kCheck, bool kAll = false>
    void countWalk(FaceWalk walk, const RangeState &state, uint64_t &entriesSoFar,
                   bool &skippedSoFar) {
        const uint32_t first = state.first, span = state.last - state.first, vertices = vertices_;
        const float *const v = shape_->vertices;
        WorkRecord *const work = work_;
        const bool normals = normals_, edges = edges_;
        uint64_t entries = 0;
        bool skipped = false;
        const int32_t *corners = nullptr;
        int32_t n = 0;
        while (walk.next(corners, n)) {
            if (n == 3) {  // the common case, written out: the same sums in the same order
                const auto a = static_cast<uint32_t>(corners[0]),
                           b = static_cast<uint32_t>(corners[1]),
                           c = static_cast<uint32_t>(corners[2]);
                if (kCheck && !((a < vertices) & (b < vertices) & (c < vertices))) {
                    skipped = true;
                    continue;
                }
                const bool inA = kAll || a - first < span, inB = kAll || b - first < span,
                           inC = kAll || c - first < span;
                if (normals && (inA | inB | inC)) {
                    float normal[3];
                    faceNormal(v, corners, 3, normal);
                    if (inA) addTo(work[a].sum, normal);
                    if (inB) addTo(work[b].sum, normal);
                    if (inC) addTo(work[c].sum, normal);
                }
                if (edges)
                    entries += countEdge<kAll>(work, a, b, first, span) +
                               countEdge<kAll>(work, b, c, first, span) +
                               countEdge<kAll>(work, c, a, first, span);
                continue;
            }
            if (kCheck && !cornersValid(corners, n, vertices)) {
                skipped = true;
                continue;
            }
            if (normals) {
                bool touches = false;
                for (int32_t k = 0; k < n; ++k)
                    touches |= kAll || static_cast<uint32_t>(corners[k]) - first < span;
                if (touches) {
                    float normal[3];
                    faceNormal(v, corners, n, normal);
                    for (int32_t k = 0; k < n; ++k) {
                        const auto c = static_cast<uint32_t>(corners[k]);
                        if (kAll || c - first < span) addTo(work[c].sum, normal);
                    }
                }
            }
            if (edges)
                for (int32_t k = 0; k < n; ++k)
                    entries += countEdge<kAll>(
                        work, static_cast<uint32_t>(corners[k]),
                        static_cast<uint32_t>(corners[k + 1 < n ? k + 1 : 0]), first, span);
        }
        entriesSoFar += entries;
        skippedSoFar = skippedSoFar || skipped;
    }

    // One walk's share of fillBuckets (kCheck, kAll as for countWalk).
    template <bool kCheck, bool kAll = false>
    void fillWalk(FaceWalk walk, RangeState &state) {
        const uint32_t first = state.first, span = state.last - state.first, vertices = vertices_;
        WorkRecord *const work = work_;
        int32_t *const block = block_;
        const int32_t *corners = nullptr;
        int32_t n = 0;
        while (walk.next(corners, n)) {
            if (kCheck && !cornersValid(corners, n, vertices)) continue;
            if (n == 3) {
                const auto a = static_cast<uint32_t>(corners[0]),
                           b = static_cast<uint32_t>(corners[1]),
                           c = static_cast<uint32_t>(corners[2]);
                fillEdge<kAll>(work, block, a, b, first, span);
                fillEdge<kAll>(work, block, b, c, first, span);
                fillEdge<kAll>(work, block, c, a, first, span);
                continue;
            }
            for (int32_t k = 0; k < n; ++k)
                fillEdge<kAll>(work, block, static_cast<uint32_t>(corners[k]),
                               static_cast<uint32_t>(corners[k + 1 < n ? k + 1 : 0]), first, span);
        }
    }

    void mergeBounds() {
        own_.hasBounds = records_ > 0;
        for (int axis = 0; axis < 3; ++axis) own_.boundsMin[axis] = own_.boundsMax[axis] = 0.0f;
        if (records_ > 0) {
            Bounds merged = ranges_[0].bounds;
            for (std::size_t t = 1; t < ranges_.size(); ++t)
                for (int axis = 0; axis < 3; ++axis) {
                    merged.min[axis] = std::min(merged.min[axis], ranges_[t].bounds.min[axis]);
                    merged.max[axis] = std::max(merged.max[axis], ranges_[t].bounds.max[axis]);
                }
            for (int axis = 0; axis < 3; ++axis) {
                own_.boundsMin[axis] = merged.min[axis];
                own_.boundsMax[axis] = merged.max[axis];
            }
        }
        // The two axes of largest extent, in axis order: the plane of the
        // planar texture coordinates.
        float extent[3];
        for (int axis = 0; axis < 3; ++axis)
            extent[axis] = own_.boundsMax[axis] - own_.boundsMin[axis];
        int smallest = 2;
        if (extent[0] < extent[smallest]) smallest = 0;
        if (extent[1] < extent[smallest]) smallest = 1;
        first_ = smallest == 0 ? 1 : 0;
        second_ = smallest == 2 ? 1 : 2;
    }

    // The planar coordinates along `axis` of `count` values, in place.
    void planar(int axis, float *values, uint32_t count) const {
        const float low = own_.boundsMin[axis],
                    extent = own_.boundsMax[axis] - own_.boundsMin[axis];
        if (extent > 0.0f)
            for (uint32_t k = 0; k < count; ++k) values[k] = (values[k] - low) / extent;
        else
            for (uint32_t k = 0; k < count; ++k) values[k] = 0.0f;
    }

    HostShape *shape_;
    HostShapePrivate &own_;
    WorkRecord *work_;
    uint32_t vertices_, records_;
    bool edges_, normals_;
    FaceSource faces_;
    std::vector<RangeState> ranges_;
    int first_ = 0, second_ = 1;
    bool skipped_ = false, failed_ = false, summarised_ = false;
    std::vector<Stretch> stretches_;
    std::vector<FaceRun> runs_;
    std::size_t runCount_ = 0;
    int32_t *block_ = nullptr;
    int32_t *keep_ = nullptr;
    uint64_t capacity_ = 0, words_ = 0;
};

void buildOnOneThread(Builder &builder) {
    builder.setRanges(1);
    builder.clearAndBound(0);
    builder.countFaces(0);
    builder.afterCounting();
    builder.fillBuckets(0);
    builder.afterBuckets();
    builder.keepFirstEdges(0);
    builder.widen(0);
    builder.finishRecords(0);
    builder.adoptEdges();
}

// The same steps for `ranges` ranges of vertices on `threads` threads (the
// caller's among them).  In each step the threads take the ranges' work in
// turn from a shared count, so the caller starts on the first step while
// it is still starting the others, a thread that the system holds up leaves
// its ranges to the rest, and so does one that cannot be started.  Which
// thread does a range's work changes nothing in the results.
void buildOnThreads(Builder &builder, int ranges, int threads) {
    std::atomic<int> nextRange{0};
    int step = 0;
    auto between = [&builder, &step, &nextRange]() noexcept {
        switch (step++) {
        case 0: builder.afterStretches(); break;
        case 1: builder.afterCounting(); break;
        case 2: builder.afterBuckets(); break;
        default: break;  // 3: the first edges kept
        }
        nextRange.store(0, std::memory_order_relaxed);
    };
    PhaseBarrier sync(threads, between);
    auto eachRange = [&nextRange, ranges](auto &&work) {
        for (int r; (r = nextRange.fetch_add(1, std::memory_order_relaxed)) < ranges;) work(r);
    };
    auto run = [&builder, &sync, &eachRange]() {
        eachRange([&builder](int r) { builder.summariseStretch(r); });
        sync.arriveAndWait();
        eachRange([&builder](int r) {
            builder.clearAndBound(r);
            builder.countFaces(r);
        });
        sync.arriveAndWait();
        eachRange([&builder](int r) { builder.fillBuckets(r); });
        sync.arriveAndWait();
        eachRange([&builder](int r) { builder.keepFirstEdges(r); });
        sync.arriveAndWait();
        eachRange([&builder](int r) {
            builder.widen(r);
            builder.finishRecords(r);
        });
    };
    builder.setRanges(ranges);  // sized before any thread starts
    builder.planStretches(ranges);
    std::vector<std::thread> workers;
    try {
        workers.reserve(static_cast<std::size_t>(threads - 1));
        for (int t = 1; t < threads; ++t) workers.emplace_back(run);
    } catch (...) {
        // run with the threads that did start
    }
    // Before this thread's first arrival, so still within the first step.
    for (int missing = static_cast<int>(workers.size()) + 1; missing < threads; ++missing)
        sync.arriveAndDrop();
    run();
    for (std::thread &worker : workers) worker.join();
    builder.adoptEdges();
}

}  // namespace

bool buildMesh(HostShape *shape, unsigned parts) {
    const auto vertices = static_cast<uint32_t>(std::max(0, usableVertices(shape)));
    uint32_t records = 0;
    if (shape->vertexRecords == nullptr) parts &= ~unsigned(kBuildRecords);
    if ((parts & kBuildRecords) != 0) {
        records = vertices;
        const long long recordBytes = blockSize(shape->vertexRecords);
        if (recordBytes >= 0)
            records = static_cast<uint32_t>(std::min<long long>(vertices, recordBytes / 20));
    }
    if ((parts & kBuildEdges) != 0) privateOf(shape).edges.clear();
    // The records are the working space when there is one for each vertex;
    // otherwise a block of the same layout stands in for them.
    WorkRecord *work = nullptr;
    void *scratch = nullptr;
    if (vertices > 0 && records == vertices) {
        work = static_cast<WorkRecord *>(shape->vertexRecords);
    } else if (vertices > 0) {
        scratch = std::malloc(sizeof(WorkRecord) * std::size_t(vertices));
        if (scratch == nullptr) return false;
        work = static_cast<WorkRecord *>(scratch);
    }
    Builder builder(shape, work, vertices, records, parts);
    int threads = 1;
    if (builder.faceWords() >= gParallelWords && vertices > 1)
        threads = static_cast<int>(std::min<uint32_t>(uint32_t(configuredThreads()), vertices));
    if (threads > 1) {
        const auto ranges = std::min<uint32_t>(uint32_t(threads * kRangesPerThread), vertices);
        buildOnThreads(builder, static_cast<int>(ranges), threads);
    } else {
        buildOnOneThread(builder);
    }
    std::free(scratch);
    return !builder.failed();
}

void setBuildThreading(int threads, int64_t fromWords) {
    gThreads = std::max(0, std::min(threads, kMostThreads));
    gParallelWords = std::max<int64_t>(0, fromWords);
}

void resetBuildThreading() {
    gThreads = 0;
    gParallelWords = kDefaultParallelWords;
}

}  // namespace standin::internal
