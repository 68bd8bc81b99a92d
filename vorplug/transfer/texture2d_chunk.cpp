// texture2d_chunk.cpp -- writing and reading the "TX2D" chunk.
#include "transfer/texture2d_chunk.h"

#include <cstring>

#include "filtershell/material_library.h"
#include "format/writer.h"
#include "host/rizodova.h"
#include "import/read_cursor.h"
#include "transfer/shape_material.h"

namespace {

constexpr double kStoredScale = 10.0;
constexpr double kLibraryScale = 0.1;
constexpr uint64_t kFixedBodyBytes = 80; // everything up to and including N
constexpr uint64_t kEntryBytes = 24;

struct PatternValues {
    int32_t pattern = 0;
    float scale = 0.0f; // as the library holds it
    float turbulence = 0.0f;
    float detail = 0.0f;
    float bias = 0.0f;
    float gain = 0.0f;
};

void writeColourMapEntries(OutputStream *file, const rt_colormap *colormap)
{
    const int32_t count = colormap ? rt_colormap_count(colormap) : 0;
    writeInt32(file, count);
    for (int32_t i = 0; i < count; ++i) {
        float entry[5] = {}; // position, red, green, blue, alpha
        int interpolation = 0;
        rt_colormap_get_entry(colormap, i, entry, &interpolation);
        const float stored[5] = {entry[1], entry[2], entry[3], entry[0], entry[4]};
        writeSwapped(file, stored, 5, 4);
        writeInt32(file, interpolation);
    }
}

// The fixed part of a body as stored.
struct StoredTexture2d {
    MappingFrame frame;
    PatternValues pattern; // scale as stored
    int32_t entryCount = 0;
};

[[nodiscard]] bool readFixedPart(StoredTexture2d &stored)
{
    if (!need(kFixedBodyBytes))
        return false;
    MappingFrame &f = stored.frame;
    PatternValues &p = stored.pattern;
    float values[5];
    const bool ok = readInt32(&f.projection) && readFloat32Array(f.axisU, 3) &&
                    readFloat32Array(f.axisV, 3) && readFloat32Array(f.axisW, 3) &&
                    readInt32(&p.pattern) && readFloat32Array(values, 5) &&
                    readFloat32Array(f.uvScale, 2) && readFloat32(&f.uvRotation) &&
                    readInt32(&stored.entryCount);
    p.scale = values[0];
    p.turbulence = values[1];
    p.detail = values[2];
    p.bias = values[3];
    p.gain = values[4];
    return ok;
}

// The material's mapped texture with its 2D texture holding the stored
// pattern values (one call); null when the library cannot make it.
rt_texture2d *buildTexture(rt_material *material, const StoredTexture2d &stored)
{
    rt_mapping *mapping = addMappedTexture(material, stored.frame);
    rt_texture2d *texture2d = mapping ? rt_mapping_make_texture2d(mapping) : nullptr;
    if (!texture2d || !rt_texture2d_colormap(texture2d))
        return nullptr;
    const PatternValues &p = stored.pattern;
    rt_texture2d_interface(texture2d, RT_TEXTURE2D_PATTERN, p.pattern, RT_TEXTURE2D_PATTERN_SCALE,
                           double(p.scale) * kLibraryScale, RT_TEXTURE2D_TURBULENCE,
                           double(p.turbulence), RT_TEXTURE2D_DETAIL, double(p.detail),
                           RT_TEXTURE2D_BIAS, double(p.bias), RT_TEXTURE2D_GAIN, double(p.gain),
                           RT_END);
    return texture2d;
}

// Whether the map holds an entry identical to this one in every field (bit
// for bit, so a NaN entry matches itself).
bool colourMapHolds(const rt_colormap *colormap, const float entry[5], int32_t interpolation)
{
    for (int i = 0; i < rt_colormap_count(colormap); ++i) {
        float held[5];
        int heldInterpolation = 0;
        rt_colormap_get_entry(colormap, i, held, &heldInterpolation);
        if (heldInterpolation == interpolation && std::memcmp(held, entry, sizeof held) == 0)
            return true;
    }
    return false;
}

enum class EntriesRead { Whole, CutShort, OutOfMemory };

// Adds the stored entries to the map (null: read and dropped); an entry
// the map already holds, identical in every field, is not added again, so
// a map exported and imported again keeps its entries.  A negative count
// holds no entries.  The count is held to what the data can still hold;
// CutShort when the list ends early (the entries before the end are
// kept); OutOfMemory when the map cannot grow for an entry it has room
// for.  A map already holding its most entries takes no more.
[[nodiscard]] EntriesRead readColourMapEntries(rt_colormap *colormap, int32_t count)
{
    const uint64_t wanted = count > 0 ? uint64_t(count) : 0;
    const uint64_t whole = bytesRemaining() / kEntryBytes;
    const uint64_t readable = wanted < whole ? wanted : whole;
    for (uint64_t i = 0; i < readable; ++i) {
        float stored[5]; // red, green, blue, position, alpha
        int32_t interpolation = 0;
        if (!readFloat32Array(stored, 5) || !readInt32(&interpolation))
            return EntriesRead::CutShort;
        const float entry[5] = {stored[3], stored[0], stored[1], stored[2], stored[4]};
        if (!colormap || rt_colormap_count(colormap) >= RT_COLORMAP_MAX_ENTRIES ||
            colourMapHolds(colormap, entry, interpolation))
            continue;
        if (rt_colormap_append(colormap, entry, interpolation) != 0)
            return EntriesRead::OutOfMemory;
    }
    if (readable < wanted) {
        markCorrupt("TX2D: entry list cut short");
        return EntriesRead::CutShort;
    }
    return EntriesRead::Whole;
}

} // namespace

