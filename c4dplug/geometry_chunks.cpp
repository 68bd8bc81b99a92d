// geometry_chunks.cpp -- the vertex, quadrangle, triangle, pair and angle
// chunks of one object, written from the host's generated mesh.
//
// Vertex indices and pair words are copied as the host holds them.  Faces
// other than triangles and quadrangles are written nowhere; the vertex list
// is still written whole.
#include "c4d_format.h"
#include "c4d_writer.h"

namespace c4dplug {
namespace {

// The faces of a mesh's face list (each: corner count k, then k indices).
// The walk stops at faceCount faces or where a face would run past the list.
class FaceWalk {
   public:
    explicit FaceWalk(const GeneratedMesh *mesh)
        : list_(mesh->faceList),
          length_(mesh->faceList != nullptr && mesh->faceListLength > 0 ? mesh->faceListLength : 0),
          faces_(mesh->faceCount > 0 ? mesh->faceCount : 0) {}

    // Calls visit(corners, k) for every face in list order, until it
    // returns false.  Triangles and quadrangles step by a constant, so the
    // next face's position does not wait for this face's count to be loaded.
    template <class Visit>
    void forEach(Visit visit) const {
        int64_t position = 0;
        for (int64_t face = 0; face < faces_ && position < length_; ++face) {
            const int64_t k = list_[position];
            const int64_t left = length_ - position - 1;
            if (k == 3 && left >= 3) {
                if (!visit(list_ + position + 1, int64_t{3})) return;
                position += 4;
            } else if (k == 4 && left >= 4) {
                if (!visit(list_ + position + 1, int64_t{4})) return;
                position += 5;
            } else {
                if (k < 0 || k > left) return;
                if (!visit(list_ + position + 1, k)) return;
                position += k + 1;
            }
        }
    }

   private:
    const int32_t *list_;
    int64_t length_;
    int64_t faces_;
};

struct FaceCounts {
    int64_t quadrangles = 0;
    int64_t triangles = 0;
};

FaceCounts countFaces(const FaceWalk &walk) {
    FaceCounts counts;
    walk.forEach([&](const int32_t *, int64_t k) {
        if (k == 4) ++counts.quadrangles;
        if (k == 3) ++counts.triangles;
        return true;
    });
    return counts;
}

// Chunk header, then int32 count and int32 0; returns the header's and the
// two words' bytes.
int64_t writeListHead(FilterState *state, int32_t type, int64_t count, int64_t itemBytes) {
    const int64_t length = itemBytes * count + 8;
    c4dWriteChunkHeader(state, type, 0, static_cast<int32_t>(length));
    state->outFile->putInt(static_cast<int32_t>(count));
    state->outFile->putInt(0);
    return kChunkHeaderSize + length;
}

int64_t writeVertexChunk(FilterState *state, const GeneratedMesh *mesh) {
    const int32_t n = mesh->vertices != nullptr && mesh->vertexCount > 0 ? mesh->vertexCount : 0;
    const int64_t bytes = writeListHead(state, kVertexChunk, n, 12);
    c4dWriteVectors(state->outFile, mesh->vertices, n);
    return bytes;
}

// The corner indices of every face with `corners` corners, in list order.
int64_t writeFaceChunk(FilterState *state, const FaceWalk &walk, int32_t type, int64_t count,
                       int64_t corners) {
    const int64_t bytes = writeListHead(state, type, count, 4 * corners);
    OutputStream &out = *state->outFile;
    const auto faceBytes = static_cast<std::size_t>(4 * corners);
    walk.forEach([&](const int32_t *indices, int64_t k) {
        if (k != corners) return true;
        unsigned char *at = out.claim(faceBytes);
        byteorder::storeBig32Array(at, indices, faceBytes / 4);
        return true;
    });
    return bytes;
}

// The triangle chunk of a mesh without quadrangles, counted in the walk
// that writes it: its head is put first and rewritten once the count is
// known.  Returns its bytes (0 when there are no triangles: then nothing is
// put), or -1 when a quadrangle is met, whose chunk would come first; the
// stream is then back where it was, and the chunks are written from a count
// (writeFaceChunk).
int64_t writeTrianglesOfTriangleMesh(FilterState *state, const FaceWalk &walk) {
    OutputStream &out = *state->outFile;
    const int64_t start = out.position();
    writeListHead(state, kTriangleChunk, 0, 12);
    int64_t triangles = 0;
    bool quadrangle = false;
    walk.forEach([&](const int32_t *indices, int64_t k) {
        if (k == 4) {
            quadrangle = true;
            return false;
        }
        if (k != 3) return true;
        unsigned char *at = out.claim(12);
        byteorder::storeBig32Array(at, indices, 3);
        ++triangles;
        return true;
    });
    if (quadrangle || triangles == 0) {
        out.rewind(start);
        return quadrangle ? -1 : 0;
    }
    const int64_t length = 12 * triangles + 8;
    unsigned char head[kChunkHeaderSize + 4];
    c4dEncodeChunkHeader(head, kTriangleChunk, 0, static_cast<int32_t>(length));
    byteorder::storeBig32(head + kChunkHeaderSize, static_cast<uint32_t>(triangles));
    out.patch(start, head, sizeof head);
    return kChunkHeaderSize + length;
}

int64_t writePairChunk(FilterState *state, const GeneratedMesh *mesh) {
    const int32_t p = mesh->pairList != nullptr && mesh->pairCount > 0 ? mesh->pairCount : 0;
    const int64_t bytes = writeListHead(state, kPairChunk, p, 8);
    if (p > 0) state->outFile->putWords(mesh->pairList, 2 * static_cast<std::size_t>(p));
    return bytes;
}

int64_t writeAngleChunk(FilterState *state, float angle) {
    c4dWriteChunkHeader(state, kAngleChunk, 0, 12);
    state->outFile->putInt(0);
    state->outFile->putInt(0);
    state->outFile->putFloat(angle);
    return kChunkHeaderSize + 12;
}

}  // namespace

void c4dWriteVectors(OutputStream *file, const float *vectors, int32_t count) {
    if (vectors == nullptr || count <= 0) return;
    file->putWords(vectors, 3 * static_cast<std::size_t>(count));
}

int64_t c4dWriteGeometry(FilterState *state, const GeneratedMesh *mesh, float angle) {
    const FaceWalk walk(mesh);
    int64_t bytes = writeVertexChunk(state, mesh);
    // Most meshes are triangles only: one walk writes and counts them.
    const int64_t triangleBytes = writeTrianglesOfTriangleMesh(state, walk);
    if (triangleBytes >= 0) {
        bytes += triangleBytes;
    } else {
        const FaceCounts counts = countFaces(walk);
        bytes += writeFaceChunk(state, walk, kQuadrangleChunk, counts.quadrangles, 4);
        if (counts.triangles > 0)
            bytes += writeFaceChunk(state, walk, kTriangleChunk, counts.triangles, 3);
    }
    bytes += writePairChunk(state, mesh);
    bytes += writeAngleChunk(state, angle);
    return bytes;
}

}  // namespace c4dplug
