/*
 * Library core: memory hooks, messages, names, and the scene context that
 * owns every registry.
 */
#include "rt_internal.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* ---- memory hooks ---------------------------------------------------- */

static rt_allocate_hook g_allocate = calloc;
static rt_resize_hook g_resize = realloc;
static rt_release_hook g_release = free;

void rt_set_memory_hooks(rt_allocate_hook allocate, rt_resize_hook resize,
                         rt_release_hook release) {
    g_allocate = allocate ? allocate : calloc;
    g_resize = resize ? resize : realloc;
    g_release = release ? release : free;
}

void *rt_allocate(size_t count, size_t size) { return g_allocate(count, size); }

void *rt_resize(void *block, size_t size) { return g_resize(block, size); }

void rt_release(void *block) {
    if (block) g_release(block);
}

/* ---- messages -------------------------------------------------------- */

const char *rt_last_error(const rt_scene *scene) { return scene ? scene->error_text : ""; }

void rt_set_error(rt_scene *scene, const char *format, ...) {
    if (!scene || !format) return;
    va_list args;
    va_start(args, format);
    vsnprintf(scene->error_text, sizeof scene->error_text, format, args);
    va_end(args);
}

void rt_report_unknown_token(rt_scene *scene, const char *interface_name, int token) {
    rt_set_error(scene, "%s: unknown token %d\n", interface_name, token);
}

/* ---- names ----------------------------------------------------------- */

/* Length of text, counting at most limit characters. */
static size_t bounded_length(const char *text, size_t limit) {
    size_t length = 0;
    while (length < limit && text[length] != '\0') ++length;
    return length;
}

void rt_copy_string(char *dst, size_t capacity, const char *src) {
    if (!dst || capacity == 0) return;
    if (!src) src = "";
    size_t length = bounded_length(src, capacity - 1);
    memmove(dst, src, length);
    dst[length] = '\0';
}

static unsigned g_material_counter;
static unsigned g_colormap_counter;

void rt_next_material_name(char *name) {
    snprintf(name, RT_NAME_SIZE, "Untitled%u", ++g_material_counter);
}

void rt_next_colormap_name(char *name) {
    snprintf(name, RT_NAME_SIZE, "Untitled%u", ++g_colormap_counter);
}

/* Whether a record of walk other than self is called name. */
static int name_taken(const rt_name_walk *walk, const void *self, const char *name) {
    for (const void *r = walk->head; r; r = walk->next_of(r))
        if (r != self && strcmp(walk->name_of(r), name) == 0) return 1;
    return 0;
}

/* Formats "<base>.<n>" into name, shortening the base so the suffix always
 * fits the field. */
static void format_suffixed(char *name, const char *base, unsigned n) {
    char suffix[16];
    int suffix_length = snprintf(suffix, sizeof suffix, ".%u", n);
    size_t room = RT_NAME_SIZE - 1 - (size_t)suffix_length;
    size_t base_length = bounded_length(base, room);
    memcpy(name, base, base_length);
    memcpy(name + base_length, suffix, (size_t)suffix_length + 1);
}

void rt_make_unique_name(char *name, const void *self, const rt_name_walk *walk,
                         const char *requested) {
    char base[RT_UNIQUE_BASE_MAX + 1];
    /* A null request keeps the record's current (automatic) name. */
    rt_copy_string(base, sizeof base, requested ? requested : name);
    memcpy(name, base, strlen(base) + 1);
    char *dot = strchr(base, '.');
    if (dot) *dot = '\0';
    unsigned counter = 1;
    while (name_taken(walk, self, name)) format_suffixed(name, base, counter++);
}

/* ---- scene context --------------------------------------------------- */

static void fill_default_colormap(rt_colormap *colormap) {
    static const float black[5] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    static const float white[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    rt_colormap_append(colormap, black, RT_INTERP_LINEAR);
    rt_colormap_append(colormap, white, RT_INTERP_LINEAR);
}

rt_scene *rt_scene_new(void) {
    rt_scene *scene = static_cast<rt_scene *>(rt_allocate(1, sizeof *scene));
    if (!scene) return NULL;
    scene->image_detail = 1.0f;
    scene->default_colormap = rt_colormap_new_named(scene, "default");
    if (scene->default_colormap) fill_default_colormap(scene->default_colormap);
    rt_material *material = static_cast<rt_material *>(rt_allocate(1, sizeof *material));
    if (material) {
        rt_material_init_defaults(material, scene);
        rt_copy_string(material->name, sizeof material->name, "default");
    }
    scene->default_material = material;
    return scene;
}

rt_object *rt_scene_add_object(rt_scene *scene, rt_material *material) {
    if (!scene) return NULL;
    rt_object *object = static_cast<rt_object *>(rt_allocate(1, sizeof *object));
    if (!object) return NULL;
    object->material = material;
    object->next = scene->objects;
    scene->objects = object;
    return object;
}

static void free_objects(rt_scene *scene) {
    rt_object *object = scene->objects;
    while (object) {
        rt_object *next = object->next;
        rt_release(object);
        object = next;
    }
    scene->objects = NULL;
}

static void free_materials(rt_scene *scene) {
    rt_material *material = scene->materials;
    scene->materials = NULL;
    while (material) {
        rt_material *next = material->next;
        material->next = NULL;
        rt_material_free(&material);
        material = next;
    }
}

static void free_colormaps(rt_scene *scene) {
    rt_colormap *colormap = scene->colormaps;
    scene->colormaps = NULL;
    while (colormap) {
        rt_colormap *next = colormap->next;
        colormap->next = NULL;
        rt_colormap_free(&colormap);
        colormap = next;
    }
}

static void free_images(rt_scene *scene) {
    rt_image *image = scene->images;
    scene->images = NULL;
    while (image) {
        rt_image *next = image->next;
        image->next = NULL;
        rt_image_free(&image);
        image = next;
    }
}

void rt_scene_free(rt_scene **scene_ref) {
    if (!scene_ref || !*scene_ref) return;
    rt_scene *scene = *scene_ref;
    free_objects(scene);
    free_materials(scene);
    free_images(scene);
    free_colormaps(scene);
    rt_material_free(&scene->default_material);
    rt_colormap_free(&scene->default_colormap);
    rt_release(scene);
    *scene_ref = NULL;
}
