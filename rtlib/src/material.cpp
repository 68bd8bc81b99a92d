/*
 * Materials: the material registry, the material token interface and the
 * ordered texture list each material owns.
 */
#include "rt_internal.h"
#include "records_tokens.h"

#include <string.h>

/* ---- registry -------------------------------------------------------- */

static const void *material_next(const void *record) { return ((const rt_material *)record)->next; }

static const char *material_name(const void *record) { return ((const rt_material *)record)->name; }

static void make_unique(rt_material *material, const char *requested) {
    rt_scene *scene = material->scene;
    rt_name_walk walk = {scene ? scene->materials : NULL, material_next, material_name};
    rt_make_unique_name(material->name, material, &walk, requested);
}

rt_material *rt_material_new(rt_scene *scene) {
    rt_material *material = static_cast<rt_material *>(rt_allocate(1, sizeof *material));
    if (!material) return NULL;
    rt_material_init_defaults(material, scene);
    rt_next_material_name(material->name);
    return material;
}

rt_material *rt_material_find(rt_scene *scene, const char *name) {
    if (!scene || !name) return NULL;
    for (rt_material *m = scene->materials; m; m = m->next)
        if (strcmp(m->name, name) == 0) return m;
    return NULL;
}

rt_material *rt_material_add(rt_scene *scene, const char *name) {
    rt_material *material = rt_material_new(scene);
    if (!material) return NULL;
    rt_material_link(scene, material);
    make_unique(material, name);
    return material;
}

rt_material *rt_material_get(rt_scene *scene, const char *name) {
    if (!name) return NULL;
    rt_material *material = rt_material_find(scene, name);
    return material ? material : rt_material_add(scene, name);
}

static int is_registered(const rt_scene *scene, const rt_material *material) {
    for (const rt_material *m = scene->materials; m; m = m->next)
        if (m == material) return 1;
    return 0;
}

/* Pushes the material as it is, name unchanged; a material already in the
 * registry stays where it is, so the list can never loop. */
void rt_material_link(rt_scene *scene, rt_material *material) {
    if (!scene || !material || is_registered(scene, material)) return;
    material->next = scene->materials;
    scene->materials = material;
}

static void unlink_material(rt_scene *scene, rt_material *material) {
    for (rt_material **link = &scene->materials; *link; link = &(*link)->next)
        if (*link == material) {
            *link = material->next;
            material->next = NULL;
            return;
        }
}

void rt_material_remove(rt_scene *scene, rt_material **material_ref) {
    if (!material_ref || !*material_ref) return;
    rt_material *material = *material_ref;
    if (scene) {
        /* Removing the default material itself leaves its objects without one
     * rather than on a freed record. */
        if (scene->default_material == material) scene->default_material = NULL;
        for (rt_object *o = scene->objects; o; o = o->next)
            if (o->material == material) o->material = scene->default_material;
        unlink_material(scene, material);
    }
    rt_material_free(material_ref);
}

int rt_foreach_material(rt_scene *scene, rt_material_visitor visit, void *user) {
    if (!scene) return 0;
    int count = 0;
    for (rt_material *m = scene->materials, *next; m; m = next) {
        next = m->next;
        ++count;
        if (visit) visit(scene, m, user);
    }
    return count;
}

/* ---- life cycle ------------------------------------------------------ */

static void free_textures(rt_material *material) {
    rt_texture *texture = material->textures;
    material->textures = NULL;
    while (texture) {
        rt_texture *next = texture->next;
        texture->next = NULL;
        rt_texture_free(&texture);
        texture = next;
    }
}

void rt_material_free(rt_material **material_ref) {
    if (!material_ref || !*material_ref) return;
    rt_material *material = *material_ref;
    free_textures(material);
    rt_release(material->aux_values);
    rt_release(material);
    *material_ref = NULL;
}

static void renumber(rt_material *material) {
    int position = 1;
    for (rt_texture *t = material->textures; t; t = t->next) t->position = position++;
}

static void copy_aux_values(rt_material *dst, const rt_material *src) {
    if (!src->aux_values || src->aux_value_count == 0) return;
    dst->aux_values = static_cast<uint32_t *>(rt_allocate(src->aux_value_count, sizeof(uint32_t)));
    if (!dst->aux_values) return;
    memcpy(dst->aux_values, src->aux_values, (size_t)src->aux_value_count * sizeof(uint32_t));
    dst->aux_value_count = src->aux_value_count;
}

