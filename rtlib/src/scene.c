/*
 * Library core: memory hooks, messages, names, and the scene context that
 * owns every registry.
 */
#include "rt_internal.h"
#include "name_index.h"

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

const char *rt_last_error(const rt_scene *scene) {
  return scene ? scene->error_text : "";
}

void rt_set_error(rt_scene *scene, const char *format, ...) {
  if (!scene || !format) return;
  va_list args;
  va_start(args, format);
  vsnprintf(scene->error_text, sizeof scene->error_text, format, args);
  va_end(args);
}

void rt_report_unknown_token(rt_scene *scene, const char *interface_name,
                             int token) {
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

/* ---- unique names ---------------------------------------------------- */

/* The registry's name index, in step with the registry: built from the
 * records when there is none yet or when the registry's head is not the
 * one it was kept for (the registry was changed from outside).  Null when
 * the registry has no index slot or memory runs short. */
static rt_name_index *index_of(const rt_name_walk *walk) {
  if (!walk->index) return NULL;
  rt_name_index *index = *walk->index;
  if (index && rt_name_index_head(index) == walk->head) return index;
  rt_name_index_free(walk->index);
  index = rt_name_index_new();
  if (!index) return NULL;
  for (const void *r = walk->head; r; r = walk->next_of(r))
    if (!rt_name_index_insert(index, walk->name_of(r))) {
      rt_name_index_free(&index);
      return NULL;
    }
  rt_name_index_set_head(index, walk->head);
  *walk->index = index;
  return index;
}

/* Whether a record of walk other than self is called name; with an index,
 * self's own name is not in it. */
static int name_taken(const rt_name_walk *walk, const rt_name_index *index,
                      const void *self, const char *name) {
  if (index) return rt_name_index_contains(index, name);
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

/* One record fewer carries name.  When none is left and the name has the
 * form of a suffixed candidate ("<base>.<n>", the base without dots, n
 * without leading zeros), number n is free again for every base whose
 * candidate it is: the base itself, and, when the base may have been
 * shortened to make room for the suffix, every longer base it begins. */
static void release_name(rt_name_index *index, const char *name) {
  if (rt_name_index_erase(index, name) > 0) return;
  const char *dot = strchr(name, '.');
  if (!dot || dot[1] < '1' || dot[1] > '9') return;
  unsigned number = 0;
  size_t digits = 0;
  for (const char *d = dot + 1; *d; ++d, ++digits) {
    if (*d < '0' || *d > '9' || digits >= 9) return;
    number = number * 10 + (unsigned)(*d - '0');
  }
  char base[RT_NAME_SIZE];
  size_t prefix = (size_t)(dot - name);
  memcpy(base, name, prefix);
  base[prefix] = '\0';
  rt_name_index_lower_suffix(index, base, number);
  if (prefix == RT_NAME_SIZE - 2 - digits)
    rt_name_index_lower_suffix_prefixed(index, base, prefix, number);
}

/* Adds name to the index; an index that cannot grow is dropped (it is
 * built again when next needed). */
static void add_name(const rt_name_walk *walk, rt_name_index *index,
                     const char *name) {
  if (!rt_name_index_insert(index, name)) rt_name_index_free(walk->index);
}

void rt_make_unique_name(char *name, const void *self,
                         const rt_name_walk *walk, const char *requested,
                         int registered) {
  rt_name_index *index = index_of(walk);
  if (index && registered) release_name(index, name);
  char base[RT_UNIQUE_BASE_MAX + 1];
  /* A null request keeps the record's current (automatic) name. */
  rt_copy_string(base, sizeof base, requested ? requested : name);
  memcpy(name, base, strlen(base) + 1);
  if (name_taken(walk, index, self, name)) {
    char *dot = strchr(base, '.');
    if (dot) *dot = '\0';
    /* Every number below the index's starting point is taken already, so
     * the search finds the same least free number as one from 1. */
    unsigned counter = index ? rt_name_index_first_suffix(index, base) : 1;
    do format_suffixed(name, base, counter++);
    while (name_taken(walk, index, self, name));
    /* The number just given is taken from now on only when self carries
     * it inside the registry. */
    if (index) rt_name_index_set_first_suffix(index, base,
                                              registered ? counter : counter - 1);
  }
  if (index && registered) add_name(walk, index, name);
}

void rt_names_pushed(const rt_name_walk *walk, const void *record) {
  if (!walk->index || !*walk->index) return;
  rt_name_index *index = *walk->index;
  if (rt_name_index_head(index) != walk->next_of(record)) {
    rt_name_index_free(walk->index); /* out of step: built again on use */
    return;
  }
  rt_name_index_set_head(index, record);
  add_name(walk, index, walk->name_of(record));
}

void rt_names_unlinked(const rt_name_walk *walk, const void *old_head,
                       const char *name) {
  if (!walk->index || !*walk->index) return;
  rt_name_index *index = *walk->index;
  if (rt_name_index_head(index) != old_head) {
    rt_name_index_free(walk->index);
    return;
  }
  if (!walk->head) {
    rt_name_index_free(walk->index); /* an empty registry keeps no index */
    return;
  }
  rt_name_index_set_head(index, walk->head);
  release_name(index, name);
}

void rt_names_forget(rt_name_index **slot) { rt_name_index_free(slot); }

/* ---- scene context --------------------------------------------------- */

static void fill_default_colormap(rt_colormap *colormap) {
  static const float black[5] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  static const float white[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  rt_colormap_append(colormap, black, RT_INTERP_LINEAR);
  rt_colormap_append(colormap, white, RT_INTERP_LINEAR);
}

rt_scene *rt_scene_new(void) {
  rt_scene *scene = rt_allocate(1, sizeof *scene);
  if (!scene) return NULL;
  scene->image_detail = 1.0f;
  scene->default_colormap = rt_colormap_new_named(scene, "default");
  if (scene->default_colormap) fill_default_colormap(scene->default_colormap);
  rt_material *material = rt_allocate(1, sizeof *material);
  if (material) {
    rt_material_init_defaults(material, scene);
    rt_copy_string(material->name, sizeof material->name, "default");
  }
  scene->default_material = material;
  return scene;
}

rt_object *rt_scene_add_object(rt_scene *scene, rt_material *material) {
  if (!scene) return NULL;
  rt_object *object = rt_allocate(1, sizeof *object);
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
  rt_names_forget(&scene->material_names);
  rt_names_forget(&scene->colormap_names);
  rt_material_free(&scene->default_material);
  rt_colormap_free(&scene->default_colormap);
  rt_release(scene);
  *scene_ref = NULL;
}
