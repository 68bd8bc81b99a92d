// memory.cpp -- host blocks: Alloc/Realloc/Free, AllocSafe/FreeSafe, texts,
// the live-block count, the host's byte accounting with its limit,
// allocation fault injection, the record of requests that could not be
// satisfied, and the material library's memory hooks.
//
// Every block handed out (plain blocks, arrays, texts) is preceded by one
// header giving its kind and size, so Free releases any of them.  An array's
// handle points at its first entry; its length and capacity live in the
// same header.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "hostinternal.h"
#include "platform/memory.h"
#include "rtlib/rtlib.h"
#include "zureru/blocks.h"

namespace standin::internal {

namespace {

long gLiveBlocks = 0;
long gAllocationCalls = 0;
long gFailCountdown = 0;       // 0: no fault armed; 1: the next call fails
long gAllocationFailures = 0;  // requests the host or the library hooks could not satisfy

std::size_t gLiveBytes = 0;
std::size_t gPeakBytes = 0;
std::size_t gMemoryLimit = 0;  // 0: the machine's default, taken on first use

// Half of what the machine has available: the program driving the host
// works on the same shapes (a summary, a document, an export) and needs room
// of its own.  1 GiB when the machine does not say.
std::size_t defaultMemoryLimit() {
    constexpr unsigned long long kUnknown = 1ULL << 30;
    unsigned long long bytes = platform::availableMemory();
    bytes = bytes == 0 ? kUnknown : bytes / 2;
    const unsigned long long most = static_cast<std::size_t>(-1);
    return static_cast<std::size_t>(bytes > most ? most : bytes);
}

std::size_t currentLimit() {
    if (gMemoryLimit == 0) gMemoryLimit = defaultMemoryLimit();
    return gMemoryLimit;
}

// Counts `bytes` more as held; false (nothing counted) when that would pass
// the limit and the limit is to be kept.
bool takeBytes(std::size_t bytes, bool keepLimit) {
    if (keepLimit) {
        const std::size_t limit = currentLimit();
        if (bytes > limit || gLiveBytes > limit - bytes) {
            recordAllocationFailure();
            return false;
        }
    }
    gLiveBytes += bytes;
    if (gLiveBytes > gPeakBytes) gPeakBytes = gLiveBytes;
    return true;
}

void giveBackBytes(std::size_t bytes) { gLiveBytes = bytes > gLiveBytes ? 0 : gLiveBytes - bytes; }

constexpr std::size_t kMaxBlockBytes =
    static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()) - sizeof(BlockHeader);

// Counts one Alloc/Realloc/AllocSafe call; true when this one must fail.
bool countCallAndCheckFault() {
    ++gAllocationCalls;
    if (gFailCountdown == 0) return false;
    if (--gFailCountdown == 0) return true;
    return false;
}

// Alloc and AllocSafe hand out at most INT32_MAX bytes, the most that
// Realloc's int32 size can name.
constexpr unsigned long long kMaxAllocBytes = INT32_MAX;

// Bytes for count items of size bytes (multiplied in 64 bits); false when
// negative or too large.
bool blockBytes(int32_t count, int32_t size, std::size_t &bytes) {
    if (count < 0 || size < 0) return false;
    const unsigned long long product =
        static_cast<unsigned long long>(count) * static_cast<unsigned long long>(size);
    if (product > kMaxAllocBytes) return false;
    bytes = static_cast<std::size_t>(product);
    return true;
}

}  // namespace

void *recordAllocationFailure() {
    ++gAllocationFailures;
    return nullptr;
}

// The material library's memory hooks as the host installs them: the
// system's allocator, with every request it cannot satisfy recorded.  Blocks
// stay plain system blocks, so they mix with the library's defaults.  What
// the library holds is counted apart from the host's blocks, by the system's
// own size of each block, and held to the same limit, so that a file making
// records without end (materials, textures, colour maps) runs out of memory
// within the limit instead of exhausting the machine.  A block made by the
// library's default hooks and released here counts nothing (the count does
// not go below zero).
std::size_t gLibraryBytes = 0;

bool libraryRoomFor(std::size_t bytes, std::size_t giving) {
    const std::size_t limit = currentLimit();
    const std::size_t held = giving > gLibraryBytes ? 0 : gLibraryBytes - giving;
    return bytes <= limit && held <= limit - bytes;
}

void countLibraryBlock(void *block) { gLibraryBytes += platform::blockSize(block); }

void uncountLibraryBlock(void *block) {
    const std::size_t bytes = platform::blockSize(block);
    gLibraryBytes = bytes > gLibraryBytes ? 0 : gLibraryBytes - bytes;
}

void *libraryAllocate(std::size_t count, std::size_t size) {
    if (count != 0 && size != 0 &&
        (count > std::numeric_limits<std::size_t>::max() / size ||
         !libraryRoomFor(count * size, 0)))
        return recordAllocationFailure();
    void *block = std::calloc(count, size);
    if (block == nullptr && count != 0 && size != 0) return recordAllocationFailure();
    if (block != nullptr) countLibraryBlock(block);
    return block;
}

