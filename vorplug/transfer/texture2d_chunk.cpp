// texture2d_chunk.cpp -- writing and reading the "TX2D" chunk.
#include "transfer/texture2d_chunk.h"

#include "filtershell/material_library.h"
#include "format/writer.h"
#include "host/rizodova.h"
#include "import/read_cursor.h"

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

void writeColourMapEntries(std::FILE *file, const rt_colormap *colormap)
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

// One call each for the mapping and the 2D texture.
rt_texture2d *buildTexture(rt_material *material, const StoredTexture2d &stored)
{
    rt_texture *texture = rt_material_add_texture(material, 1);
    rt_mapping *mapping = rt_texture_make_mapping(texture);
    rt_texture2d *texture2d = rt_mapping_make_texture2d(mapping);
    const MappingFrame &f = stored.frame;
    rt_mapping_interface(mapping, RT_MAPPING_PROJECTION, f.projection, RT_MAPPING_AXIS_U, f.axisU,
                         RT_MAPPING_AXIS_V, f.axisV, RT_MAPPING_AXIS_W, f.axisW,
                         RT_MAPPING_UV_SCALE, f.uvScale, RT_MAPPING_UV_ROTATION,
                         double(f.uvRotation), RT_END);
    const PatternValues &p = stored.pattern;
    rt_texture2d_interface(texture2d, RT_TEXTURE2D_PATTERN, p.pattern, RT_TEXTURE2D_PATTERN_SCALE,
                           double(p.scale) * kLibraryScale, RT_TEXTURE2D_TURBULENCE,
                           double(p.turbulence), RT_TEXTURE2D_DETAIL, double(p.detail),
                           RT_TEXTURE2D_BIAS, double(p.bias), RT_TEXTURE2D_GAIN, double(p.gain),
                           RT_END);
    return texture2d;
}

// Appends the stored entries to the map (null: read and dropped).  The
// count is held to what the data can still hold; false when the list is
// cut short (the entries before the end are kept).
[[nodiscard]] bool readColourMapEntries(rt_colormap *colormap, int32_t count)
{
    const uint64_t wanted = uint64_t(count);
    const uint64_t whole = bytesRemaining() / kEntryBytes;
    const uint64_t readable = wanted < whole ? wanted : whole;
    for (uint64_t i = 0; i < readable; ++i) {
        float stored[5]; // red, green, blue, position, alpha
        int32_t interpolation = 0;
        if (!readFloat32Array(stored, 5) || !readInt32(&interpolation))
            return false;
        const float entry[5] = {stored[3], stored[0], stored[1], stored[2], stored[4]};
        if (colormap)
            rt_colormap_append(colormap, entry, interpolation);
    }
    if (readable < wanted)
        return markCorrupt("TX2D: entry list cut short");
    return true;
}

} // namespace

void writeTexture2dChunk(std::FILE *file, const MappingFrame &frame, rt_texture2d *texture)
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
    if (stored.entryCount < 0)
        return markCorrupt("TX2D: negative entry count");
    rt_scene *scene = filtershell::currentMaterialLibrary();
    if (!scene) // no library to build in: the body is passed over
        return readColourMapEntries(nullptr, stored.entryCount) ? 1 : 0;
    rt_material *material = rt_material_add(scene, shape->shapeName);
    char name[RT_NAME_SIZE] = {};
    rt_material_interface(material, RT_GET | RT_MATERIAL_NAME, name, RT_END);
    rt_texture2d *texture2d = buildTexture(material, stored);
    const bool whole = readColourMapEntries(rt_texture2d_colormap(texture2d), stored.entryCount);
    _TRUN_AttacheMatiereRecurs(shape, name);
    return whole ? 1 : 0;
}
