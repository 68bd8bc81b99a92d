// Texture, texture2d and texture3d records. A texture record carries the
// record of its source inline: a texture3d for kind 1, a mapping for kind 2,
// nothing otherwise. Texture2d and texture3d records always carry one colour
// map record.
#include "records_internal.h"

#include "rtlib/procedural.h"

using namespace rtlib;

namespace {

constexpr uint32_t kTextureReserve = 26;
// kind, operation, target, amount, enabled
constexpr uint32_t kTextureFields = 20;
constexpr uint32_t kProceduralReserve = 66;
// pattern .. gain, then 36 bytes (reserved, or the three solid vectors)
constexpr uint32_t kProceduralFields = 24 + 36;
constexpr uint32_t kReservedBytes = 36;

constexpr int32_t kKindTexture3d = 1;
constexpr int32_t kKindMapping = 2;

// The texture's fields after its kind.
const FieldList kTextureAttributes(kTextureTokens, {RT_TEXTURE_OPERATION, RT_TEXTURE_TARGET,
                                                    RT_TEXTURE_AMOUNT, RT_TEXTURE_ENABLED});
// The six attributes shared by 2D and 3D textures.
const FieldList kTexture2dAttributes(kTexture2dTokens,
                                     {RT_TEXTURE2D_PATTERN, RT_TEXTURE2D_PATTERN_SCALE,
                                      RT_TEXTURE2D_TURBULENCE, RT_TEXTURE2D_DETAIL,
                                      RT_TEXTURE2D_BIAS, RT_TEXTURE2D_GAIN});
// Then the solid frame of a 3D texture.
const FieldList kTexture3dAttributes(kTexture3dTokens,
                                     {RT_TEXTURE3D_PATTERN, RT_TEXTURE3D_PATTERN_SCALE,
                                      RT_TEXTURE3D_TURBULENCE, RT_TEXTURE3D_DETAIL,
                                      RT_TEXTURE3D_BIAS, RT_TEXTURE3D_GAIN,
                                      RT_TEXTURE3D_SOLID_SCALE, RT_TEXTURE3D_SOLID_OFFSET,
                                      RT_TEXTURE3D_SOLID_ROTATION});

// The colour map record and the closing end word of a 2D or 3D texture.
// Stops after a failed colour map: the end word can no longer be located.
int readColormapAndEnd(rt_stream *s, rt_colormap *colormap, rt_scene *scene, const char *record) {
    if (!colormap) return fail(scene, "no colormap to read into in %s record\n", record);
    const int result = rt_read_colormap(s, colormap);
    if (result < 0) return result;
    if (rt_stream_skip(s, 4)) return truncatedFailure(scene, record);
    return result;
}

// The source to write for a texture: its kind only when the source is there.
int32_t writtenKind(const rt_texture *t) {
    if ((t->kind == kKindTexture3d || t->kind == kKindMapping) && !t->source) return 0;
    return t->kind;
}

// Frees whatever source a texture holds, by the kind it holds it as.
void dropSource(rt_texture *t) {
    if (rt_mapping *mapping = rt_texture_mapping(t)) {
        rt_mapping_free(&mapping);
    } else if (rt_texture3d *solid = rt_texture_texture3d(t)) {
        rt_texture3d_free(&solid);
    }
    t->source = nullptr;
}

}  // namespace

int rt_write_texture(rt_stream *stream, rt_texture *texture) {
    if (rt_stream_reserve(stream, kTextureReserve)) return 1;
    const int32_t kind = writtenKind(texture);
    rt_stream_put_version(stream, kVersion);
    rt_stream_put_int(stream, kind);
    writeFields(stream, kTextureAttributes, texture);
    int result = 0;
    if (kind == kKindTexture3d)
        result = rt_write_texture3d(stream, static_cast<rt_texture3d *>(texture->source));
    else if (kind == kKindMapping)
        result = rt_write_mapping(stream, static_cast<rt_mapping *>(texture->source));
    rt_stream_put_end(stream);
    return result;
}

int rt_read_texture(rt_stream *stream, rt_texture *texture) {
    static const char *const record = "texture";
    rt_scene *scene = texture->scene;
    if (int r = readVersion(stream, scene, record)) return r;
    if (rt_stream_remaining(stream) < kTextureFields) return truncatedFailure(scene, record);
    int32_t kind = 0;
    rt_stream_get_int(stream, &kind);
    readFields(stream, kTextureAttributes, texture);

    // The kind is stored by attaching the new source, which frees the old
    // one by the kind it had.
    int result = 0;
    if (kind != kKindTexture3d && kind != kKindMapping) {
        dropSource(texture);
        texture->kind = kind;
    } else if (kind == kKindTexture3d) {
        rt_texture3d *solid = rt_texture_make_texture3d(texture);
        result = solid ? rt_read_texture3d(stream, solid)
                       : fail(scene, "out of memory in %s record\n", record);
    } else if (kind == kKindMapping) {
        rt_mapping *mapping = rt_texture_make_mapping(texture);
        result = mapping ? rt_read_mapping(stream, mapping)
                         : fail(scene, "out of memory in %s record\n", record);
    }
    if (result < 0) return result;
    if (rt_stream_skip(stream, 4)) return truncatedFailure(scene, record);
    return result;
}

int rt_write_texture2d(rt_stream *stream, rt_texture2d *texture2d) {
    if (rt_stream_reserve(stream, kProceduralReserve)) return 1;
    rt_stream_put_version(stream, kVersion);
    writeFields(stream, kTexture2dAttributes, texture2d);
    rt_stream_put_reserved(stream, kReservedBytes);
    const int result = rt_write_colormap(stream, texture2d->colormap);
    rt_stream_put_end(stream);
    return result;
}

int rt_read_texture2d(rt_stream *stream, rt_texture2d *texture2d) {
    static const char *const record = "texture2d";
    rt_scene *scene = texture2d->scene;
    if (int r = readVersion(stream, scene, record)) return r;
    if (rt_stream_remaining(stream) < kProceduralFields) return truncatedFailure(scene, record);
    readFields(stream, kTexture2dAttributes, texture2d);
    rt_stream_skip(stream, kReservedBytes);
    rt_texture2d_derive(texture2d);
    return readColormapAndEnd(stream, texture2d->colormap, scene, record);
}

int rt_write_texture3d(rt_stream *stream, rt_texture3d *texture3d) {
    if (rt_stream_reserve(stream, kProceduralReserve)) return 1;
    rt_stream_put_version(stream, kVersion);
    writeFields(stream, kTexture3dAttributes, texture3d);
    const int result = rt_write_colormap(stream, texture3d->colormap);
    rt_stream_put_end(stream);
    return result;
}

int rt_read_texture3d(rt_stream *stream, rt_texture3d *texture3d) {
    static const char *const record = "texture3d";
    rt_scene *scene = texture3d->scene;
    if (int r = readVersion(stream, scene, record)) return r;
    if (rt_stream_remaining(stream) < kProceduralFields) return truncatedFailure(scene, record);
    readFields(stream, kTexture3dAttributes, texture3d);
    return readColormapAndEnd(stream, texture3d->colormap, scene, record);
}