void *libraryResize(void *block, std::size_t size) {
    const std::size_t old = block != nullptr ? platform::blockSize(block) : 0;
    if (size != 0 && !libraryRoomFor(size, old)) return recordAllocationFailure();
    if (block != nullptr) uncountLibraryBlock(block);
    void *moved = std::realloc(block, size);
    if (moved == nullptr && size != 0) {
        if (block != nullptr) countLibraryBlock(block);  // the old block stays
        return recordAllocationFailure();
    }
    if (moved != nullptr) countLibraryBlock(moved);
    return moved;
}

void libraryRelease(void *block) {
    if (block == nullptr) return;
    uncountLibraryBlock(block);
    std::free(block);
}

void installLibraryHooks() { rt_set_memory_hooks(libraryAllocate, libraryResize, libraryRelease); }

// Installed when the host is loaded (static initialisation of zureru).
struct LibraryHooks {
    LibraryHooks() { installLibraryHooks(); }
} gLibraryHooks;

BlockHeader *headerOf(const void *block) {
    if (block == nullptr) return nullptr;
    auto *header = reinterpret_cast<BlockHeader *>(
        const_cast<unsigned char *>(static_cast<const unsigned char *>(block)) -
        sizeof(BlockHeader));
    if (header->magic != kBlockMagic) return nullptr;
    return header;
}

void *allocateRecord(std::size_t bytes, RecordUse use) {
    if (!takeBytes(bytes, use == RecordUse::WithinLimit)) return nullptr;
    void *record = std::calloc(1, bytes);
    if (record == nullptr) {
        giveBackBytes(bytes);
        recordAllocationFailure();
    }
    return record;
}

void releaseRecord(void *record, std::size_t bytes) {
    if (record == nullptr) return;
    giveBackBytes(bytes);
    std::free(record);
}

namespace {

// A counted block of `bytes` bytes after its header, zero-filled or not.
void *startBlock(BlockKind kind, std::size_t bytes, bool zeroFilled) {
    if (bytes > kMaxBlockBytes) return recordAllocationFailure();
    if (!takeBytes(sizeof(BlockHeader) + bytes, true)) return nullptr;  // recorded there
    void *memory = zeroFilled ? std::calloc(1, sizeof(BlockHeader) + bytes)
                              : std::malloc(sizeof(BlockHeader) + bytes);
    auto *header = static_cast<BlockHeader *>(memory);
    if (header == nullptr) {
        giveBackBytes(sizeof(BlockHeader) + bytes);
        return recordAllocationFailure();
    }
    *header = BlockHeader{kBlockMagic, static_cast<uint32_t>(kind), bytes, 0, 0};
    ++gLiveBlocks;
    return header + 1;
}

}  // namespace

void *allocateBlock(BlockKind kind, std::size_t bytes) { return startBlock(kind, bytes, true); }

void *allocateUnfilledBlock(BlockKind kind, std::size_t bytes) {
    return startBlock(kind, bytes, false);
}

BlockHeader *resizeBlock(BlockHeader *header, std::size_t bytes, std::size_t zeroedBelow) {
    if (bytes > kMaxBlockBytes) return static_cast<BlockHeader *>(recordAllocationFailure());
    const std::size_t old = header->size;
    if (bytes > old && !takeBytes(bytes - old, true)) return nullptr;  // recorded there
    auto *moved = static_cast<BlockHeader *>(std::realloc(header, sizeof(BlockHeader) + bytes));
    if (moved == nullptr) {
        if (bytes > old) giveBackBytes(bytes - old);
        return static_cast<BlockHeader *>(recordAllocationFailure());
    }
    if (bytes < old) giveBackBytes(old - bytes);
    const std::size_t zeroedTo = std::min(bytes, zeroedBelow);
    if (zeroedTo > old)
        std::memset(reinterpret_cast<unsigned char *>(moved + 1) + old, 0, zeroedTo - old);
    moved->size = bytes;
    return moved;
}

void releaseBlock(void *block) {
    if (block == nullptr) return;
    BlockHeader *header = headerOf(block);
    if (header == nullptr) {
        std::fprintf(stderr, "host: Free of a block the host did not hand out (%p)\n", block);
        std::abort();
    }
    header->magic = 0;
    if (header->uncounted == 0) --gLiveBlocks;
    giveBackBytes(sizeof(BlockHeader) + header->size);
    std::free(header);
}

long long blockSize(const void *block) {
    const BlockHeader *header = headerOf(block);
    return header == nullptr ? -1 : static_cast<long long>(header->size);
}

char *allocateText(const char *text, std::size_t length) {
    auto *copy = static_cast<char *>(allocateBlock(BlockKind::Text, length + 1));
    if (copy != nullptr && length > 0) std::memcpy(copy, text, length);
    return copy;
}

void resetFault() { gFailCountdown = 0; }