static void copy_textures(rt_material *dst, const rt_material *src) {
    rt_texture **tail = &dst->textures;
    for (const rt_texture *t = src->textures; t; t = t->next) {
        rt_texture *copy = rt_texture_duplicate(t);
        if (!copy) continue;
        *tail = copy;
        tail = &copy->next;
    }
    renumber(dst);
}

rt_material *rt_material_duplicate(const rt_material *material) {
    if (!material) return NULL;
    rt_material *copy = rt_material_new(material->scene);
    if (!copy) return NULL;
    /* diffuse_colour to refraction_index, aux_colour excepted */
    rt_copy_duplicated_fields(&rt_material_tokens, copy, material);
    copy_aux_values(copy, material);
    copy_textures(copy, material);
    return copy;
}

/* ---- texture list ---------------------------------------------------- */

rt_texture *rt_material_add_texture(rt_material *material, int position) {
    if (!material) return NULL;
    rt_texture *texture = rt_texture_new(material->scene);
    if (!texture) return NULL;
    rt_texture **link = &material->textures;
    for (int i = 0; i < position && *link; ++i) link = &(*link)->next;
    texture->next = *link;
    *link = texture;
    renumber(material);
    return texture;
}

rt_texture *rt_material_texture(const rt_material *material, int index) {
    if (!material) return NULL;
    for (rt_texture *t = material->textures; t; t = t->next)
        if (t->position == index) return t;
    return NULL;
}

int rt_material_texture_count(const rt_material *material) {
    if (!material) return 0;
    int count = 0;
    for (const rt_texture *t = material->textures; t; t = t->next) ++count;
    return count;
}

void rt_material_remove_texture(rt_material *material, rt_texture **texture_ref) {
    if (texture_ref && *texture_ref) {
        rt_texture *texture = *texture_ref;
        if (material) {
            for (rt_texture **link = &material->textures; *link; link = &(*link)->next)
                if (*link == texture) {
                    *link = texture->next;
                    texture->next = NULL;
                    break;
                }
        }
        rt_texture_free(texture_ref);
    }
    if (material) renumber(material);
}

void rt_material_remove_texture_at(rt_material *material, int index) {
    rt_texture *texture = rt_material_texture(material, index);
    if (texture) rt_material_remove_texture(material, &texture);
}

/* ---- token interface ------------------------------------------------- */

static void set_name(void *material, const char *requested) {
    make_unique(static_cast<rt_material *>(material), requested);
}

#define FIELD(member) .offset = offsetof(rt_material, member)
#define COPIED (RT_FIELD_SCALED | RT_FIELD_DUPLICATED)

