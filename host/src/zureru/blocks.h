// blocks.h -- the header in front of every host block (zureru only).
#ifndef HOST_ZURERU_BLOCKS_H
#define HOST_ZURERU_BLOCKS_H

#include <cstddef>
#include <cstdint>

namespace standin::internal {

constexpr uint32_t kBlockMagic = 0x484f5354u;  // "HOST"

// 32 bytes, so the block after it keeps 16-byte alignment.
struct alignas(16) BlockHeader {
    uint32_t magic;         // kBlockMagic while the block lives
    uint32_t kind;          // BlockKind
    std::size_t size;       // bytes after the header (arrays: capacity in bytes)
    std::size_t length;     // arrays: entries in use
    std::size_t uncounted;  // 1: kept by the host itself, not in liveBlocks()
};
static_assert(sizeof(BlockHeader) == 32);

// The header of a live host block, or null when `block` is not one.
BlockHeader *headerOf(const void *block);
// Moves the block to a new byte size, zero-filling the growth that lies
// below `zeroedBelow` bytes (all of it by default); null on failure (the
// old block then stays as it was).
BlockHeader *resizeBlock(BlockHeader *header, std::size_t bytes,
                         std::size_t zeroedBelow = static_cast<std::size_t>(-1));
void releaseBlock(void *block);
void resetFault();
// Clears the record of releases (standin::releases).
void resetReleases();
// Takes a block the host keeps for itself out of the live-block count.
void uncount(void *block);

}  // namespace standin::internal

#endif
