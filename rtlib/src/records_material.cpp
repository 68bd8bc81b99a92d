// Material record: the shading attributes of a material followed by its
// texture list, each texture announced by a flag word 1, the list closed by
// a flag word 0.
#include "records_internal.h"

#include <climits>

using namespace rtlib;

namespace {

constexpr const char *kRecord = "mtl";
// Version word and the seventeen attributes.
constexpr uint32_t kFixedBytes = 118;
// Bytes of the attributes after the version word.
constexpr uint32_t kAttributeBytes = kFixedBytes - 2;
// Fixed part plus the closing flag word.
constexpr uint32_t kEmptyRecordBytes = kFixedBytes + 4;

// The wire order is not the order of the record's fields: reflection and
// refraction come before the shadow weights.
const FieldList kAttributes(kMaterialTokens, {
                                                 RT_MATERIAL_DIFFUSE_COLOUR,
                                                 RT_MATERIAL_AUX_COLOUR,
                                                 RT_MATERIAL_AMBIENT_COLOUR,
                                                 RT_MATERIAL_AMBIENT,
                                                 RT_MATERIAL_DIFFUSE,
                                                 RT_MATERIAL_SPECULAR,
                                                 RT_MATERIAL_SPECULAR_EXPONENT,
                                                 RT_MATERIAL_SPECULAR_COLOUR,
                                                 RT_MATERIAL_SPECULAR_MIX,
                                                 RT_MATERIAL_SPECULAR_THRESHOLD,
                                                 RT_MATERIAL_SHADING_FLAGS,
                                                 RT_MATERIAL_TRANSMISSION_COLOUR,
                                                 RT_MATERIAL_SHADING_MODEL,
                                                 RT_MATERIAL_REFLECTION_COLOUR,
                                                 RT_MATERIAL_REFRACTION_INDEX,
                                                 RT_MATERIAL_SHADOW_CAST,
                                                 RT_MATERIAL_SHADOW_RECEIVE,
                                             });

void removeAllTextures(rt_material *m) {
    while (m->textures) {
        rt_texture *texture = m->textures;
        rt_material_remove_texture(m, &texture);
    }
}

// Reads the flag-word list of texture records, appending each texture at
// the end. Stops at the closing flag word, or after the first texture that
// fails: what follows it can no longer be located.
int readTextureList(rt_stream *s, rt_material *m) {
    int result = 0;
    for (;;) {
        int present = 0;
        if (rt_stream_get_flag(s, &present)) return result + truncatedFailure(m->scene, kRecord);
        if (!present) return result;
        rt_texture *texture = rt_material_add_texture(m, INT_MAX);
        if (!texture) return result + fail(m->scene, "out of memory in %s record\n", kRecord);
        const int r = rt_read_texture(s, texture);
        result += r;
        if (r < 0) return result;
    }
}

}  // namespace

int rt_material_save(rt_material *material, void **block, uint32_t *size) {
    *block = nullptr;
    *size = 0;
    if (!material) return 1;
    const uint64_t textures = static_cast<uint64_t>(rt_material_texture_count(material));
    const uint64_t initial = kEmptyRecordBytes + 4 * textures;
    if (initial > UINT32_MAX) return 1;
    rt_stream *s = rt_stream_new(static_cast<uint32_t>(initial));
    if (!s) return 1;

    rt_stream_put_version(s, kVersion);
    writeFields(s, kAttributes, material);
    int result = 0;
    for (rt_texture *t = material->textures; t; t = t->next) {
        rt_stream_put_flag(s, 1);
        result += rt_write_texture(s, t);
    }
    rt_stream_put_flag(s, 0);
    return finishSave(&s, result, block, size);
}

int rt_material_load(rt_material *material, const void *block, uint32_t size) {
    if (!material) return -1;
    rt_stream *s = openReader(block, size);
    if (!s) return fail(material->scene, "out of memory in %s record\n", kRecord);

    removeAllTextures(material);
    int result = readVersion(s, material->scene, kRecord);
    if (result == 0 && rt_stream_remaining(s) < kAttributeBytes)
        result = truncatedFailure(material->scene, kRecord);
    if (result == 0) {
        // The whole run was checked above.
        readFields(s, kAttributes, material);
        result = readTextureList(s, material);
        material->modified = RT_MODIFIED_ALL;
    }
    closeReader(&s);
    return result;
}
