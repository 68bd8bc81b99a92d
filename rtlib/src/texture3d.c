/*
 * Procedural solid (3D) textures: pattern parameters, the frame of the
 * solid pattern and the colour map that colours it.
 */
#include "rt_internal.h"

#include <string.h>

/* Creates, copies, frees and configures a solid texture that owns a private colour map. Creation
   and duplication either return a complete texture or release the partial one and return NULL.
   Later changes and queries go through the variadic token interface, which hands fields 1 to 6 to
   the shared pattern code and handles the three solid-frame triples itself. */
rt_texture3d *rt_texture3d_new(rt_scene *scene) {
  rt_texture3d *texture = rt_allocate(1, sizeof *texture);
  if (!texture) return NULL;
  texture->scene = scene;
  const rt_pattern_fields fields = RT_PATTERN_FIELDS(texture);
  rt_pattern_set_defaults(&fields);
  texture->colormap =
      rt_colormap_new_copy(scene, scene ? scene->default_colormap : NULL);
  if (!texture->colormap) {
    rt_set_error(scene, "rt_texture3d_new: out of memory for the colormap\n");
    rt_release(texture);
    return NULL;
  }
  for (int i = 0; i < 3; ++i) texture->solid_scale[i] = 4.0f;
  return texture;
}

/* The returned map still belongs to the texture and dies with it, so callers must not free it. */
rt_colormap *rt_texture3d_colormap(const rt_texture3d *texture) {
  return texture ? texture->colormap : NULL;
}

void rt_texture3d_free(rt_texture3d **texture_ref) {
  if (!texture_ref || !*texture_ref) return;
  /* The map has to go first, since it is reached through the texture. */
  rt_colormap_free(&(*texture_ref)->colormap);
  rt_release(*texture_ref);
  *texture_ref = NULL;
}

rt_texture3d *rt_texture3d_duplicate(const rt_texture3d *texture) {
  if (!texture) return NULL;
  rt_texture3d *copy = rt_allocate(1, sizeof *copy);
  if (!copy) return NULL;
  copy->scene = texture->scene;
  const rt_pattern_fields to = RT_PATTERN_FIELDS(copy);
  /* The cast drops const only to build the field view; the source is read, not written. */
  const rt_pattern_fields from = RT_PATTERN_FIELDS((rt_texture3d *)texture);
  rt_pattern_copy(&to, &from);
  memcpy(copy->solid_scale, texture->solid_scale, sizeof copy->solid_scale);
  memcpy(copy->solid_offset, texture->solid_offset, sizeof copy->solid_offset);
  memcpy(copy->solid_rotation, texture->solid_rotation,
         sizeof copy->solid_rotation);
  /* The copy's colour map belongs to no scene: it is never registered. */
  copy->colormap = rt_colormap_new_copy(NULL, texture->colormap);
  if (!copy->colormap) {
    rt_set_error(copy->scene,
                 "rt_texture3d_duplicate: out of memory for the colormap\n");
    rt_release(copy);
    return NULL;
  }
  return copy;
}

/* Field 9 takes the default branch, so callers must pass 7, 8 or 9; the token switch guarantees
   this. */
static float *solid_triple(rt_texture3d *t, int field) {
  switch (field) {
    case 7: return t->solid_scale;
    case 8: return t->solid_offset;
    default: return t->solid_rotation;
  }
}

/* Returns 1 when the token was handled and 0 when it is unknown. The argument list comes by
   pointer so that reads made here also advance the caller's list. */
static int apply_texture3d_token(rt_texture3d *t, int token, va_list *args) {
  int field = token & RT_FIELD_MASK;
  int get = (token & RT_GET) != 0;
  rt_pattern_fields fields = RT_PATTERN_FIELDS(t);
  switch (field) {
    case 1: case 2: case 3: case 4: case 5: case 6:
      return rt_apply_pattern_token(&fields, field, get, args);
    case 7: case 8: case 9: /* const float[3] / float[3] */
      if (get) {
        rt_load_floats(va_arg(*args, float *), solid_triple(t, field), 3,
                       1.0f);
      } else {
        rt_store_floats(solid_triple(t, field), va_arg(*args, const float *),
                        3, 1.0f);
        /* Only a set marks the field as modified; a get leaves the mask alone. */
        t->modified |= 0x80u << (field - 7); /* 0x80, 0x100, 0x200 */
      }
      return 1;
    default:
      return 0;
  }
}

/* Returns the number of unknown tokens, so 0 means all were recognised. The list must end with
   RT_END, the loop's sole stop condition. A null texture also returns 0, without reading any
   arguments. */
int rt_texture3d_interface(rt_texture3d *texture, int token, ...) {
  if (!texture) return 0;
  int unknown = 0;
  va_list args;
  va_start(args, token);
  for (; token != RT_END; token = va_arg(args, int)) {
    if (apply_texture3d_token(texture, token, &args)) continue;
    rt_report_unknown_token(texture->scene, "rt_texture3d_interface", token);
    ++unknown;
  }
  va_end(args);
  return unknown;
}
