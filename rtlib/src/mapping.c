/*
 * Mappings: place an image or an owned procedural 2D texture on a surface
 * through a frame, a projection and a UV transform.
 */
#include "rt_internal.h"

#include <string.h>

/* Creates, copies and frees mapping records and sets or reads their fields by token.
   rt_mapping_new supplies defaults that rt_mapping_duplicate also starts from, so a field the copy
   step does not mention keeps its default. A mapping owns at most one texture2d, which is freed
   when the mapping is freed or gets a new one. In the token interface each set raises a bit in
   modified, and a read raises none. */
static void set3(float *dst, float a, float b, float c) {
  dst[0] = a;
  dst[1] = b;
  dst[2] = c;
}

rt_mapping *rt_mapping_new(rt_scene *scene) {
  rt_mapping *mapping = rt_allocate(1, sizeof *mapping);
  if (!mapping) return NULL;
  mapping->scene = scene;
  mapping->projection = 1;
  set3(mapping->axis_u, 1.0f, 0.0f, 0.0f);
  set3(mapping->axis_v, 0.0f, 1.0f, 0.0f);
  set3(mapping->axis_w, 0.0f, 0.0f, 1.0f);
  mapping->sample_flags = 64;
  mapping->repeat_u = 1.0f;
  mapping->repeat_v = 1.0f;
  mapping->uv_scale[0] = 1.0f;
  mapping->uv_scale[1] = 1.0f;
  return mapping;
}

rt_texture2d *rt_mapping_make_texture2d(rt_mapping *mapping) {
  if (!mapping) return NULL;
  rt_texture2d *texture = rt_texture2d_new(mapping->scene);
  if (!texture) return NULL;
  /* The new texture exists before the old one is freed, so a failed allocation leaves the mapping
     as it was. Pointers to the old texture end here. */
  rt_texture2d_free(&mapping->texture2d);
  mapping->texture2d = texture;
  return texture;
}

/* The mapping keeps ownership, so the caller must not free the result. */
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
  copy->projection = mapping->projection;
  memcpy(copy->origin, mapping->origin, sizeof copy->origin);
  memcpy(copy->axis_u, mapping->axis_u, sizeof copy->axis_u);
  memcpy(copy->axis_v, mapping->axis_v, sizeof copy->axis_v);
  memcpy(copy->axis_w, mapping->axis_w, sizeof copy->axis_w);
  copy->sample_flags = mapping->sample_flags;
  memcpy(copy->image_name, mapping->image_name, sizeof copy->image_name);
  copy->image_name[RT_NAME_SIZE - 1] = '\0';
  /* The copy needs its own texture, because rt_mapping_free frees the one it finds in each
     mapping. modified is not copied, so the copy's bits do not tell of changes made to the source. */
  copy->texture2d = rt_texture2d_duplicate(mapping->texture2d);
  return copy;
}

/* image_name: bit 0x2 on every set, 0x4 too when it goes from empty to
 * non-empty or back. */
static void set_image_name(rt_mapping *m, const char *name) {
  /* Taken before the copy overwrites the name. Going from empty to "wood" raises 0x6, from "wood"
     to "oak" only 0x2. */
  int was_empty = m->image_name[0] == '\0';
  rt_copy_string(m->image_name, sizeof m->image_name, name);
  int is_empty = m->image_name[0] == '\0';
  m->modified |= 0x2;
  if (was_empty != is_empty) m->modified |= 0x4;
}

/* Gives the storage, element count and bit of a float field. The caller passes only field numbers
   listed here, so the NULL default is not reached; a new float token needs a case in both places. */
static float *mapping_floats(rt_mapping *m, int field, int *n, uint32_t *bit) {
  switch (field) {
    case 3: *n = 3; *bit = 0x8; return m->origin;
    case 4: *n = 3; *bit = 0x10; return m->axis_u;
    case 5: *n = 3; *bit = 0x20; return m->axis_v;
    case 6: *n = 3; *bit = 0x40; return m->axis_w;
    case 8: *n = 2; *bit = 0x80; return m->uv_scale;
    case 9: *n = 2; *bit = 0x100; return m->uv_offset;
    case 10: *n = 1; *bit = 0x200; return &m->uv_rotation;
    case 11: *n = 1; *bit = 0x400; return &m->repeat_u;
    case 12: *n = 1; *bit = 0x800; return &m->repeat_v;
    default: return NULL;
  }
}

static void exchange_integer(int32_t *field, uint32_t bit, uint32_t *mask,
                             int get, va_list *args) {
  if (get) {
    int32_t *out = va_arg(*args, int32_t *);
    if (out) *out = *field;
  } else {
    *field = va_arg(*args, int32_t);
    *mask |= bit;
  }
}

static int apply_mapping_token(rt_mapping *m, int token, va_list *args) {
  int field = token & RT_FIELD_MASK;
  int get = (token & RT_GET) != 0;
  int n = 0;
  uint32_t bit = 0;
  float *floats;
  switch (field) {
    case 1: /* image_name: string / char[64] */
      if (get) rt_copy_string(va_arg(*args, char *), RT_NAME_SIZE,
                              m->image_name);
      else set_image_name(m, va_arg(*args, const char *));
      return 1;
    case 2: /* projection: int32 / int32* */
      exchange_integer(&m->projection, 0x1, &m->modified, get, args);
      return 1;
    case 7: /* sample_flags: int32 / int32* */
      exchange_integer(&m->sample_flags, 0x1000, &m->modified, get, args);
      return 1;
    case 3: case 4: case 5: case 6: /* const float[3] / float[3] */
    case 8: case 9:                 /* const float[2] / float[2] */
    case 10: case 11: case 12:      /* double / float* */
      floats = mapping_floats(m, field, &n, &bit);
      if (get) {
        rt_load_floats(va_arg(*args, float *), floats, n, 1.0f);
      } else {
        /* The count also picks the argument form: a single value comes as a double, the type a
           float is promoted to in a variable argument list, while longer fields come as a pointer. */
        if (n == 1) *floats = (float)va_arg(*args, double);
        else rt_store_floats(floats, va_arg(*args, const float *), n, 1.0f);
        m->modified |= bit;
      }
      return 1;
    default:
      return 0;
  }
}

/* args goes on by pointer so that what one token reads moves the list forward for the next.
   Returns the number of unknown tokens; these consume no argument, so a value passed after one is
   read as a token. */
int rt_mapping_interface(rt_mapping *mapping, int token, ...) {
  if (!mapping) return 0;
  int unknown = 0;
  va_list args;
  va_start(args, token);
  for (; token != RT_END; token = va_arg(args, int)) {
    if (apply_mapping_token(mapping, token, &args)) continue;
    rt_report_unknown_token(mapping->scene, "rt_mapping_interface", token);
    ++unknown;
  }
  va_end(args);
  return unknown;
}
