// c4d_format.h -- the numbers of the Cinema 4D document layout this filter
// writes and walks.  Every number in the file is big-endian; tags are their
// four ASCII bytes in reading order; nothing is padded.
//
//   file    : "MC50", int32 body length (file size - 16), "DOK5", int32 5200,
//             object chunks, end marker
//   chunk   : int32 id word (type in the low 24 bits, a high byte above),
//             int32 length of what follows the header, payload
//   end     : a chunk header with type 0 and length 0
#ifndef C4DPLUG_C4D_FORMAT_H
#define C4DPLUG_C4D_FORMAT_H

#include <cstdint>

namespace c4dplug {

inline constexpr char kFileMagic[4] = {'M', 'C', '5', '0'};
inline constexpr char kDocumentTag[4] = {'D', 'O', 'K', '5'};
inline constexpr int32_t kDocumentConstant = 5200;
inline constexpr int32_t kFileHeaderSize = 16;
inline constexpr int32_t kChunkHeaderSize = 8;

enum ChunkType : int32_t {
    kEndMarker = 0,
    kFixedSizeChunk = 2000,  // three vectors and an int32: 40 bytes, whatever its length says
    kObjectChunk = 5020,
    kObjectInfoChunk = 5021,
    kObjectKindChunk = 5100,
    kVertexChunk = 5600,
    kAngleChunk = 5612,
    kTriangleChunk = 5653,
    kQuadrangleChunk = 5654,
    kPairChunk = 5655,
};

inline constexpr int32_t kFixedSizeChunkBytes = 40;
inline constexpr uint32_t kChunkTypeMask = 0x00FFFFFFu;

// Longest name an object description carries, in bytes.
inline constexpr int32_t kMaxNameLength = 32;
// Fixed part of an object description's payload, before the name bytes.
inline constexpr int32_t kObjectInfoFixedBytes = 94;

// Option word given to Generate_New for every exported shape.
inline constexpr int32_t kGenerateOptions = 4484;
// Index, in the 20-float basic render parameter block, of the angle in degrees.
inline constexpr int kRenderParamCount = 20;
inline constexpr int kRenderAngleIndex = 19;

}  // namespace c4dplug

#endif  // C4DPLUG_C4D_FORMAT_H
