// import_driver.cpp -- loading a VOR scene file and walking its records.
#include "import/import_driver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <zlib.h>

#include "filtershell/host_services.h"
#include "filtershell/material_library.h"
#include "format/read_cursor.h"
#include "format/shape_record.h"
#include "host/rizodova.h"
#include "import/animation_records.h"
#include "shell/filter_state.h"
#include "transfer/shape_material.h"

using namespace vorplug;  // the read cursor

namespace {

constexpr int32_t kLoadStep = 16000;
constexpr int32_t kMeshShapeKind = 8192;
constexpr const char kNotVor[] = "not a VOR file";

// The size of a plain file, which zlib reads as it stands: the load
// buffer's starting size, so such a file is read without resizing.  0 for a
// compressed file (its trailer's length is the file's word only, and is not
// taken to size memory) or when the size cannot be had.
int64_t plainFileLength(const char *path, gzFile file) {
    struct stat info;
    if (!gzdirect(file) || stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    return int64_t(info.st_size);
}

bool startsAsVor(const uint8_t *bytes) { return std::memcmp(bytes, "AVOR", 4) == 0; }

// How the load of a file ended.
enum class LoadEnd {
    Whole,        // every byte was read
    Damaged,      // the compressed stream is damaged or ends early; the bytes before it are kept
    Foreign,      // the first step does not start with "AVOR"; nothing is kept
    OutOfMemory,  // nothing is kept
};

// Reads the whole stream into one host block, kLoadStep bytes a read, with
// room for one more step after the data; null (nothing held) when memory
// runs short or it is no VOR file.  A compressed stream that is damaged or
// ends early keeps what it gave before the fault, and `end` says so.  The
// first step goes into a block of its own size and its first four bytes are
// checked for "AVOR" before anything more is read, so a foreign file --
// plain or compressed, however long -- is refused after one step.  The
// block then grows to `expected` bytes (plus that step) and, when the data
// run past it, by half of what it holds (at least by what the next step
// needs), so a long stream costs a few dozen resizes rather than one a step:
// an allocator that moves a block on every resize would otherwise copy the
// data over and over.
uint8_t *loadWholeFile(gzFile file, int64_t expected, std::size_t *length, LoadEnd *end) {
    constexpr int64_t kMostBlock = INT32_MAX;
    uint8_t *block = nullptr;
    int64_t total = 0, capacity = 0;
    int count = 0;
    bool magicChecked = false;
    *end = LoadEnd::Whole;
    if (expected < 0 || expected > kMostBlock - (kLoadStep + 1)) expected = 0;
    do {
        if (total > kMostBlock - (kLoadStep + 1)) {
            *end = LoadEnd::OutOfMemory;
            break;
        }
        const int64_t needed = total + kLoadStep + 1;
        if (needed > capacity) {
            const int64_t grown =
                capacity > kLoadStep + 1 ? capacity + capacity / 2 : expected + kLoadStep + 1;
            const int64_t size = block ? std::min(kMostBlock, std::max(needed, grown)) : needed;
            void *moved = block ? Realloc(block, int32_t(size)) : Alloc(int32_t(size), 1);
            if (!moved) {
                *end = LoadEnd::OutOfMemory;
                break;
            }
            block = static_cast<uint8_t *>(moved);
            capacity = size;
        }
        count = gzread(file, block + total, kLoadStep);
        if (count > 0) total += count;
        if (!magicChecked && total >= 4) {
            magicChecked = true;
            if (!startsAsVor(block)) {
                markCorrupt(kNotVor);
                *end = LoadEnd::Foreign;
                break;
            }
        }
    } while (count > 0);
    int error = Z_OK;
    gzerror(file, &error);
    if (*end == LoadEnd::Whole && (count < 0 || error == Z_BUF_ERROR)) *end = LoadEnd::Damaged;
    if (*end == LoadEnd::OutOfMemory || *end == LoadEnd::Foreign) {
        if (block) Free(block);
        return nullptr;
    }
    *length = std::size_t(total);
    return block;
}

// Reads the next tag and makes it the chunk being read, starting where the
// tag starts.
bool nextTag(uint32_t *tag) {
    const std::size_t at = readOffset();
    beginChunk(0, at);
    if (!readTag(tag)) return false;
    beginChunk(*tag, at);
    return true;
}

// Magic, version, identification, view record and animation blocks.
// Leaves in *tag the first tag after them.
[[nodiscard]] bool readPreamble(uint32_t *tag) {
    uint32_t magic = 0;
    int32_t version = 0;
    beginChunk(tagValue("AVOR"), 0);
    if (bytesRemaining() < 4 || !readTag(&magic) || magic != tagValue("AVOR"))
        return markCorrupt(kNotVor);
    if (!readInt32(&version)) return false;
    if (version >= 2) {
        uint32_t ident = 0;
        int32_t unused = 0;
        if (!nextTag(&ident) || (ident == tagValue("IDEN") && !readInt32(&unused))) return false;
    }
    if (!nextTag(tag)) return false;
    if (*tag == tagValue("VIEW")) {
        float view[9];
        if (!readFloat32Array(view, 9) || !nextTag(tag)) return false;
    }
    while (*tag == tagValue("ANIM")) {
        if (!skipAnimation() || !nextTag(tag)) return false;
    }
    return true;
}

// What the walk of the records learned beyond what it handed the scene.
struct RecordWalk {
    int32_t wholeShapes = 0;  // records read to their "ESHA"
    int64_t unknownTags = 0;  // tags passed over inside shape records
    bool strayTag = false;    // the records ended on a tag other than "EOF "
    uint32_t stray = 0;
    std::size_t strayAt = 0;
};

RecordWalk gWalk;

// One sub-chunk of a shape record, by its reader in format/shape_record.cpp;
// false when it is at fault (not applied).
[[nodiscard]] bool readShapeChunk(uint32_t tag, HostShape *shape) {
    if (const ShapeChunkReader read = shapeChunkReader(tag)) return read(shape);
    ++gWalk.unknownTags;  // only its four tag bytes are used up
    return true;
}

// Sub-chunks up to and including "ESHA"; false when reading must stop.
[[nodiscard]] bool readShapeRecord(HostShape *shape) {
    uint32_t tag = 0;
    beginShapeRecordMaterial();
    if (!nextTag(&tag)) return false;
    while (tag != tagValue("ESHA")) {
        if (!readShapeChunk(tag, shape) || !nextTag(&tag)) return false;
    }
    return true;
}

void addImportedShape(FilterState *state, HostShape *shape) {
    void *grown = arrayAddEntry(state->importedShapes, shape);
    if (!grown) {
        markOutOfMemory("shape list cannot grow");
        return;
    }
    state->importedShapes = static_cast<HostShape **>(grown);
}

void readShapeRecords(FilterState *state, uint32_t tag) {
    while (tag == tagValue("SHAP")) {
        HostShape *shape = Init_GEN3D(kMeshShapeKind, 0);
        if (!shape) {
            markOutOfMemory("shape cannot be created");
            return;
        }
        const bool complete = readShapeRecord(shape);
        addImportedShape(state, shape);
        if (!complete) return;
        ++gWalk.wholeShapes;
        if (!nextTag(&tag)) return;
    }
    if (tag != tagValue("EOF ") && !readCorrupt()) {
        gWalk.strayTag = true;
        gWalk.stray = tag;
        gWalk.strayAt = readOffset() - 4;
    }
}

// The four characters of a tag, '?' for a byte that is not printable.
void tagName(uint32_t tag, char name[5]) {
    for (int i = 0; i < 4; ++i) {
        const auto c = char((tag >> (24 - 8 * i)) & 0xFF);
        name[i] = c >= 0x20 && c < 0x7F ? c : '?';
    }
    name[4] = '\0';
}

// The reason of the first fault as the user reads it, into `out`: a read
// past the end names the chunk it happened in, or says the file was cut
// short where a tag was awaited.
void faultReason(char *out, std::size_t size) {
    const char *reason = readCorruptReason();
    const uint32_t tag = corruptChunkTag();
    if (std::strcmp(reason, kDataEndEarly) != 0) {
        std::snprintf(out, size, "%s", reason);
    } else if (tag == 0) {
        std::snprintf(out, size, "file cut short");
    } else {
        char name[5];
        tagName(tag, name);
        std::snprintf(out, size, "%s: %s", name, kDataEndEarly);
    }
}

// Hands the host one line saying why the import stopped, with the number of
// shapes that reached the scene when `kept` is given: "(2 shapes kept)", or
// "(2 shapes kept whole, 1 in part)" when the record at fault was handed to
// the scene with what its earlier chunks (or a mesh cut short) gave it.
void tellHost(const char *text, int32_t kept = -1) {
    char line[400];
    const int32_t whole = std::min(kept, gWalk.wholeShapes);
    if (kept < 0)
        std::snprintf(line, sizeof line, "%s", text);
    else if (whole == kept)
        std::snprintf(line, sizeof line, "%s (%d shape%s kept)", text, int(kept),
                      kept == 1 ? "" : "s");
    else
        std::snprintf(line, sizeof line, "%s (%d shape%s kept whole, %d in part)", text, int(whole),
                      whole == 1 ? "" : "s", int(kept - whole));
    filtershell::sendHostDiagnostic("%s", line);
}

// The damage the records' grammar passes over, and the tags passed over
// inside them, said through the diagnostic entry (the import's result
// stays as the grammar has it).
void tellHostOfWalk() {
    if (gWalk.unknownTags > 0)
        filtershell::sendHostDiagnostic(
            "warning: %lld unknown tag%s inside shape records passed over",
            static_cast<long long>(gWalk.unknownTags), gWalk.unknownTags == 1 ? "" : "s");
    if (const long long dropped = passedOverTextureChunks(); dropped > 0)
        filtershell::sendHostDiagnostic(
            "warning: %lld texture chunk%s past a shape's %dth passed over", dropped,
            dropped == 1 ? "" : "s", kMostRecordTextures);
    if (gWalk.strayTag) {
        char name[5], line[160];
        tagName(gWalk.stray, name);
        std::snprintf(line, sizeof line,
                      "damaged at byte %zu: \"%s\" where a shape record or the end should stand",
                      gWalk.strayAt, name);
        filtershell::sendHostDiagnostic("%s", line);
    }
}

void checkInImportedShapes(FilterState *state) {
    if (!state->importedShapes) return;
    _TRUN_CheckInQuiet_Array(state->importedShapes);
    Free(state->importedShapes);
    state->importedShapes = nullptr;
}

void releaseReadBuffer() {
    if (gReadBuffer) Free(gReadBuffer);
    gReadBuffer = nullptr;  // the corrupt mark stays until the next import
    gReadCursor = gReadEnd = nullptr;
}

}  // namespace

namespace {

int32_t importFile(FilterState *state, const char *path) {
    resetReadCursor(nullptr, 0);
    gWalk = RecordWalk{};
    resetPassedOverTextureChunks();
    gzFile file = gzopen(path, "rb");
    if (!file) {
        tellHost("the file cannot be opened");
        return 0;
    }
    std::size_t length = 0;
    LoadEnd end = LoadEnd::Whole;
    uint8_t *block = loadWholeFile(file, plainFileLength(path, file), &length, &end);
    gzclose(file);
    if (!block) {
        tellHost(end == LoadEnd::Foreign ? kNotVor : "out of memory (0 shapes kept)");
        return 0;
    }
    if (end == LoadEnd::Damaged && !filtershell::hostRequestsSalvage()) {
        // The last read reported an error: nothing of the file is added,
        // unless the host asks for what came before the fault.
        Free(block);
        tellHost("compressed data damaged", 0);
        return 0;
    }
    resetReadCursor(block, length);

    uint32_t tag = 0;
    if (readPreamble(&tag)) readShapeRecords(state, tag);
    const bool corrupt = readCorrupt();
    const bool notVor = corrupt && readCorruptReason() == kNotVor && end == LoadEnd::Whole;
    releaseReadBuffer();
    const int32_t kept = arraySize(state->importedShapes);
    checkInImportedShapes(state);
    if (notVor) {
        tellHost(kNotVor);
        return 0;
    }
    if (end != LoadEnd::Whole) {
        tellHost("compressed data damaged", kept);
        return 0;
    }
    tellHostOfWalk();
    if (!corrupt) return 1;
    if (readOutOfMemory()) {
        tellHost("out of memory", kept);
        return 0;
    }
    char reason[256], where[320];
    faultReason(reason, sizeof reason);
    std::snprintf(where, sizeof where, "damaged at byte %zu: %s", corruptChunkOffset(), reason);
    tellHost(where, kept);
    return 0;
}

}  // namespace

int32_t importScene(FilterState *state, const char *path) {
    // The names the import makes unique are held for its length: the host
    // and other copies of the library change the registries only between
    // commands.
    rt_scene *library = filtershell::currentMaterialLibrary();
    rt_scene_hold_names(library);
    const int32_t result = importFile(state, path);
    rt_scene_release_names(library);
    return result;
}