void writeTexture2dChunk(OutputStream *file, const MappingFrame &frame, rt_texture2d *texture)
{
    PatternValues p;
    rt_texture2d_interface(texture, RT_GET | RT_TEXTURE2D_PATTERN, &p.pattern,
                           RT_GET | RT_TEXTURE2D_PATTERN_SCALE, &p.scale,
                           RT_GET | RT_TEXTURE2D_TURBULENCE, &p.turbulence,
                           RT_GET | RT_TEXTURE2D_DETAIL, &p.detail, RT_GET | RT_TEXTURE2D_BIAS,
                           &p.bias, RT_GET | RT_TEXTURE2D_GAIN, &p.gain, RT_END);
    writeTag(file, "TX2D");
    writeFrameAxes(file, frame);
    writeInt32(file, p.pattern);
    writeFloat32(file, float(double(p.scale) * kStoredScale));
    const float parameters[4] = {p.turbulence, p.detail, p.bias, p.gain};
    writeSwapped(file, parameters, 4, 4);
    writeFrameUv(file, frame);
    writeColourMapEntries(file, rt_texture2d_colormap(texture));
}

int readTexture2dChunk(HostShape *shape)
{
    StoredTexture2d stored;
    if (!readFixedPart(stored))
        return 0;
    rt_scene *scene = filtershell::currentMaterialLibrary();
    if (!scene) // no library to build in: the body is passed over
        return readColourMapEntries(nullptr, stored.entryCount) == EntriesRead::Whole ? 1 : 0;
    rt_material *material = rt_material_add(scene, shape->shapeName);
    rt_texture2d *texture2d = material ? buildTexture(material, stored) : nullptr;
    const EntriesRead entries = texture2d
        ? readColourMapEntries(rt_texture2d_colormap(texture2d), stored.entryCount)
        : EntriesRead::OutOfMemory;
    if (entries == EntriesRead::OutOfMemory) {
        // Not attached half-made, and not left in the library either.
        rt_material_remove(scene, &material);
        return markOutOfMemory("TX2D: the material cannot be made");
    }
    attachShapeMaterial(shape, material);
    return entries == EntriesRead::Whole ? 1 : 0;
}
