// object_description.cpp -- the object-description chunk: placement matrix,
// position, scale, rotation and name of one object.
#include <cstring>

#include "c4d_format.h"
#include "c4d_writer.h"

namespace c4dplug {
namespace {

// Offset, then the three axes: the identity placement.
constexpr float kIdentityMatrix[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr float kUnitScale[3] = {1, 1, 1};
constexpr float kNoRotation[3] = {0, 0, 0};

}  // namespace

// Counts at most kMaxNameLength bytes, so a longer name is cut off there and the scan never goes
// beyond that bound. A null name counts as empty.
int32_t c4dNameLength(const char *text) {
    if (text == nullptr) return 0;
    std::size_t length = 0;
    while (length < static_cast<std::size_t>(kMaxNameLength) && text[length] != '\0') ++length;
    return static_cast<int32_t>(length);
}

void c4dWriteName(OutputStream *file, const char *text) {
    const int32_t length = c4dNameLength(text);
    // The count goes out even when it is zero, and no terminator follows the bytes.
    file->putHalf(static_cast<uint16_t>(length));
    if (length > 0) file->putBytes(text, static_cast<std::size_t>(length));
}

int64_t c4dWriteObjectInfo(FilterState *state, const HostShape *shape) {
    const int32_t nameLength = c4dNameLength(shape->shapeName);
    // The length goes out before the body, so it must equal what is put below:
    // kObjectInfoFixedBytes has to cover two ints, 21 floats and the name's 16-bit count.
    // c4dWriteName measures the name with the same function, which keeps the two in step.
    const int32_t length = kObjectInfoFixedBytes + nameLength;
    c4dWriteChunkHeader(state, kObjectInfoChunk, 0, length);
    OutputStream &out = *state->outFile;
    out.putInt(0);
    out.putInt(0);
    out.putWords(kIdentityMatrix, 12);
    out.putWords(shape->shapePosition, 3);
    out.putWords(kUnitScale, 3);
    out.putWords(kNoRotation, 3);
    c4dWriteName(state->outFile, shape->shapeName);
    return kChunkHeaderSize + length;
}

}  // namespace c4dplug
