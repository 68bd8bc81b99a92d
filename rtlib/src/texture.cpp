/*
 * Texture slots: which shading property a texture changes, how, and the
 * one source (mapping or 3D texture) it owns.
 */
#include "rt_internal.h"

rt_texture *rt_texture_new(rt_scene *scene) {
    rt_texture *texture = static_cast<rt_texture *>(rt_allocate(1, sizeof *texture));
    if (!texture) return NULL;
    texture->scene = scene;
    texture->kind = RT_TEXTURE_NO_SOURCE;
    rt_set_field_defaults(&rt_texture_tokens, texture);
    return texture;
}

/* Frees the texture's source of whichever kind and leaves it without one. */
static void free_source(rt_texture *texture) {
    if (texture->kind == RT_TEXTURE_SOURCE_MAPPING) {
        rt_mapping *mapping = static_cast<rt_mapping *>(texture->source);
        rt_mapping_free(&mapping);
    } else if (texture->kind == RT_TEXTURE_SOURCE_3D) {
        rt_texture3d *solid = static_cast<rt_texture3d *>(texture->source);
        rt_texture3d_free(&solid);
    }
    texture->source = NULL;
    texture->kind = RT_TEXTURE_NO_SOURCE;
}

rt_mapping *rt_texture_make_mapping(rt_texture *texture) {
    if (!texture) return NULL;
    rt_mapping *mapping = rt_mapping_new(texture->scene);
    if (!mapping) return NULL;
    free_source(texture);
    texture->source = mapping;
    texture->kind = RT_TEXTURE_SOURCE_MAPPING;
    return mapping;
}

rt_texture3d *rt_texture_make_texture3d(rt_texture *texture) {
    if (!texture) return NULL;
    rt_texture3d *solid = rt_texture3d_new(texture->scene);
    if (!solid) return NULL;
    free_source(texture);
    texture->source = solid;
    texture->kind = RT_TEXTURE_SOURCE_3D;
    return solid;
}

rt_mapping *rt_texture_mapping(const rt_texture *texture) {
    if (!texture || texture->kind != RT_TEXTURE_SOURCE_MAPPING) return NULL;
    return static_cast<rt_mapping *>(texture->source);
}

rt_texture3d *rt_texture_texture3d(const rt_texture *texture) {
    if (!texture || texture->kind != RT_TEXTURE_SOURCE_3D) return NULL;
    return static_cast<rt_texture3d *>(texture->source);
}

void rt_texture_free(rt_texture **texture_ref) {
    if (!texture_ref || !*texture_ref) return;
    free_source(*texture_ref);
    rt_release(*texture_ref);
    *texture_ref = NULL;
}

rt_texture *rt_texture_duplicate(const rt_texture *texture) {
    if (!texture) return NULL;
    rt_texture *copy = rt_texture_new(texture->scene);
    if (!copy) return NULL;
    rt_copy_duplicated_fields(&rt_texture_tokens, copy, texture);
    if (texture->kind == RT_TEXTURE_SOURCE_MAPPING)
        copy->source = rt_mapping_duplicate(static_cast<const rt_mapping *>(texture->source));
    else if (texture->kind == RT_TEXTURE_SOURCE_3D)
        copy->source = rt_texture3d_duplicate(static_cast<const rt_texture3d *>(texture->source));
    if (copy->source) copy->kind = texture->kind;
    return copy;
}

/* ---- token interface ------------------------------------------------- */

#define FIELD(member) .offset = offsetof(rt_texture, member)

static const rt_field k_fields[] = {
    {.token = RT_TEXTURE_TARGET,
     .form = RT_FORM_INT32,
     FIELD(target),
     .bit = RT_TEXTURE_TARGET_BIT,
     .flags = RT_FIELD_DUPLICATED,
     .defaults = {1}},
    {.token = RT_TEXTURE_OPERATION,
     .form = RT_FORM_INT32,
     FIELD(operation),
     .bit = RT_TEXTURE_OPERATION_BIT,
     .flags = RT_FIELD_DUPLICATED,
     .defaults = {1}},
    {.token = RT_TEXTURE_AMOUNT,
     .form = RT_FORM_FLOAT,
     FIELD(amount),
     .bit = RT_TEXTURE_AMOUNT_BIT,
     .flags = RT_FIELD_DUPLICATED,
     .defaults = {0.5f}},
    {.token = RT_TEXTURE_ENABLED,
     .form = RT_FORM_INT32,
     FIELD(enabled),
     .bit = RT_TEXTURE_ENABLED_BIT,
     .flags = RT_FIELD_DUPLICATED,
     .defaults = {1}},
};

#undef FIELD

const rt_token_table rt_texture_tokens = {
    .interface_name = "rt_texture_interface",
    .fields = k_fields,
    .count = (int)(sizeof k_fields / sizeof k_fields[0]),
    .scene_offset = offsetof(rt_texture, scene),
    .modified_offset = offsetof(rt_texture, modified),
};

int rt_texture_interface(rt_texture *texture, int token, ...) {
    if (!texture) return 0;
    va_list args;
    va_start(args, token);
    int unknown = rt_apply_tokens(&rt_texture_tokens, texture, token, &args);
    va_end(args);
    return unknown;
}
