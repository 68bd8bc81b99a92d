/*
 * Mappings: place an image or an owned procedural 2D texture on a surface
 * through a frame, a projection and a UV transform.
 */
#include "rt_internal.h"

rt_mapping *rt_mapping_new(rt_scene *scene) {
    rt_mapping *mapping = static_cast<rt_mapping *>(rt_allocate(1, sizeof *mapping));
    if (!mapping) return NULL;
    mapping->scene = scene;
    rt_set_field_defaults(&rt_mapping_tokens, mapping);
    return mapping;
}

rt_texture2d *rt_mapping_make_texture2d(rt_mapping *mapping) {
    if (!mapping) return NULL;
    rt_texture2d *texture = rt_texture2d_new(mapping->scene);
    if (!texture) return NULL;
    rt_texture2d_free(&mapping->texture2d);
    mapping->texture2d = texture;
    return texture;
}

rt_texture2d *rt_mapping_texture2d(const rt_mapping *mapping) {
    return mapping ? mapping->texture2d : NULL;
}

void rt_mapping_free(rt_mapping **mapping_ref) {
    if (!mapping_ref || !*mapping_ref) return;
    rt_texture2d_free(&(*mapping_ref)->texture2d);
    rt_release(*mapping_ref);
    *mapping_ref = NULL;
}

/* The UV transform (repeat counts, scale, offset, rotation) keeps its
 * defaults in the copy. */
rt_mapping *rt_mapping_duplicate(const rt_mapping *mapping) {
    if (!mapping) return NULL;
    rt_mapping *copy = rt_mapping_new(mapping->scene);
    if (!copy) return NULL;
    rt_copy_duplicated_fields(&rt_mapping_tokens, copy, mapping);
    copy->texture2d = rt_texture2d_duplicate(mapping->texture2d);
    return copy;
}

/* ---- token interface ------------------------------------------------- */

/* image_name: besides its own bit, the presence bit when the name goes from
 * empty to non-empty or back. */
static void set_image_name(void *record, const char *name) {
    rt_mapping *m = static_cast<rt_mapping *>(record);
    int was_empty = m->image_name[0] == '\0';
    rt_copy_string(m->image_name, sizeof m->image_name, name);
    int is_empty = m->image_name[0] == '\0';
    if (was_empty != is_empty) m->modified |= RT_MAPPING_IMAGE_PRESENCE_BIT;
}

#define FIELD(TOKEN, form_, member) \
    .token = RT_MAPPING_##TOKEN, .form = form_, .offset = offsetof(rt_mapping, member)

static const rt_field k_fields[] = {
    {FIELD(IMAGE_NAME, RT_FORM_TEXT, image_name), .count = RT_NAME_SIZE,
     .bit = RT_MAPPING_IMAGE_NAME_BIT, .flags = RT_FIELD_DUPLICATED, .set_text = set_image_name},
    {FIELD(PROJECTION, RT_FORM_INT32, projection), .bit = RT_MAPPING_PROJECTION_BIT,
     .flags = RT_FIELD_DUPLICATED, .defaults = {1}},
    {FIELD(ORIGIN, RT_FORM_FLOATS, origin), .count = 3, .bit = RT_MAPPING_ORIGIN_BIT,
     .flags = RT_FIELD_DUPLICATED},
    {FIELD(AXIS_U, RT_FORM_FLOATS, axis_u), .count = 3, .bit = RT_MAPPING_AXIS_U_BIT,
     .flags = RT_FIELD_DUPLICATED, .defaults = {1.0f, 0.0f, 0.0f}},
    {FIELD(AXIS_V, RT_FORM_FLOATS, axis_v), .count = 3, .bit = RT_MAPPING_AXIS_V_BIT,
     .flags = RT_FIELD_DUPLICATED, .defaults = {0.0f, 1.0f, 0.0f}},
    {FIELD(AXIS_W, RT_FORM_FLOATS, axis_w), .count = 3, .bit = RT_MAPPING_AXIS_W_BIT,
     .flags = RT_FIELD_DUPLICATED, .defaults = {0.0f, 0.0f, 1.0f}},
    {FIELD(SAMPLE_FLAGS, RT_FORM_INT32, sample_flags), .bit = RT_MAPPING_SAMPLE_FLAGS_BIT,
     .flags = RT_FIELD_DUPLICATED, .defaults = {64}},
    /* The UV transform keeps its defaults in a duplicate. */
    {FIELD(UV_SCALE, RT_FORM_FLOATS, uv_scale), .count = 2, .bit = RT_MAPPING_UV_SCALE_BIT,
     .defaults = {1.0f, 1.0f}},
    {FIELD(UV_OFFSET, RT_FORM_FLOATS, uv_offset), .count = 2, .bit = RT_MAPPING_UV_OFFSET_BIT},
    {FIELD(UV_ROTATION, RT_FORM_FLOAT, uv_rotation), .bit = RT_MAPPING_UV_ROTATION_BIT},
    {FIELD(REPEAT_U, RT_FORM_FLOAT, repeat_u), .bit = RT_MAPPING_REPEAT_U_BIT, .defaults = {1.0f}},
    {FIELD(REPEAT_V, RT_FORM_FLOAT, repeat_v), .bit = RT_MAPPING_REPEAT_V_BIT, .defaults = {1.0f}},
};

#undef FIELD

const rt_token_table rt_mapping_tokens = {
    .interface_name = "rt_mapping_interface",
    .fields = k_fields,
    .count = (int)(sizeof k_fields / sizeof k_fields[0]),
    .scene_offset = offsetof(rt_mapping, scene),
    .modified_offset = offsetof(rt_mapping, modified),
};

int rt_mapping_interface(rt_mapping *mapping, int token, ...) {
    if (!mapping) return 0;
    va_list args;
    va_start(args, token);
    int unknown = rt_apply_tokens(&rt_mapping_tokens, mapping, token, &args);
    va_end(args);
    return unknown;
}
