/*
 * Procedural 2D textures: pattern parameters and the colour map that
 * colours them.  The pattern evaluation itself lives with the procedural
 * code.
 */
#include "rt_internal.h"
#include "records_tokens.h"

rt_texture2d *rt_texture2d_new(rt_scene *scene) {
    rt_texture2d *texture = static_cast<rt_texture2d *>(rt_allocate(1, sizeof *texture));
    if (!texture) return NULL;
    texture->scene = scene;
    rt_set_field_defaults(&rt_texture2d_tokens, texture);
    texture->colormap = rt_colormap_new_copy(scene, scene ? scene->default_colormap : NULL);
    rt_texture2d_derive(texture);
    return texture;
}

rt_colormap *rt_texture2d_colormap(const rt_texture2d *texture) {
    return texture ? texture->colormap : NULL;
}

void rt_texture2d_free(rt_texture2d **texture_ref) {
    if (!texture_ref || !*texture_ref) return;
    rt_colormap_free(&(*texture_ref)->colormap);
    rt_release(*texture_ref);
    *texture_ref = NULL;
}

rt_texture2d *rt_texture2d_duplicate(const rt_texture2d *texture) {
    if (!texture) return NULL;
    rt_texture2d *copy = static_cast<rt_texture2d *>(rt_allocate(1, sizeof *copy));
    if (!copy) return NULL;
    copy->scene = texture->scene;
    rt_copy_duplicated_fields(&rt_texture2d_tokens, copy, texture);
    rt_texture2d_derive(copy);
    /* The copy's colour map belongs to no scene: it is never registered. */
    copy->colormap = rt_colormap_new_copy(NULL, texture->colormap);
    return copy;
}

/* ---- token interface ------------------------------------------------- */

/* Keeps the remap coefficients in step with bias and gain. */
static void derive(void *texture) { rt_texture2d_derive(static_cast<rt_texture2d *>(texture)); }

static const rt_field k_fields[] = {
    RT_PATTERN_FIELDS(TEXTURE2D, rt_texture2d, RT_FIELD_DUPLICATED),
    {.token = RT_TEXTURE2D_RENDER, .form = RT_FORM_ACTION, .action = rt_texture2d_render_token},
    {.token = RT_TEXTURE2D_RELEASE, .form = RT_FORM_ACTION, .action = rt_texture2d_release_token},
};

const rt_token_table rt_texture2d_tokens = {
    .interface_name = "rt_texture2d_interface",
    .fields = k_fields,
    .count = (int)(sizeof k_fields / sizeof k_fields[0]),
    .scene_offset = offsetof(rt_texture2d, scene),
    .modified_offset = offsetof(rt_texture2d, modified),
    .changed = derive,
};

int rt_texture2d_interface(rt_texture2d *texture, int token, ...) {
    if (!texture) return 0;
    va_list args;
    va_start(args, token);
    int unknown = rt_apply_tokens(&rt_texture2d_tokens, texture, token, &args);
    va_end(args);
    return unknown;
}
