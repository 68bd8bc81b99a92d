/*
 * Texture slots: which shading property a texture changes, how, and the
 * one source (mapping or 3D texture) it owns.
 */
#include "rt_internal.h"

/* Creates, copies, frees and configures a texture record that owns at most one source. The kind
   field tells which type the untyped source pointer has, so the two must change together; every
   access to the source goes by kind. Numeric settings are read and written through a token list,
   where each set also marks a bit in modified. The scene is only referenced: it is passed on to
   new sources and to error reports. */
rt_texture *rt_texture_new(rt_scene *scene) {
  rt_texture *texture = rt_allocate(1, sizeof *texture);
  if (!texture) return NULL;
  texture->scene = scene;
  texture->kind = RT_TEXTURE_NO_SOURCE;
  texture->operation = 1;
  texture->target = 1;
  texture->amount = 0.5f;
  texture->enabled = 1;
  return texture;
}

/* Frees the texture's source of whichever kind and leaves it without one. */
static void free_source(rt_texture *texture) {
  /* The free functions take the address of a typed pointer, so the source is first moved to a
     local of its real type. */
  if (texture->kind == RT_TEXTURE_SOURCE_MAPPING) {
    rt_mapping *mapping = texture->source;
    rt_mapping_free(&mapping);
  } else if (texture->kind == RT_TEXTURE_SOURCE_3D) {
    rt_texture3d *solid = texture->source;
    rt_texture3d_free(&solid);
  }
  texture->source = NULL;
  texture->kind = RT_TEXTURE_NO_SOURCE;
}

/* Replaces whatever source the texture had. The new mapping is made before the old source is
   freed, so a failed allocation returns NULL and leaves the texture as it was. The texture owns
   the result; the caller must not free it. */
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

/* The pointer is borrowed and ends with the next make call or with the texture. */
rt_mapping *rt_texture_mapping(const rt_texture *texture) {
  if (!texture || texture->kind != RT_TEXTURE_SOURCE_MAPPING) return NULL;
  return texture->source;
}

rt_texture3d *rt_texture_texture3d(const rt_texture *texture) {
  if (!texture || texture->kind != RT_TEXTURE_SOURCE_3D) return NULL;
  return texture->source;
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
  copy->operation = texture->operation;
  copy->target = texture->target;
  copy->amount = texture->amount;
  copy->enabled = texture->enabled;
  if (texture->kind == RT_TEXTURE_SOURCE_MAPPING)
    copy->source = rt_mapping_duplicate(texture->source);
  else if (texture->kind == RT_TEXTURE_SOURCE_3D)
    copy->source = rt_texture3d_duplicate(texture->source);
  /* The kind is set only once a source exists, so a copy without one keeps RT_TEXTURE_NO_SOURCE
     and both accessors return NULL for it. */
  if (copy->source) copy->kind = texture->kind;
  return copy;
}

/* Applies one token; returns 0 when the field number is unknown. */
static int apply_texture_token(rt_texture *t, int token, va_list *args) {
  int get = (token & RT_GET) != 0;
  int32_t *integer = NULL;
  uint32_t bit = 0;
  switch (token & RT_FIELD_MASK) {
    case 1: integer = &t->target; bit = 0x4; break;    /* int32 / int32* */
    case 2: integer = &t->operation; bit = 0x2; break; /* int32 / int32* */
    case 3:                                            /* double / float* */
      if (get) {
        float *out = va_arg(*args, float *);
        if (out) *out = t->amount;
      } else {
        /* A float passed through an ellipsis arrives as a double, so it must be read as one. */
        t->amount = (float)va_arg(*args, double);
        t->modified |= 0x8;
      }
      return 1;
    case 4: integer = &t->enabled; bit = 0x10; break; /* int32 / int32* */
    default: return 0;
  }
  if (get) {
    /* The pointer is consumed even when it is NULL, which keeps the following tokens in step. */
    int32_t *out = va_arg(*args, int32_t *);
    if (out) *out = *integer;
  } else {
    *integer = va_arg(*args, int32_t);
    t->modified |= bit;
  }
  return 1;
}

/* Handles tokens until RT_END, which must close the list, and returns how many were unknown. */
int rt_texture_interface(rt_texture *texture, int token, ...) {
  if (!texture) return 0;
  int unknown = 0;
  va_list args;
  va_start(args, token);
  for (; token != RT_END; token = va_arg(args, int)) {
    if (apply_texture_token(texture, token, &args)) continue;
    rt_report_unknown_token(texture->scene, "rt_texture_interface", token);
    ++unknown;
  }
  va_end(args);
  return unknown;
}
