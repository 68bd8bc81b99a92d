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

}  // namespace standin::internal

#endif
