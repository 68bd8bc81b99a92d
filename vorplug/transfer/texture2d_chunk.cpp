// texture2d_chunk.cpp -- writing and reading the "TX2D" chunk.
#include "transfer/texture2d_chunk.h"

#include <cstring>

#include "filtershell/material_library.h"
#include "format/writer.h"
#include "format/read_cursor.h"
#include "transfer/shape_material.h"

using namespace vorplug;  // the read cursor

namespace {

constexpr double kStoredScale = 10.0;
constexpr double kLibraryScale = 0.1;
constexpr uint64_t kFixedBodyBytes = 80;  // everything up to and including N
constexpr uint64_t kEntryBytes = 24;

struct PatternValues {
    int32_t pattern = 0;
    float scale = 0.0f;  // as the library holds it
    float turbulence = 0.0f;
    float detail = 0.0f;
    float bias = 0.0f;
    float gain = 0.0f;
};

void writeColourMapEntries(OutputStream *file, const rt_colormap *colormap) {
    const int32_t count = colormap ? rt_colormap_count(colormap) : 0;
    writeInt32(file, count);
    for (int32_t i = 0; i < count; ++i) {
        float entry[5] = {};  // position, red, green, blue, alpha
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
    PatternValues pattern;  // scale as stored
    int32_t entryCount = 0;
};

[[nodiscard]] bool readFixedPart(StoredTexture2d &stored) {
    if (!need(kFixedBodyBytes)) return false;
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

// The mapping's 2D texture holding the stored pattern values (one call);
// null when the library cannot make it.
rt_texture2d *buildTexture(rt_mapping *mapping, const StoredTexture2d &stored) {
    rt_texture2d *texture2d = rt_mapping_make_texture2d(mapping);
    if (!texture2d || !rt_texture2d_colormap(texture2d)) return nullptr;
    const PatternValues &p = stored.pattern;
    rt_texture2d_interface(texture2d, RT_TEXTURE2D_PATTERN, p.pattern, RT_TEXTURE2D_PATTERN_SCALE,
                           double(p.scale) * kLibraryScale, RT_TEXTURE2D_TURBULENCE,
                           double(p.turbulence), RT_TEXTURE2D_DETAIL, double(p.detail),
                           RT_TEXTURE2D_BIAS, double(p.bias), RT_TEXTURE2D_GAIN, double(p.gain),
                           RT_END);
    return texture2d;
}

// The entries the map was given from the scene's default colour map, each
// able to absorb one stored twin: an exported map holds them, so the twin
// that comes back takes the copied entry's place rather than doubling it.
struct DefaultEntries {
    int count = 0;
    float entry[RT_COLORMAP_MAX_ENTRIES][5];
    int32_t interpolation[RT_COLORMAP_MAX_ENTRIES];
    bool absorbed[RT_COLORMAP_MAX_ENTRIES];

    explicit DefaultEntries(const rt_colormap *colormap) {
        const int held = colormap ? rt_colormap_count(colormap) : 0;
        for (; count < held && count < RT_COLORMAP_MAX_ENTRIES; ++count) {
            int heldInterpolation = 0;
            rt_colormap_get_entry(colormap, count, entry[count], &heldInterpolation);
            interpolation[count] = heldInterpolation;
            absorbed[count] = false;
        }
    }

    // Whether a copied entry identical bit for bit to this one (so a NaN
    // entry matches itself) has not absorbed a twin yet; it now has.
    bool absorb(const float stored[5], int32_t storedInterpolation) {
        for (int i = 0; i < count; ++i) {
            if (absorbed[i] || interpolation[i] != storedInterpolation ||
                std::memcmp(entry[i], stored, sizeof entry[i]) != 0)
                continue;
            absorbed[i] = true;
            return true;
        }
        return false;
    }
};

enum class EntriesRead { Whole, CutShort, OutOfMemory };

// Adds the stored entries to the map (null: read and dropped).  A stored
// entry identical to one the map was given from the default colour map
// takes that entry's place (each copied entry absorbs at most one twin), so
// a map exported and imported again keeps its entries and their count; the
// file's own duplicates stay.  A negative count holds no entries.  The
// count is held to what the data can still hold; CutShort when the list
// ends early (the entries before the end are kept); OutOfMemory when the
// map cannot grow for an entry it has room for.  A map already holding its
// most entries takes no more.
[[nodiscard]] EntriesRead readColourMapEntries(rt_colormap *colormap, int32_t count) {
    DefaultEntries defaults(colormap);
    const uint64_t wanted = count > 0 ? uint64_t(count) : 0;
    const uint64_t whole = bytesRemaining() / kEntryBytes;
    const uint64_t readable = wanted < whole ? wanted : whole;
    for (uint64_t i = 0; i < readable; ++i) {
        float stored[5];  // red, green, blue, position, alpha
        int32_t interpolation = 0;
        if (!readFloat32Array(stored, 5) || !readInt32(&interpolation))
            return EntriesRead::CutShort;
        const float entry[5] = {stored[3], stored[0], stored[1], stored[2], stored[4]};
        if (!colormap || defaults.absorb(entry, interpolation) ||
            rt_colormap_count(colormap) >= RT_COLORMAP_MAX_ENTRIES)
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

}  // namespace

void writeTexture2dChunk(OutputStream *file, const MappingFrame &frame, rt_texture2d *texture) {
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

int readTexture2dChunk(HostShape *shape) {
    StoredTexture2d stored;
    if (!readFixedPart(stored)) return 0;
    rt_scene *scene = filtershell::currentMaterialLibrary();
    // No library to build in, or a material full: the body is passed over.
    if (!scene || recordMaterialFull())
        return readColourMapEntries(nullptr, stored.entryCount) == EntriesRead::Whole ? 1 : 0;
    rt_material *material = shapeRecordMaterial(scene, shape);
    rt_mapping *mapping = material ? addMappedTexture(material, stored.frame) : nullptr;
    rt_texture2d *texture2d = mapping ? buildTexture(mapping, stored) : nullptr;
    const EntriesRead entries =
        texture2d ? readColourMapEntries(rt_texture2d_colormap(texture2d), stored.entryCount)
                  : EntriesRead::OutOfMemory;
    if (entries == EntriesRead::OutOfMemory) {
        dropRecordTexture(scene, material, mapping);
        return markOutOfMemory("TX2D: the material cannot be made");
    }
    endShapeRecordMaterial();  // the procedural texture ends the list, as written
    attachShapeMaterial(shape, material);
    return entries == EntriesRead::Whole ? 1 : 0;
}
