/*
 * Procedural solid (3D) textures: pattern parameters, the frame of the
 * solid pattern and the colour map that colours it.
 */
#include "rt_internal.h"

rt_texture3d *rt_texture3d_new(rt_scene *scene) {
    rt_texture3d *texture = static_cast<rt_texture3d *>(rt_allocate(1, sizeof *texture));
    if (!texture) return NULL;
    texture->scene = scene;
    rt_set_field_defaults(&rt_texture3d_tokens, texture);
    texture->colormap = rt_colormap_new_copy(scene, scene ? scene->default_colormap : NULL);
    return texture;
}

rt_colormap *rt_texture3d_colormap(const rt_texture3d *texture) {
    return texture ? texture->colormap : NULL;
}

void rt_texture3d_free(rt_texture3d **texture_ref) {
    if (!texture_ref || !*texture_ref) return;
    rt_colormap_free(&(*texture_ref)->colormap);
    rt_release(*texture_ref);
    *texture_ref = NULL;
}

rt_texture3d *rt_texture3d_duplicate(const rt_texture3d *texture) {
    if (!texture) return NULL;
    rt_texture3d *copy = static_cast<rt_texture3d *>(rt_allocate(1, sizeof *copy));
    if (!copy) return NULL;
    copy->scene = texture->scene;
    rt_copy_duplicated_fields(&rt_texture3d_tokens, copy, texture);
    /* The copy's colour map belongs to no scene: it is never registered. */
    copy->colormap = rt_colormap_new_copy(NULL, texture->colormap);
    return copy;
}

/* ---- token interface ------------------------------------------------- */

#define SOLID(TOKEN, member, ...)                                                                \
    {                                                                                            \
        .token = RT_TEXTURE3D_##TOKEN, .form = RT_FORM_FLOATS,                                   \
        .offset = offsetof(rt_texture3d, member), .count = 3, .bit = RT_TEXTURE3D_##TOKEN##_BIT, \
        .flags = RT_FIELD_DUPLICATED, .defaults = {                                              \
            __VA_ARGS__                                                                          \
        }                                                                                        \
    }

static const rt_field k_fields[] = {
    RT_PATTERN_FIELDS(TEXTURE3D, rt_texture3d, RT_FIELD_DUPLICATED),
    SOLID(SOLID_SCALE, solid_scale, 4.0f, 4.0f, 4.0f),
    SOLID(SOLID_OFFSET, solid_offset, 0.0f),
    SOLID(SOLID_ROTATION, solid_rotation, 0.0f),
};

#undef SOLID

const rt_token_table rt_texture3d_tokens = {
    .interface_name = "rt_texture3d_interface",
    .fields = k_fields,
    .count = (int)(sizeof k_fields / sizeof k_fields[0]),
    .scene_offset = offsetof(rt_texture3d, scene),
    .modified_offset = offsetof(rt_texture3d, modified),
};

int rt_texture3d_interface(rt_texture3d *texture, int token, ...) {
    if (!texture) return 0;
    va_list args;
    va_start(args, token);
    int unknown = rt_apply_tokens(&rt_texture3d_tokens, texture, token, &args);
    va_end(args);
    return unknown;
}