void uncount(void *block) {
    BlockHeader *header = headerOf(block);
    if (header == nullptr || header->uncounted != 0) return;
    header->uncounted = 1;
    --gLiveBlocks;
}

}  // namespace standin::internal

using namespace standin::internal;

namespace {

// The bytes of a block for a caller (Alloc, AllocSafe, Realloc's growth)
// that are zero-filled: all of a small block, the first 64 KiB of a large
// one.  Large blocks are the arrays a caller goes on to fill (a mesh's
// vertices and faces, a file's bytes, an image's pixels), and zero-filling
// them first would cost as much as filling them.
constexpr std::size_t kZeroedCallerBytes = 64 * 1024;

// A strict host fills what it hands a caller with this pattern instead: the
// interface promises no zeros.
constexpr unsigned char kStrictFill = 0xA5;

void *allocateCallerBlock(BlockKind kind, std::size_t bytes) {
    if (strict()) {
        void *block = allocateUnfilledBlock(kind, bytes);
        if (block != nullptr) std::memset(block, kStrictFill, bytes);
        return block;
    }
    if (bytes <= kZeroedCallerBytes) return allocateBlock(kind, bytes);
    void *block = allocateUnfilledBlock(kind, bytes);
    if (block != nullptr) std::memset(block, 0, kZeroedCallerBytes);
    return block;
}

std::vector<std::string> gReleases;  // standin::releases()

// Free and FreeSafe as the caller sees them: each text, array and null
// recorded; a strict host stops at a null block, which the interface does
// not take.
void releaseCallerBlock(void *block, const char *call) {
    if (block == nullptr) {
        gReleases.emplace_back("null");
        if (strict()) {
            std::fprintf(stderr, "host (strict): %s of a null block\n", call);
            std::abort();
        }
        return;
    }
    const BlockHeader *header = headerOf(block);
    if (header != nullptr && header->kind == static_cast<uint32_t>(BlockKind::Text))
        gReleases.emplace_back("text");
    else if (header != nullptr && header->kind == static_cast<uint32_t>(BlockKind::Array))
        gReleases.emplace_back("array");
    releaseBlock(block);
}

}  // namespace

extern "C" {

void *Alloc(int32_t count, int32_t size) {
    if (countCallAndCheckFault()) return recordAllocationFailure();
    std::size_t bytes = 0;
    if (!blockBytes(count, size, bytes)) return recordAllocationFailure();
    return allocateCallerBlock(BlockKind::Plain, bytes);
}

// Realloc of null allocates; a failed Realloc leaves the block as it was.
void *Realloc(void *block, int32_t newSize) {
    if (countCallAndCheckFault()) return recordAllocationFailure();
    if (newSize < 0) return recordAllocationFailure();
    if (block == nullptr)
        return allocateCallerBlock(BlockKind::Plain, static_cast<std::size_t>(newSize));
    BlockHeader *header = headerOf(block);
    if (header == nullptr || header->kind == static_cast<uint32_t>(BlockKind::Array))
        return nullptr;
    const std::size_t old = header->size;
    BlockHeader *moved =
        resizeBlock(header, static_cast<std::size_t>(newSize), strict() ? 0 : kZeroedCallerBytes);
    if (moved != nullptr && strict() && moved->size > old)
        std::memset(reinterpret_cast<unsigned char *>(moved + 1) + old, kStrictFill,
                    moved->size - old);
    return moved == nullptr ? nullptr : moved + 1;
}

void Free(void *block) { releaseCallerBlock(block, "Free"); }

void *AllocSafe(int32_t count, int32_t size) {
    if (countCallAndCheckFault()) return recordAllocationFailure();
    std::size_t bytes = 0;
    if (!blockBytes(count, size, bytes)) return recordAllocationFailure();
    return allocateCallerBlock(BlockKind::Safe, bytes);
}

void FreeSafe(void *block) { releaseCallerBlock(block, "FreeSafe"); }

}  // extern "C"

namespace standin::internal {

void resetReleases() { gReleases.clear(); }

}  // namespace standin::internal

namespace standin {

std::vector<std::string> releases() { return gReleases; }
long liveBlocks() { return internal::gLiveBlocks; }
long allocationCalls() { return internal::gAllocationCalls; }
long allocationFailures() { return internal::gAllocationFailures; }
void failAllocationAt(long k) { internal::gFailCountdown = k < 0 ? 0 : k; }

std::size_t liveBytes() { return internal::gLiveBytes; }
std::size_t peakBytes() { return internal::gPeakBytes; }
void resetPeakBytes() { internal::gPeakBytes = internal::gLiveBytes; }
void setMemoryLimit(std::size_t bytes) { internal::gMemoryLimit = bytes; }
std::size_t memoryLimit() { return internal::currentLimit(); }
std::size_t libraryBytes() { return internal::gLibraryBytes; }
void installLibraryHooks() { internal::installLibraryHooks(); }

char *newText(const std::string &text) { return internal::allocateText(text.data(), text.size()); }

}  // namespace standin
