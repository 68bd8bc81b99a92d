// Mappings: place an image or an owned procedural 2D texture on a surface
// through a frame, a projection and a UV transform.
#include "rt_internal.h"

using namespace rtlib;

// Creates, copies and frees mappings, each owning at most one procedural 2D texture and referring
// to its image by name. The field table at the end drives most of it: new mappings take their
// defaults from it, and duplicates carry over the fields it flags kDuplicated. The texture lies
// outside the table, so duplicate and free handle it separately.
rt_mapping *rt_mapping_new(rt_scene *scene) {
    rt_mapping *mapping = static_cast<rt_mapping *>(rt_allocate(1, sizeof *mapping));
    if (!mapping) return nullptr;
    mapping->scene = scene;
    setFieldDefaults(&kMappingTokens, mapping);
    return mapping;
}

rt_texture2d *rt_mapping_make_texture2d(rt_mapping *mapping) {
    if (!mapping) return nullptr;
    rt_texture2d *texture = rt_texture2d_new(mapping->scene);
    if (!texture) return nullptr;
    // The old texture is freed only once the new one exists, so a failed allocation leaves the
    // mapping as it was. Pointers to the old texture are dangling from here on.
    rt_texture2d_free(&mapping->texture2d);
    mapping->texture2d = texture;
    return texture;
}

// The mapping keeps ownership; the pointer lasts until the texture is replaced or the mapping is
// freed.
rt_texture2d *rt_mapping_texture2d(const rt_mapping *mapping) {
    return mapping ? mapping->texture2d : nullptr;
}

void rt_mapping_free(rt_mapping **mappingRef) {
    if (!mappingRef || !*mappingRef) return;
    // The owned texture must go first, while the record that points to it is still readable.
    rt_texture2d_free(&(*mappingRef)->texture2d);
    rt_release(*mappingRef);
    *mappingRef = nullptr;
}

// The UV transform (repeat counts, scale, offset, rotation) keeps its
// defaults in the copy.
rt_mapping *rt_mapping_duplicate(const rt_mapping *mapping) {
    if (!mapping) return nullptr;
    rt_mapping *copy = rt_mapping_new(mapping->scene);
    if (!copy) return nullptr;
    copyDuplicatedFields(&kMappingTokens, copy, mapping);
    // The copy gets a texture of its own, since each mapping frees the one it holds.
    copy->texture2d = rt_texture2d_duplicate(mapping->texture2d);
    return copy;
}

// ---- token interface -------------------------------------------------

namespace {

// image_name: besides its own bit, the presence bit when the name goes from
// empty to non-empty or back.
void setImageName(void *record, const char *name) {
    rt_mapping *m = static_cast<rt_mapping *>(record);
    // Must be read before the copy overwrites the name. Going from "" to "wood" sets the presence
    // bit, "wood" to "oak" does not, and a null name counts as empty.
    int wasEmpty = m->image_name[0] == '\0';
    copyString(m->image_name, sizeof m->image_name, name);
    int isEmpty = m->image_name[0] == '\0';
    if (wasEmpty != isEmpty) m->modified |= RT_MAPPING_IMAGE_PRESENCE_BIT;
}

}  // namespace

#define FIELD(TOKEN, form_, member) \
    .token = RT_MAPPING_##TOKEN, .form = form_, .offset = offsetof(rt_mapping, member)

namespace {

// An entry without kDuplicated is left at its default in a copy, so a new field needs the flag to
// be carried over. Entries without .defaults have zeros there, which puts the origin at 0, 0, 0;
// the three axes default to the unit axes.
const Field kFields[] = {
    {.key = "image_name",
     FIELD(IMAGE_NAME, Form::Text, image_name),
     .count = RT_NAME_SIZE,
     .bit = RT_MAPPING_IMAGE_NAME_BIT,
     .flags = kDuplicated,
     .setText = setImageName},
    {.key = "projection",
     FIELD(PROJECTION, Form::Int32, projection),
     .bit = RT_MAPPING_PROJECTION_BIT,
     .flags = kDuplicated,
     .defaults = {1}},
    {.key = "origin",
     FIELD(ORIGIN, Form::Floats, origin),
     .count = 3,
     .bit = RT_MAPPING_ORIGIN_BIT,
     .flags = kDuplicated},
    {.key = "axis_u",
     FIELD(AXIS_U, Form::Floats, axis_u),
     .count = 3,
     .bit = RT_MAPPING_AXIS_U_BIT,
     .flags = kDuplicated,
     .defaults = {1.0f, 0.0f, 0.0f}},
    {.key = "axis_v",
     FIELD(AXIS_V, Form::Floats, axis_v),
     .count = 3,
     .bit = RT_MAPPING_AXIS_V_BIT,
     .flags = kDuplicated,
     .defaults = {0.0f, 1.0f, 0.0f}},
    {.key = "axis_w",
     FIELD(AXIS_W, Form::Floats, axis_w),
     .count = 3,
     .bit = RT_MAPPING_AXIS_W_BIT,
     .flags = kDuplicated,
     .defaults = {0.0f, 0.0f, 1.0f}},
    {.key = "sample_flags",
     FIELD(SAMPLE_FLAGS, Form::Int32, sample_flags),
     .bit = RT_MAPPING_SAMPLE_FLAGS_BIT,
     .flags = kDuplicated,
     .defaults = {64}},
    // The UV transform keeps its defaults in a duplicate.
    {.key = "uv_scale",
     FIELD(UV_SCALE, Form::Floats, uv_scale),
     .count = 2,
     .bit = RT_MAPPING_UV_SCALE_BIT,
     .defaults = {1.0f, 1.0f}},
    {.key = "uv_offset",
     FIELD(UV_OFFSET, Form::Floats, uv_offset),
     .count = 2,
     .bit = RT_MAPPING_UV_OFFSET_BIT},
    {.key = "uv_rotation",
     FIELD(UV_ROTATION, Form::Float, uv_rotation),
     .bit = RT_MAPPING_UV_ROTATION_BIT},
    {.key = "repeat_u",
     FIELD(REPEAT_U, Form::Float, repeat_u),
     .bit = RT_MAPPING_REPEAT_U_BIT,
     .defaults = {1.0f}},
    {.key = "repeat_v",
     FIELD(REPEAT_V, Form::Float, repeat_v),
     .bit = RT_MAPPING_REPEAT_V_BIT,
     .defaults = {1.0f}},
};

}  // namespace

#undef FIELD

const TokenTable rtlib::kMappingTokens =
    makeTokenTable<rt_mapping>("rt_mapping_interface", kFields);

RTLIB_TOKEN_INTERFACE(rt_mapping_interface, rt_mapping, kMappingTokens)
