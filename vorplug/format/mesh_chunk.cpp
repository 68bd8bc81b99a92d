// mesh_chunk.cpp -- writing and reading the "GEOM" chunk.
#include "format/mesh_chunk.h"

#include <algorithm>
#include <cstdint>

#include "format/writer.h"
#include "host/rizodova.h"
#include "format/read_cursor.h"
#include "host/zureru.h"

using namespace vorplug;  // the read cursor

namespace {

// The faces of a generated mesh as written: at most `faceCount` faces, as
// many as fit whole in the `available` words of its packed list.
struct FaceSpan {
    int32_t faces;
    int32_t words;
};

FaceSpan writableFaces(const int32_t *faceList, int32_t faceCount, int32_t available) {
    FaceSpan span{0, 0};
    if (!faceList) return span;
    int64_t words = 0;
    while (span.faces < faceCount && words < available) {
        const int64_t corners = faceList[words];
        // A triangle steps on by a constant, so that finding the next face
        // does not wait for this one's count to load.
        if (corners == 3 && words + 4 <= available) {
            words += 4;
        } else {
            if (corners < 0 || corners > available - words - 1) break;
            words += corners + 1;
        }
        ++span.faces;
    }
    span.words = int32_t(words);
    return span;
}

int32_t meshSmoothingValue(const HostShape *shape) {
    if ((shape->status & HOST_STATUS_SMOOTHED) &&
        (shape->smoothing.flags & HOST_SMOOTHING_HAS_VALUE))
        return shape->smoothing.value;
    return 0;
}

// Checks a face list as its words are read, a piece at a time while the
// piece is still in the cache: the first `faceCount` faces must fit the
// list's `words` words and name only vertices below `vertexCount`.  Words
// after those faces are not looked at.
class FaceListCheck {
   public:
    FaceListCheck(int64_t words, int32_t faceCount, int32_t vertexCount)
        : left_(words),
          faceCount_(faceCount),
          vertexCount_(vertexCount),
          triangleBounds_(uint32_t(vertexCount)),
          quadBounds_(uint32_t(vertexCount)) {}

    // The next `count` words of the list.  A face that lies inside the
    // piece is taken whole; one that runs on into the next piece, a corner
    // at a time.
    void take(const int32_t *words, int64_t count) {
        const auto vertices = uint32_t(vertexCount_);
        int64_t i = 0;
        int64_t byFace = 0;  // faces to take one at a time before runs are tried again
        while (sound_ && i < count && faces_ < faceCount_) {
            if (corners_ == 0 && byFace == 0) {
                const int64_t from = i;
                const bool stopped = words[i] == 3   ? takeRuns<3>(words, count, i)
                                     : words[i] == 4 ? takeRuns<4>(words, count, i)
                                                     : true;
                // A list where runs keep failing (faces of mixed sizes) is
                // tried again less and less often.
                retryAfter_ = i > from ? kRun : std::min(2 * retryAfter_, kLongestWait);
                byFace = stopped ? retryAfter_ : INT64_MAX;
                if (i == count || faces_ == faceCount_) return;
            }
            if (corners_ > 0) {  // a corner of a face begun in an earlier piece
                --left_;
                sound_ = uint32_t(words[i++]) < vertices;
                faces_ += --corners_ == 0 ? 1 : 0;
                continue;
            }
            --byFace;
            const int32_t n = words[i];
            if (n < 0 || n > left_ - 1) {
                sound_ = false;
                return;
            }
            if (n > count - i - 1) {  // runs on past the piece
                --left_;
                corners_ = n;
                ++i;
                continue;
            }
            const int32_t *corners = words + i + 1;
            bool valid = true;
            for (int32_t k = 0; k < n; ++k) valid &= uint32_t(corners[k]) < vertices;
            sound_ = valid;
            ++faces_;
            left_ -= n + 1;
            i += n + 1;
        }
    }

    // True once the whole list is taken when it held together.
    bool holdsTogether() const { return sound_ && faces_ >= faceCount_; }

   private:
    static constexpr int64_t kRun = 8;
    static constexpr int64_t kLongestWait = 1024;  // faces between tries of a run

    // The bounds each word of a run of kCorners-corner faces is held to: a
    // count less kCorners must be below 1, an index below the vertex count.
    template <int kCorners>
    struct RunBounds {
        static constexpr int kFaceWords = kCorners + 1;
        static constexpr int kWords = kFaceWords * int(kRun);
        uint32_t less[kWords], below[kWords];
        explicit RunBounds(uint32_t vertices) {
            for (int j = 0; j < kWords; ++j) {
                less[j] = j % kFaceWords == 0 ? uint32_t(kCorners) : 0;
                below[j] = j % kFaceWords == 0 ? 1 : vertices;
            }
        }
    };

