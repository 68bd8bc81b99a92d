/*
 * Procedural 2D textures: pattern parameters and the colour map that
 * colours them.  The pattern evaluation itself lives with the procedural
 * code.
 */
#include "rt_internal.h"
#include "records_tokens.h"

/* Applies pattern settings through a set of field pointers, so the pattern code does not depend on
   the record that holds them, and builds the 2D texture on top. A texture owns a private copy of a
   colour map and does not exist without one. Values derived from the pattern settings must be
   renewed by rt_texture2d_derive after any change, which creation, duplication and the token
   setter each do. The token loop hands its argument list down by address, so each handler consumes
   exactly what its token needs. */
int rt_apply_pattern_token(const rt_pattern_fields *f, int field, int get,
                           va_list *args) {
  if (field == 1) { /* pattern: int32 / int32* */
    if (get) {
      int32_t *out = va_arg(*args, int32_t *);
      if (out) *out = *f->pattern;
    } else {
      *f->pattern = va_arg(*args, int32_t);
      *f->modified |= 0x1;
    }
    return 1;
  }
  float *scalar;
  /* An unknown field returns before any argument is read or bit marked. */
  switch (field) { /* double / float* */
    case 2: scalar = f->pattern_scale; break;
    case 3: scalar = f->turbulence; break;
    case 4: scalar = f->detail; break;
    case 5: scalar = f->bias; break;
    case 6: scalar = f->gain; break;
    default: return 0;
  }
  /* Fields 2 to 6 share this code, and their modified bits follow the field number: setting field
     4, detail, marks 1 << 3 = 0x8. A get marks nothing. */
  if (get) {
    float *out = va_arg(*args, float *);
    if (out) *out = *scalar;
  } else {
    *scalar = (float)va_arg(*args, double);
    *f->modified |= 1u << (field - 1);
  }
  return 1;
}

/* Writes the six settings but not modified, so defaults do not count as changes made through
   tokens. */
void rt_pattern_set_defaults(const rt_pattern_fields *f) {
  *f->pattern = 1;
  *f->pattern_scale = 10.0f;
  *f->turbulence = 0.3f;
  *f->detail = 4.0f;
  *f->bias = 0.5f;
  *f->gain = 0.5f;
}

void rt_pattern_copy(const rt_pattern_fields *to, const rt_pattern_fields *from) {
  *to->pattern = *from->pattern;
  *to->pattern_scale = *from->pattern_scale;
  *to->turbulence = *from->turbulence;
  *to->detail = *from->detail;
  *to->bias = *from->bias;
  *to->gain = *from->gain;
}

rt_texture2d *rt_texture2d_new(rt_scene *scene) {
  rt_texture2d *texture = rt_allocate(1, sizeof *texture);
  if (!texture) return NULL;
  texture->scene = scene;
  const rt_pattern_fields fields = RT_PATTERN_FIELDS(texture);
  rt_pattern_set_defaults(&fields);
  /* The texture gets its own copy, so editing its colours leaves the scene's default map alone. */
  texture->colormap =
      rt_colormap_new_copy(scene, scene ? scene->default_colormap : NULL);
  /* Only the record has to be released here, as no map was made. A null scene is fine for the
     message, which rt_set_error then drops. */
  if (!texture->colormap) {
    rt_set_error(scene, "rt_texture2d_new: out of memory for the colormap\n");
    rt_release(texture);
    return NULL;
  }
  rt_texture2d_derive(texture);
  return texture;
}

/* The map stays owned by the texture and is freed with it. */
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
  rt_texture2d *copy = rt_allocate(1, sizeof *copy);
  if (!copy) return NULL;
  copy->scene = texture->scene;
  const rt_pattern_fields to = RT_PATTERN_FIELDS(copy);
  /* The cast drops const only because the field set holds writable pointers; rt_pattern_copy just
     reads through from. */
  const rt_pattern_fields from = RT_PATTERN_FIELDS((rt_texture2d *)texture);
  rt_pattern_copy(&to, &from);
  /* The pattern copy brings over the settings alone, so the derived values are computed afresh.
     The modified bits are not copied either. */
  rt_texture2d_derive(copy);
  /* The copy's colour map belongs to no scene: it is never registered. */
  copy->colormap = rt_colormap_new_copy(NULL, texture->colormap);
  if (!copy->colormap) {
    rt_set_error(copy->scene,
                 "rt_texture2d_duplicate: out of memory for the colormap\n");
    rt_release(copy);
    return NULL;
  }
  return copy;
}

static int apply_texture2d_token(rt_texture2d *t, int token, va_list *args) {
  int field = token & RT_FIELD_MASK;
  int get = (token & RT_GET) != 0;
  rt_pattern_fields fields = RT_PATTERN_FIELDS(t);
  switch (field) {
    case 1: case 2: case 3: case 4: case 5: case 6: {
      int known = rt_apply_pattern_token(&fields, field, get, args);
      /* Runs after each set, not once at the end of the list, so a render token later in the same
         call sees the new settings. */
      if (!get) rt_texture2d_derive(t); /* keep the remap coefficients */
      return known;
    }
    /* Tokens 10 and 11 are actions, not settings: the get flag is ignored, and they count as known
       whatever their outcome. */
    case 10: /* width, height, mode (int32), unsigned char ** */
      rt_texture2d_render_token(t, args);
      return 1;
    case 11: /* unsigned char ** */
      rt_texture2d_release_token(args);
      return 1;
    default: /* 7, 8 and 9 included */
      return 0;
  }
}

/* Tokens take effect in list order up to RT_END. The result counts unknown tokens, so 0 also comes
   back for a null texture. */
int rt_texture2d_interface(rt_texture2d *texture, int token, ...) {
  if (!texture) return 0;
  int unknown = 0;
  va_list args;
  va_start(args, token);
  for (; token != RT_END; token = va_arg(args, int)) {
    if (apply_texture2d_token(texture, token, &args)) continue;
    rt_report_unknown_token(texture->scene, "rt_texture2d_interface", token);
    ++unknown;
  }
  va_end(args);
  return unknown;
}