static const rt_field k_fields[] = {
    {.token = RT_MATERIAL_NAME,
     .form = RT_FORM_TEXT,
     FIELD(name),
     .count = RT_NAME_SIZE,
     .bit = RT_MATERIAL_NAME_BIT,
     .set_text = set_name},
    {.token = RT_MATERIAL_DIFFUSE_COLOUR,
     .form = RT_FORM_FLOATS,
     FIELD(diffuse_colour),
     .count = 3,
     .bit = RT_MATERIAL_DIFFUSE_COLOUR_BIT,
     .flags = COPIED,
     .defaults = {1.0f, 0.0f, 0.0f}},
    {.token = RT_MATERIAL_AMBIENT_COLOUR,
     .form = RT_FORM_FLOATS,
     FIELD(ambient_colour),
     .count = 3,
     .bit = RT_MATERIAL_AMBIENT_COLOUR_BIT,
     .flags = COPIED,
     .defaults = {0.3f, 0.3f, 0.3f}},
    {.token = RT_MATERIAL_TRANSMISSION_COLOUR,
     .form = RT_FORM_FLOATS,
     FIELD(transmission_colour),
     .count = 3,
     .bit = RT_MATERIAL_TRANSMISSION_COLOUR_BIT,
     .flags = COPIED},
    {.token = RT_MATERIAL_REFLECTION_COLOUR,
     .form = RT_FORM_FLOATS,
     FIELD(reflection_colour),
     .count = 3,
     .bit = RT_MATERIAL_REFLECTION_COLOUR_BIT,
     .flags = COPIED},
    {.token = RT_MATERIAL_AMBIENT,
     .form = RT_FORM_FLOAT,
     FIELD(ambient),
     .bit = RT_MATERIAL_AMBIENT_BIT,
     .flags = COPIED},
    {.token = RT_MATERIAL_DIFFUSE,
     .form = RT_FORM_FLOAT,
     FIELD(diffuse),
     .bit = RT_MATERIAL_DIFFUSE_BIT,
     .flags = COPIED,
     .defaults = {0.8f}},
    {.token = RT_MATERIAL_SPECULAR,
     .form = RT_FORM_FLOAT,
     FIELD(specular),
     .bit = RT_MATERIAL_SPECULAR_BIT,
     .flags = COPIED,
     .defaults = {0.8f}},
    {.token = RT_MATERIAL_SPECULAR_COLOUR,
     .form = RT_FORM_FLOATS,
     FIELD(specular_colour),
     .count = 3,
     .bit = RT_MATERIAL_SPECULAR_COLOUR_BIT,
     .flags = COPIED,
     .defaults = {1.0f, 1.0f, 1.0f}},
    {.token = RT_MATERIAL_SPECULAR_THRESHOLD,
     .form = RT_FORM_FLOAT,
     FIELD(specular_threshold),
     .bit = RT_MATERIAL_SPECULAR_THRESHOLD_BIT,
     .flags = COPIED},
    {.token = RT_MATERIAL_SPECULAR_MIX,
     .form = RT_FORM_FLOAT,
     FIELD(specular_mix),
     .bit = RT_MATERIAL_SPECULAR_MIX_BIT,
     .flags = COPIED,
     .defaults = {1.0f}},
    {.token = RT_MATERIAL_SPECULAR_EXPONENT,
     .form = RT_FORM_FLOAT,
     FIELD(specular_exponent),
     .bit = RT_MATERIAL_SPECULAR_EXPONENT_BIT,
     .flags = COPIED,
     .defaults = {120.0f}},
    {.token = RT_MATERIAL_SHADING_FLAGS,
     .form = RT_FORM_INT32,
     FIELD(shading_flags),
     .bit = RT_MATERIAL_SHADING_FLAGS_BIT,
     .flags = RT_FIELD_DUPLICATED},
    {.token = RT_MATERIAL_SHADOW_CAST,
     .form = RT_FORM_FLOAT,
     FIELD(shadow_cast),
     .bit = RT_MATERIAL_SHADOW_CAST_BIT,
     .flags = COPIED,
     .defaults = {1.0f}},
    {.token = RT_MATERIAL_SHADOW_RECEIVE,
     .form = RT_FORM_FLOAT,
     FIELD(shadow_receive),
     .bit = RT_MATERIAL_SHADOW_RECEIVE_BIT,
     .flags = COPIED,
     .defaults = {1.0f}},
    {.token = RT_MATERIAL_REFRACTION_INDEX,
     .form = RT_FORM_FLOAT,
     FIELD(refraction_index),
     .bit = RT_MATERIAL_REFRACTION_INDEX_BIT,
     .flags = RT_FIELD_DUPLICATED,
     .defaults = {1.0f}}, /* never scaled */
    {.token = RT_MATERIAL_SHADING_MODEL,
     .form = RT_FORM_INT32,
     FIELD(shading_model),
     .bit = RT_MATERIAL_SHADING_MODEL_BIT,
     .flags = RT_FIELD_DUPLICATED},
    {.token = RT_MATERIAL_BLOCK, .form = RT_FORM_ACTION, .action = rt_material_block_token},
    {.token = RT_MATERIAL_AUX_COLOUR,
     .form = RT_FORM_FLOATS,
     FIELD(aux_colour),
     .count = 3,
     .bit = RT_MATERIAL_AUX_COLOUR_BIT,
     .flags = RT_FIELD_SCALED}, /* not carried by duplicate */
};

#undef FIELD
#undef COPIED

const rt_token_table rt_material_tokens = {
    .interface_name = "rt_material_interface",
    .fields = k_fields,
    .count = (int)(sizeof k_fields / sizeof k_fields[0]),
    .scene_offset = offsetof(rt_material, scene),
    .modified_offset = offsetof(rt_material, modified),
};

void rt_material_init_defaults(rt_material *material, rt_scene *scene) {
    material->scene = scene;
    rt_set_field_defaults(&rt_material_tokens, material);
}

int rt_material_interface(rt_material *material, int token, ...) {
    if (!material) return 0;
    va_list args;
    va_start(args, token);
    int unknown = rt_apply_tokens(&rt_material_tokens, material, token, &args);
    va_end(args);
    return unknown;
}