    template <int kCorners>
    const RunBounds<kCorners> &runBounds() const {
        if constexpr (kCorners == 3)
            return triangleBounds_;
        else
            return quadBounds_;
    }

    // Runs of kRun faces of kCorners corners each (triangles, quads) from
    // words[i] on, as long as they are sound and counted: the common
    // meshes, checked without waiting on each face's count.  Every word of
    // a run is held to its own bounds (RunBounds) in one loop the compiler
    // vectorises.  True when a run holds another face or a fault (taken face by
    // face then), false when the piece or the count has no room for
    // another run.
    template <int kCorners>
    bool takeRuns(const int32_t *words, int64_t count, int64_t &i) {
        const RunBounds<kCorners> &bounds = runBounds<kCorners>();
        constexpr int kRunWords = RunBounds<kCorners>::kWords;
        while (count - i >= kRunWords && faceCount_ - faces_ >= kRun) {
            const int32_t *w = words + i;
            uint32_t unsound = 0;
            for (int j = 0; j < kRunWords; ++j)
                unsound |= uint32_t(uint32_t(w[j]) - bounds.less[j] >= bounds.below[j]);
            if (unsound != 0) return true;
            i += kRunWords;
            faces_ += kRun;
            left_ -= kRunWords;
        }
        return false;
    }

    int64_t left_;         // words not yet taken
    int64_t corners_ = 0;  // corners of the current face still to come
    int64_t faces_ = 0;    // faces complete
    const int64_t faceCount_;
    const int32_t vertexCount_;
    bool sound_ = true;
    int64_t retryAfter_ = kRun;  // faces taken one at a time after a run fails
    const RunBounds<3> triangleBounds_;
    const RunBounds<4> quadBounds_;
};

// Reads the face list into `list`, checking it on the way.
[[nodiscard]] bool readCheckedFaceList(int32_t *list, int32_t words, int32_t faceCount,
                                       int32_t vertexCount) {
    constexpr int32_t kPieceWords = 4096;
    FaceListCheck check(words, faceCount, vertexCount);
    for (int32_t at = 0; at < words; at += kPieceWords) {
        const int32_t piece = std::min(kPieceWords, words - at);
        if (!readInt32Array(list + at, uint64_t(piece))) return false;
        check.take(list + at, piece);
    }
    return check.holdsTogether();
}

void freeBlock(void *block) {
    if (block) Free(block);
}

}  // namespace

void writeMeshChunk(FilterState *state, HostShape *shape, const GeneratedMesh *mesh) {
    OutputStream *out = state->outFile;
    const int32_t vertexCount = mesh->vertices ? mesh->vertexCount : 0;
    const FaceSpan span = writableFaces(mesh->faceList, mesh->faceCount, mesh->faceListLength);
    const int32_t faceCount = span.faces;
    const int32_t words = span.words;
    writeTag(out, "GEOM");
    writeInt32(out, int32_t(16 + 12 * int64_t(vertexCount) + 4 * int64_t(words)));
    writeInt32(out, vertexCount);
    writeInt32(out, faceCount);
    writeInt32(out, words);
    shape->shapeParam1 = meshSmoothingValue(shape);
    writeInt32(out, shape->shapeParam1);
    if (vertexCount > 0) writeSwapped(out, mesh->vertices, size_t(vertexCount) * 3, 4);
    if (words > 0) writeSwapped(out, mesh->faceList, size_t(words), 4);
}

