/*
 * Helpers shared by the library's own source files; not part of the public
 * interface.
 */
#ifndef RTLIB_RT_INTERNAL_H
#define RTLIB_RT_INTERNAL_H

#include "rtlib/rtlib.h"

#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Copies src (null counts as "") into dst of capacity bytes, cutting it to
 * fit and always terminating it. */
void rt_copy_string(char *dst, size_t capacity, const char *src);

struct rt_name_index;

/* A registry as the naming code walks it: its head, how to step from a
 * record to the next and read its name, and the slot of the registry's
 * name index in the scene (null: the registry is only walked). */
typedef struct rt_name_walk {
  const void *head;
  const void *(*next_of)(const void *record);
  const char *(*name_of)(const void *record);
  struct rt_name_index **index;
} rt_name_walk;

/* Gives name (RT_NAME_SIZE bytes, owned by self) the requested name made
 * unique among the other records of walk: the base is cut to
 * RT_UNIQUE_BASE_MAX characters, and on a clash replaced by
 * "<base before its first dot>.N" with the least N that no other record
 * carries.  registered says whether self is one of walk's records (its old
 * name then leaves the index and the new one joins it). */
void rt_make_unique_name(char *name, const void *self,
                         const rt_name_walk *walk, const char *requested,
                         int registered);

/* Keeps the name index in step after record was pushed at the head of
 * walk's registry (walk->head is record), carrying its name as it is. */
void rt_names_pushed(const rt_name_walk *walk, const void *record);
/* Keeps the name index in step after a record carrying name was unlinked
 * from walk's registry, whose head was old_head before (walk->head is the
 * head now). */
void rt_names_unlinked(const rt_name_walk *walk, const void *old_head,
                       const char *name);
/* Frees the index kept in slot. */
void rt_names_forget(struct rt_name_index **slot);

/* Automatic names: "Untitled%d" from the next value of the kind's counter. */
void rt_next_material_name(char *name);
void rt_next_colormap_name(char *name);

/* Writes "<interface>: unknown token %d\n" into the scene's error text. */
void rt_report_unknown_token(rt_scene *scene, const char *interface_name,
                             int token);

/* Fills a freshly allocated material or colour map with its defaults,
 * without taking an automatic name. */
void rt_material_init_defaults(rt_material *material, rt_scene *scene);
rt_colormap *rt_colormap_new_named(rt_scene *scene, const char *name);

/* The pattern parameters that 2D and 3D textures share (tokens 1 to 6). */
typedef struct rt_pattern_fields {
  int32_t *pattern;
  float *pattern_scale;
  float *turbulence;
  float *detail;
  float *bias;
  float *gain;
  uint32_t *modified;
} rt_pattern_fields;

/* The pattern fields of a 2D or 3D texture record. */
#define RT_PATTERN_FIELDS(t)                                          \
  {&(t)->pattern, &(t)->pattern_scale, &(t)->turbulence, &(t)->detail, \
   &(t)->bias,    &(t)->gain,          &(t)->modified}

/* The defaults of a new texture: pattern 1, scale 10, turbulence 0.3,
 * detail 4, bias and gain 0.5.  The mask is left alone. */
void rt_pattern_set_defaults(const rt_pattern_fields *fields);
/* Copies the six values (not the mask). */
void rt_pattern_copy(const rt_pattern_fields *to, const rt_pattern_fields *from);

/* A new colour map of `scene` (may be null) holding a copy of `source`
 * when one is given; null when memory runs short for the map or for the
 * whole copy. */
rt_colormap *rt_colormap_new_copy(rt_scene *scene, const rt_colormap *source);

/* Applies pattern token field (1 to 6) and sets its mask bit on a set;
 * returns 0 for any other field number, consuming nothing. */
int rt_apply_pattern_token(const rt_pattern_fields *fields, int field,
                           int get, va_list *args);

/* Unlinks an image from its scene's registry when it is there. */
void rt_image_unlink(rt_image *image);

/* Reads a float triple / pair argument into dst, scaled down by divisor. */
static inline void rt_store_floats(float *dst, const float *src, int n,
                                   float divisor) {
  if (!src) return;
  for (int i = 0; i < n; ++i) dst[i] = src[i] / divisor;
}
static inline void rt_load_floats(float *dst, const float *src, int n,
                                  float factor) {
  if (!dst) return;
  for (int i = 0; i < n; ++i) dst[i] = src[i] * factor;
}

#ifdef __cplusplus
}
#endif

#endif
