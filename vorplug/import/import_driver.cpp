// import_driver.cpp -- loading a VOR scene file and walking its records.
#include "import/import_driver.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <zlib.h>

#include "format/mesh_chunk.h"
#include "format/patch_chunk.h"
#include "host/rizodova.h"
#include "import/animation_records.h"
#include "import/read_cursor.h"
#include "shell/filter_state.h"
#include "transfer/colour_chunk.h"
#include "transfer/mapping_chunk_reader.h"
#include "transfer/texture2d_chunk.h"
#include "transfer/texture_buffer_chunk.h"

namespace {

constexpr int32_t kLoadStep = 16000;
constexpr int32_t kMeshShapeKind = 8192;
constexpr int32_t kVertexRecordBytes = 20;

// The size of a plain file, which zlib reads as it stands: the load
// buffer's starting size, so such a file is read without resizing.  0 for a
// compressed file (its trailer's length is the file's word only, and is not
// taken to size memory) or when the size cannot be had.
int64_t plainFileLength(const char *path, gzFile file)
{
    struct stat info;
    if (!gzdirect(file) || stat(path, &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return int64_t(info.st_size);
}

bool startsAsVor(const uint8_t *bytes)
{
    return std::memcmp(bytes, "AVOR", 4) == 0;
}

// Reads the whole stream into one host block, kLoadStep bytes a read, with
// room for one more step after the data; null (nothing held) when it cannot
// be read, memory runs short or it is no VOR file.  The first step goes
// into a block of its own size and its first four bytes are checked for
// "AVOR" before anything more is read, so a foreign file -- plain or
// compressed, however long -- is refused after one step.  The block then
// grows to `expected` bytes (plus that step) and, when the data run past
// it, by half of what it holds (at least by what the next step needs), so a
// long stream costs a few dozen resizes rather than one a step: an
// allocator that moves a block on every resize would otherwise copy the
// data over and over.
uint8_t *loadWholeFile(gzFile file, int64_t expected, std::size_t *length)
{
    constexpr int64_t kMostBlock = INT32_MAX;
    uint8_t *block = nullptr;
    int64_t total = 0, capacity = 0;
    int count = 0;
    bool magicChecked = false;
    if (expected < 0 || expected > kMostBlock - (kLoadStep + 1))
        expected = 0;
    do {
        if (total > kMostBlock - (kLoadStep + 1)) {
            count = -1;
            break;
        }
        const int64_t needed = total + kLoadStep + 1;
        if (needed > capacity) {
            const int64_t grown = capacity > kLoadStep + 1 ? capacity + capacity / 2 : expected + kLoadStep + 1;
            const int64_t size = block ? std::min(kMostBlock, std::max(needed, grown)) : needed;
            void *moved = block ? Realloc(block, int32_t(size)) : Alloc(int32_t(size), 1);
            if (!moved) {
                count = -1;
                break;
            }
            block = static_cast<uint8_t *>(moved);
            capacity = size;
        }
        count = gzread(file, block + total, kLoadStep);
        if (count > 0)
            total += count;
        if (!magicChecked && total >= 4) {
            magicChecked = true;
            if (!startsAsVor(block)) {
                markCorrupt("not a VOR file");
                count = -1;
            }
        }
    } while (count > 0);
    if (count < 0) {
        if (block)
            Free(block);
        return nullptr;
    }
    *length = std::size_t(total);
    return block;
}

// Magic, version, identification, view record and animation blocks.
// Leaves in *tag the first tag after them.
[[nodiscard]] bool readPreamble(uint32_t *tag)
{
    uint32_t magic = 0;
    int32_t version = 0;
    if (!readTag(&magic) || magic != tagValue("AVOR"))
        return markCorrupt("not a VOR file");
    if (!readInt32(&version))
        return false;
    if (version >= 2) {
        uint32_t ident = 0;
        int32_t unused = 0;
        if (!readTag(&ident) || (ident == tagValue("IDEN") && !readInt32(&unused)))
            return false;
    }
    if (!readTag(tag))
        return false;
    if (*tag == tagValue("VIEW")) {
        float view[9];
        if (!readFloat32Array(view, 9) || !readTag(tag))
            return false;
    }
    while (*tag == tagValue("ANIM")) {
        if (!skipAnimation() || !readTag(tag))
            return false;
    }
    return true;
}

[[nodiscard]] bool readMeshChunk(HostShape *shape)
{
    if (!readMeshBody(shape))
        return false;
    shape->vertexRecords = Alloc(shape->vertexCount, kVertexRecordBytes);
    if (!shape->vertexRecords)
        return markCorrupt("GEOM: vertex records cannot be allocated");
    Project_GEN3D(shape);
    return true;
}

[[nodiscard]] bool readColour(HostShape *shape)
{
    uint8_t bytes[4];
    if (!readBytes(bytes, 4))
        return false;
    readColourChunk(shape, bytes);
    return true;
}

// One sub-chunk of a shape record; false when it is at fault (not applied).
[[nodiscard]] bool readShapeChunk(uint32_t tag, HostShape *shape)
{
    switch (tag) {
    case tagValue("NURB"):
        return readPatchBody(shape) != 0;
    case tagValue("COLR"):
        return readColour(shape);
    case tagValue("TX2D"):
        return readTexture2dChunk(shape) != 0;
    case tagValue("TXBU"):
        return skipTextureBufferChunk() != 0;
    case tagValue("GEOM"):
        return readMeshChunk(shape);
    case tagValue("MAPP"):
        return skipMappingChunk() != 0;
    default:
        return true; // unrecognised: only its four tag bytes are used up
    }
}

// Sub-chunks up to and including "ESHA"; false when reading must stop.
[[nodiscard]] bool readShapeRecord(HostShape *shape)
{
    uint32_t tag = 0;
    if (!readTag(&tag))
        return false;
    while (tag != tagValue("ESHA")) {
        if (!readShapeChunk(tag, shape) || !readTag(&tag))
            return false;
    }
    return true;
}

void addImportedShape(FilterState *state, HostShape *shape)
{
    void *grown = arrayAddEntry(state->importedShapes, shape);
    if (!grown) {
        markCorrupt("shape list cannot grow");
        return;
    }
    state->importedShapes = static_cast<HostShape **>(grown);
}

void readShapeRecords(FilterState *state, uint32_t tag)
{
    while (tag == tagValue("SHAP")) {
        HostShape *shape = Init_GEN3D(kMeshShapeKind, 0);
        if (!shape) {
            markCorrupt("shape cannot be created");
            return;
        }
        const bool complete = readShapeRecord(shape);
        addImportedShape(state, shape);
        if (!complete || !readTag(&tag))
            return;
    }
}

void checkInImportedShapes(FilterState *state)
{
    if (!state->importedShapes)
        return;
    _TRUN_CheckInQuiet_Array(state->importedShapes);
    Free(state->importedShapes);
    state->importedShapes = nullptr;
}

void releaseReadBuffer()
{
    if (gReadBuffer)
        Free(gReadBuffer);
    gReadBuffer = nullptr; // the corrupt mark stays until the next import
    gReadCursor = gReadEnd = nullptr;
}

} // namespace

int32_t importScene(const char *path)
{
    resetReadCursor(nullptr, 0);
    gzFile file = gzopen(path, "rb");
    if (!file)
        return 0;
    std::size_t length = 0;
    uint8_t *block = loadWholeFile(file, plainFileLength(path, file), &length);
    gzclose(file);
    if (!block)
        return 0;
    resetReadCursor(block, length);

    FilterState fallback{};
    FilterState *state = gFilterState ? gFilterState : &fallback;
    uint32_t tag = 0;
    if (!readPreamble(&tag)) {
        releaseReadBuffer();
        return 0;
    }
    readShapeRecords(state, tag);
    const bool corrupt = readCorrupt();
    releaseReadBuffer();
    checkInImportedShapes(state);
    return corrupt ? 0 : 1;
}