namespace {

// Gives the empty (or earlier-filled) shape the arrays of a "GEOM" body; a
// second "GEOM" in one record replaces the first.
void applyMesh(HostShape *shape, float *vertices, int32_t vertexCount, int32_t *faceList,
               int32_t faceCount, int32_t words, int32_t smoothing) {
    freeBlock(shape->vertices);
    freeBlock(shape->faceList);
    freeBlock(shape->vertexRecords);
    shape->vertexRecords = nullptr;
    shape->vertexCount = vertexCount;
    shape->faceCount = faceCount;
    shape->faceListLength = words;
    shape->shapeParam1 = smoothing;
    shape->vertices = vertices;
    shape->faceList = faceList;
    Cree_aretes_forme(shape);
    if (shape->shapeParam1 != 0) _TRUN_initSmoothedShape(shape);
}

// Packs the complete faces at the start of `list` (its first `words` words
// read from the file) that name only vertices below `vertexCount`, at most
// `faceCount` of them, in place; a face with a negative corner count or one
// that runs past the words ends the list.  The words and faces kept.
FaceSpan keepCompleteFaces(int32_t *list, int32_t words, int32_t faceCount, int32_t vertexCount) {
    FaceSpan kept{0, 0};
    int64_t at = 0, faces = 0;
    while (faces < faceCount && at < words) {
        const int32_t n = list[at];
        if (n < 0 || n > words - at - 1) break;
        bool inside = true;
        for (int32_t k = 1; k <= n; ++k) inside &= uint32_t(list[at + k]) < uint32_t(vertexCount);
        if (inside) {
            std::copy(list + at, list + at + n + 1, list + kept.words);
            kept.words += n + 1;
            ++kept.faces;
        }
        at += n + 1;
        ++faces;
    }
    return kept;
}

// A body cut short by the end of the data: the vertices read in full and,
// when all of them are there, the complete faces among them are applied
// (a salvage the import reports as the shape kept in part), and the cursor
// is marked as at the end inside the chunk.  Returns 1 when the part was
// applied, 0 when memory could not be had.
int readMeshPart(HostShape *shape, int32_t vertexCount, int32_t faceCount, int32_t words,
                 int32_t smoothing) {
    const uint64_t remaining = bytesRemaining();
    const auto keptVertices = int32_t(std::min<uint64_t>(uint64_t(vertexCount), remaining / 12));
    const uint64_t listRemaining =
        keptVertices == vertexCount ? (remaining - 12 * uint64_t(keptVertices)) / 4 : 0;
    const auto keptWords = int32_t(std::min<uint64_t>(uint64_t(words), listRemaining));
    auto *vertices = static_cast<float *>(Alloc(keptVertices, 12));
    auto *faceList = static_cast<int32_t *>(Alloc(keptWords, 4));
    if (!vertices || !faceList) {
        freeBlock(vertices);
        freeBlock(faceList);
        return markOutOfMemory("GEOM: arrays cannot be allocated");
    }
    // Both lie within the remaining bytes.
    if (!readFloat32Array(vertices, uint64_t(keptVertices) * 3) ||
        !readInt32Array(faceList, uint64_t(keptWords))) {
        freeBlock(vertices);
        freeBlock(faceList);
        return 0;
    }
    const FaceSpan faces = keepCompleteFaces(faceList, keptWords, faceCount, keptVertices);
    applyMesh(shape, vertices, keptVertices, faceList, faces.faces, faces.words, smoothing);
    markCorrupt(kDataEndEarly);  // the rest of the chunk is not there
    return 1;
}

}  // namespace

int readMeshBody(HostShape *shape) {
    int32_t length = 0, vertexCount = 0, faceCount = 0, words = 0, smoothing = 0;
    if (!readInt32(&length) || !readInt32(&vertexCount) || !readInt32(&faceCount) ||
        !readInt32(&words) || !readInt32(&smoothing))
        return 0;
    // The face count sizes nothing: a negative one is kept as stored, and
    // the host walks no faces for it.
    if (vertexCount < 0 || words < 0) return markCorrupt("GEOM: negative count");
    const uint64_t vertexBytes = uint64_t(vertexCount) * 12;
    const uint64_t listBytes = uint64_t(words) * 4;
    if (bytesRemaining() < vertexBytes + listBytes)  // both below 2^36: the sum cannot wrap
        return readMeshPart(shape, vertexCount, faceCount, words, smoothing);
    auto *vertices = static_cast<float *>(Alloc(vertexCount, 12));
    auto *faceList = static_cast<int32_t *>(Alloc(words, 4));
    if (!vertices || !faceList) {
        freeBlock(vertices);
        freeBlock(faceList);
        return markOutOfMemory("GEOM: arrays cannot be allocated");
    }
    // Both arrays are there (checked above).
    if (!readFloat32Array(vertices, uint64_t(vertexCount) * 3)) {
        freeBlock(vertices);
        freeBlock(faceList);
        return 0;
    }
    if (!readCheckedFaceList(faceList, words, faceCount, vertexCount)) {
        freeBlock(vertices);
        freeBlock(faceList);
        return markCorrupt("GEOM: face list does not fit the vertices");
    }
    applyMesh(shape, vertices, vertexCount, faceList, faceCount, words, smoothing);
    return 1;
}

bool readMeshChunk(HostShape *shape) {
    if (!readMeshBody(shape)) return false;
    shape->vertexRecords = Alloc(shape->vertexCount, kVertexRecordBytes);
    if (!shape->vertexRecords) return markOutOfMemory("GEOM: vertex records cannot be allocated");
    Project_GEN3D(shape);
    return !readCorrupt();
}
