// Mapping record: the frame, UV transform and image name of a mapping, an
// optional texture2d record behind a flag word, and the repeat counts behind
// a second flag word.
#include "records_internal.h"

using namespace rtlib;

namespace {

constexpr const char *kRecord = "mapping";
// Everything but the image name's bytes and the optional texture2d.
constexpr uint32_t kFixedReserve = 102;
// projection .. uv_rotation
constexpr uint32_t kFrameBytes = 76;
constexpr uint32_t kNameField = sizeof(rt_mapping::image_name);

const FieldList kFrame(kMappingTokens,
                       {RT_MAPPING_PROJECTION, RT_MAPPING_ORIGIN, RT_MAPPING_AXIS_U,
                        RT_MAPPING_AXIS_V, RT_MAPPING_AXIS_W, RT_MAPPING_SAMPLE_FLAGS,
                        RT_MAPPING_UV_SCALE, RT_MAPPING_UV_OFFSET, RT_MAPPING_UV_ROTATION});
const FieldList kRepeats(kMappingTokens, {RT_MAPPING_REPEAT_U, RT_MAPPING_REPEAT_V});

// The optional repeat block; a flag word 0 ends the record without an end
// word, and the repeat counts keep their values.
int readRepeatBlock(rt_stream *s, rt_mapping *m) {
    int present = 0;
    if (rt_stream_get_flag(s, &present)) return truncatedFailure(m->scene, kRecord);
    if (!present) return 0;
    if (rt_stream_remaining(s) < 12) return truncatedFailure(m->scene, kRecord);
    readFields(s, kRepeats, m);
    rt_stream_skip(s, 4);
    return 0;
}

}  // namespace

int rt_write_mapping(rt_stream *stream, rt_mapping *mapping) {
    const uint32_t name = rt_stream_string_length(mapping->image_name, kNameField);
    if (rt_stream_reserve(stream, kFixedReserve + (name ? name : 4))) return 1;
    rt_stream_put_version(stream, kVersion);
    writeFields(stream, kFrame, mapping);
    rt_stream_put_string(stream, mapping->image_name, kNameField);
    int result = 0;
    rt_stream_put_flag(stream, mapping->texture2d != nullptr);
    if (mapping->texture2d) result = rt_write_texture2d(stream, mapping->texture2d);
    rt_stream_put_flag(stream, 1);
    writeFields(stream, kRepeats, mapping);
    rt_stream_put_end(stream);
    return result;
}

int rt_read_mapping(rt_stream *stream, rt_mapping *mapping) {
    rt_scene *scene = mapping->scene;
    if (int r = readVersion(stream, scene, kRecord)) return r;
    if (rt_stream_remaining(stream) < kFrameBytes) return truncatedFailure(scene, kRecord);
    readFields(stream, kFrame, mapping);
    if (int r = readString(stream, scene, kRecord, mapping->image_name, kNameField)) return r;

    int present = 0;
    if (rt_stream_get_flag(stream, &present)) return truncatedFailure(scene, kRecord);
    int result = 0;
    if (present) {
        rt_texture2d *texture2d = rt_mapping_make_texture2d(mapping);
        if (!texture2d) return fail(scene, "out of memory in %s record\n", kRecord);
        result = rt_read_texture2d(stream, texture2d);
        if (result < 0) return result;
    }
    if (int r = readRepeatBlock(stream, mapping)) return r;
    return result;
}
