// meshaccess.h -- bounded views of a shape's mesh blocks (zureru only).
//
// Counts in a shape record are taken no further than the host blocks behind
// them hold, and faces are walked with every index checked, so a record
// whose counts disagree with its blocks is read safely.
#ifndef HOST_ZURERU_MESHACCESS_H
#define HOST_ZURERU_MESHACCESS_H

#include <algorithm>
#include <cstdint>

#include "hostinternal.h"

namespace standin::internal {

// Vertices that the shape's vertex block really holds.
inline int32_t usableVertices(const HostShape *shape) {
    if (shape->vertices == nullptr || shape->vertexCount <= 0) return 0;
    const long long bytes = blockSize(shape->vertices);
    if (bytes < 0) return shape->vertexCount;
    return static_cast<int32_t>(std::min<long long>(shape->vertexCount, bytes / 12));
}

// Words of the face list that its block really holds.
inline int32_t usableFaceWords(const HostShape *shape) {
    if (shape->faceList == nullptr || shape->faceListLength <= 0) return 0;
    const long long bytes = blockSize(shape->faceList);
    if (bytes < 0) return shape->faceListLength;
    return static_cast<int32_t>(std::min<long long>(shape->faceListLength, bytes / 4));
}

// Calls visit(corners, n) for each of the first faceCount faces whose words
// lie inside the list and whose indices all name existing vertices; faces
// with an index out of range are skipped, a negative corner count or a face
// running past the list ends the walk.
template <typename Visit>
void forEachValidFace(const HostShape *shape, Visit visit) {
    const int32_t words = usableFaceWords(shape);
    const int32_t vertices = usableVertices(shape);
    const int32_t *list = shape->faceList;
    int32_t at = 0;
    for (int32_t face = 0; face < shape->faceCount && at < words; ++face) {
        const int32_t n = list[at];
        if (n < 0 || n > words - at - 1) return;
        const int32_t *corners = list + at + 1;
        at += n + 1;
        bool valid = true;
        for (int32_t k = 0; k < n && valid; ++k) valid = corners[k] >= 0 && corners[k] < vertices;
        if (valid) visit(corners, n);
    }
}

} // namespace standin::internal

#endif
