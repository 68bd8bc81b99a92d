/*
 * Materials: the material registry, the material token interface and the
 * ordered texture list each material owns.
 */
#include "rt_internal.h"
#include "records_tokens.h"

#include <string.h>

/* Manages the materials in a scene's linked list, the name records kept beside it and the textures
   each material owns. Pushes and unlinks go through push_material and unlink_material, which tell
   the name helpers of each change so that the two agree. rt_material_add registers a new material
   and then gives it the requested name, and rt_material_remove moves objects off a material before
   freeing it. Textures are numbered from 1 again after each insertion or removal. Token sets go
   through typed exchange helpers and mark a bit in modified. */
static void set3(float *dst, float a, float b, float c) {
  dst[0] = a;
  dst[1] = b;
  dst[2] = c;
}

/* Writes only the defaults listed. Members such as ambient, shading_flags and reflection_colour
   keep what they held, so this suits a freshly allocated record and is not a reset for a used one. */
void rt_material_init_defaults(rt_material *material, rt_scene *scene) {
  material->scene = scene;
  set3(material->diffuse_colour, 1.0f, 0.0f, 0.0f);
  set3(material->ambient_colour, 0.3f, 0.3f, 0.3f);
  material->diffuse = 0.8f;
  material->specular = 0.8f;
  material->specular_exponent = 120.0f;
  set3(material->specular_colour, 1.0f, 1.0f, 1.0f);
  material->specular_mix = 1.0f;
  material->shadow_cast = 1.0f;
  material->shadow_receive = 1.0f;
  material->refraction_index = 1.0f;
}

/* ---- registry -------------------------------------------------------- */

static const void *material_next(const void *record) {
  return ((const rt_material *)record)->next;
}

static const char *material_name(const void *record) {
  return ((const rt_material *)record)->name;
}

/* The walk holds the list head by value but material_names by address, so build it after the list
   has changed; an older walk would start from the old head. Without a scene the walk is empty. */
static rt_name_walk material_walk(rt_scene *scene) {
  rt_name_walk walk = {scene ? scene->materials : NULL, material_next,
                       material_name, scene ? &scene->material_names : NULL};
  return walk;
}

static int is_registered(const rt_scene *scene, const rt_material *material);

static void make_unique(rt_material *material, const char *requested,
                        int registered) {
  rt_name_walk walk = material_walk(material->scene);
  rt_make_unique_name(material->name, material, &walk, requested, registered);
}

static void push_material(rt_scene *scene, rt_material *material) {
  material->next = scene->materials;
  scene->materials = material;
  rt_name_walk walk = material_walk(scene);
  rt_names_pushed(&walk, material);
}

/* The result holds the scene pointer but is not in the scene's list. Its generated name stays
   until rt_material_add or a name token changes it. */
rt_material *rt_material_new(rt_scene *scene) {
  rt_material *material = rt_allocate(1, sizeof *material);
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
  if (!scene) {
    make_unique(material, name, 0);
    return material;
  }
  push_material(scene, material); /* new, so not registered yet */
  /* The material is already listed under its generated name, so this is a rename of a registered
     record and passes 1. */
  make_unique(material, name, 1);
  return material;
}

/* Without a scene the search finds nothing, so each call with a name makes a new material that the
   caller must free. */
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
  push_material(scene, material);
}

static void unlink_material(rt_scene *scene, rt_material *material) {
  /* Kept because unlinking the first material changes scene->materials, and rt_names_unlinked
     takes the head from before the change. */
  const rt_material *old_head = scene->materials;
  for (rt_material **link = &scene->materials; *link; link = &(*link)->next)
    if (*link == material) {
      *link = material->next;
      material->next = NULL;
      rt_name_walk walk = material_walk(scene);
      rt_names_unlinked(&walk, old_head, material->name);
      return;
    }
}

/* The order matters: default_material is settled first so that the loop does not hand out the
   record being removed, then objects are moved, and only then is the record unlinked and freed. If
   "wood" is removed while "plain" is the default, the objects of "wood" move to "plain". */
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

int rt_foreach_material(rt_scene *scene, rt_material_visitor visit,
                        void *user) {
  if (!scene) return 0;
  int count = 0;
  for (rt_material *m = scene->materials, *next; m; m = next) {
    /* Read before the visit so that the visitor may remove the material it is given. It must not
       remove the one after it, whose pointer is already held here. */
    next = m->next;
    ++count;
    if (visit) visit(scene, m, user);
  }
  return count;
}

/* ---- life cycle ------------------------------------------------------ */

static void free_textures(rt_material *material) {
  rt_texture *texture = material->textures;
  /* The list is detached first and each texture is cut from its neighbours, so the material does
     not point at a freed texture and rt_texture_free gets a lone record. */
  material->textures = NULL;
  while (texture) {
    rt_texture *next = texture->next;
    texture->next = NULL;
    rt_texture_free(&texture);
    texture = next;
  }
}

/* Frees the textures and aux_values with the record but does not touch the scene. A registered
   material has to go through rt_material_remove, or the list and the objects would keep a pointer
   to it. */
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
  for (rt_texture *t = material->textures; t; t = t->next)
    t->position = position++;
}

/* Copies the shading fields (diffuse_colour to refraction_index) except
 * aux_colour. */
static void copy_shading(rt_material *dst, const rt_material *src) {
  memcpy(dst->diffuse_colour, src->diffuse_colour, sizeof dst->diffuse_colour);
  memcpy(dst->ambient_colour, src->ambient_colour, sizeof dst->ambient_colour);
  dst->ambient = src->ambient;
  dst->diffuse = src->diffuse;
  dst->specular = src->specular;
  dst->specular_exponent = src->specular_exponent;
  memcpy(dst->specular_colour, src->specular_colour,
         sizeof dst->specular_colour);
  dst->specular_mix = src->specular_mix;
  dst->specular_threshold = src->specular_threshold;
  dst->shading_flags = src->shading_flags;
  memcpy(dst->transmission_colour, src->transmission_colour,
         sizeof dst->transmission_colour);
  dst->shading_model = src->shading_model;
  dst->shadow_cast = src->shadow_cast;
  dst->shadow_receive = src->shadow_receive;
  memcpy(dst->reflection_colour, src->reflection_colour,
         sizeof dst->reflection_colour);
  dst->refraction_index = src->refraction_index;
}

static void copy_aux_values(rt_material *dst, const rt_material *src) {
  if (!src->aux_values || src->aux_value_count == 0) return;
  dst->aux_values = rt_allocate(src->aux_value_count, sizeof(uint32_t));
  if (!dst->aux_values) return;
  memcpy(dst->aux_values, src->aux_values,
         (size_t)src->aux_value_count * sizeof(uint32_t));
  /* Set last, so that a failed allocation does not leave a count without values. */
  dst->aux_value_count = src->aux_value_count;
}

static void copy_textures(rt_material *dst, const rt_material *src) {
  /* tail stays at the end of the new chain, which keeps the source's order. A texture that cannot
     be duplicated is skipped and renumber closes the gap: if the second of three is lost, the
     copies are numbered 1 and 2. */
  rt_texture **tail = &dst->textures;
  for (const rt_texture *t = src->textures; t; t = t->next) {
    rt_texture *copy = rt_texture_duplicate(t);
    if (!copy) continue;
    *tail = copy;
    tail = &copy->next;
  }
  renumber(dst);
}

/* The copy is unregistered and keeps its own generated name. If aux values or textures cannot be
   copied, it is still returned without them. */
rt_material *rt_material_duplicate(const rt_material *material) {
  if (!material) return NULL;
  rt_material *copy = rt_material_new(material->scene);
  if (!copy) return NULL;
  copy_shading(copy, material);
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
  /* position is the number of textures to pass over, so 0 or less inserts at the front and a value
     beyond the end appends. With three textures, 1 puts the new one second; it is numbered 2, and
     the old 2 and 3 become 3 and 4. */
  for (int i = 0; i < position && *link; ++i) link = &(*link)->next;
  texture->next = *link;
  *link = texture;
  renumber(material);
  return texture;
}

rt_texture *rt_material_texture(const rt_material *material, int index) {
  if (!material) return NULL;
  /* index is the number given by renumber, which starts at 1, and not the skip count that
     rt_material_add_texture takes. Index 0 or one above the count gives NULL. */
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

/* Frees the texture even when it is not in this material's list or material is null, so it must
   not still be linked into another material. */
void rt_material_remove_texture(rt_material *material,
                                rt_texture **texture_ref) {
  if (texture_ref && *texture_ref) {
    rt_texture *texture = *texture_ref;
    if (material) {
      for (rt_texture **link = &material->textures; *link;
           link = &(*link)->next)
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

/* Mask bit of each field token (index = token); 0 for none. */
static const uint32_t k_material_bits[20] = {
    0,      0x1,    0x2,   0x4,   0x800, 0x4000, 0x4,   0x8,    0x10, 0x20,
    0x100,  0x80,   0x200, 0x400, 0x1000, 0x2000, 0x8000, 0x20000, 0,  0x40};

static float *material_triple(rt_material *m, int field) {
  switch (field) {
    case 2: return m->diffuse_colour;
    case 3: return m->ambient_colour;
    case 4: return m->transmission_colour;
    case 5: return m->reflection_colour;
    case 9: return m->specular_colour;
    case 19: return m->aux_colour;
    default: return NULL;
  }
}

static float *material_scalar(rt_material *m, int field) {
  switch (field) {
    case 6: return &m->ambient;
    case 7: return &m->diffuse;
    case 8: return &m->specular;
    case 10: return &m->specular_threshold;
    case 11: return &m->specular_mix;
    case 12: return &m->specular_exponent;
    case 14: return &m->shadow_cast;
    case 15: return &m->shadow_receive;
    case 16: return &m->refraction_index;
    default: return NULL;
  }
}

static int32_t *material_integer(rt_material *m, int field) {
  switch (field) {
    case 13: return &m->shading_flags;
    case 17: return &m->shading_model;
    default: return NULL;
  }
}

static void exchange_name(rt_material *m, int get, va_list *args) {
  if (get) {
    char *out = va_arg(*args, char *);
    rt_copy_string(out, RT_NAME_SIZE, m->name);
  } else {
    /* The list is searched because a scene pointer alone does not mean registered: rt_material_new
       and rt_material_duplicate set it without a push. */
    make_unique(m, va_arg(*args, const char *),
                m->scene && is_registered(m->scene, m));
  }
}

static void exchange_triple(float *field, int get, float scale,
                            va_list *args) {
  if (get) rt_load_floats(va_arg(*args, float *), field, 3, scale);
  else rt_store_floats(field, va_arg(*args, const float *), 3, scale);
}

/* The stored value is unscaled. With RT_SCALED a set of 204 is stored as 204 / 255 = 0.8, and a
   scaled read multiplies it back to about 204. */
static void exchange_scalar(float *field, int get, float scale,
                            va_list *args) {
  if (get) {
    float *out = va_arg(*args, float *);
    if (out) *out = *field * scale;
  } else {
    *field = (float)(va_arg(*args, double) / scale);
  }
}

static void exchange_integer(int32_t *field, int get, va_list *args) {
  if (get) {
    int32_t *out = va_arg(*args, int32_t *);
    if (out) *out = *field;
  } else {
    *field = va_arg(*args, int32_t);
  }
}

/* Applies one token; returns 0 when the field number is unknown (no
 * argument consumed). */
static int apply_material_token(rt_material *m, int token, va_list *args) {
  int field = token & RT_FIELD_MASK;
  int get = (token & RT_GET) != 0;
  float scale = (token & RT_SCALED) ? 255.0f : 1.0f;
  switch (field) {
    case 1: /* name: string / char[64] */
      exchange_name(m, get, args);
      break;
    case 2: case 3: case 4: case 5: case 9: case 19: /* const float[3] */
      exchange_triple(material_triple(m, field), get, scale, args);
      break;
    case 6: case 7: case 8: case 10: case 11: case 12: case 14:
    case 15: /* double / float* */
      exchange_scalar(material_scalar(m, field), get, scale, args);
      break;
    case 16: /* refraction_index: double / float*, never scaled */
      exchange_scalar(&m->refraction_index, get, 1.0f, args);
      break;
    case 13: case 17: /* int32 / int32* */
      exchange_integer(material_integer(m, field), get, args);
      break;
    case 18: /* block, uint32 / void **, uint32_t * (null: release) */
      rt_material_block_token(m, get, args);
      return 1;
    default:
      return 0;
  }
  /* Reached only for fields 1 to 17 and 19, which keeps the index inside the 20 entries; a higher
     field number needs a longer table. Fields 3 and 6 both raise 0x4. */
  if (!get) m->modified |= k_material_bits[field];
  return 1;
}

/* Tokens take effect one at a time in order, so those before an unknown one stay applied. RT_END
   must close the list, since nothing else stops the loop. */
int rt_material_interface(rt_material *material, int token, ...) {
  if (!material) return 0;
  int unknown = 0;
  va_list args;
  va_start(args, token);
  for (; token != RT_END; token = va_arg(args, int)) {
    if (apply_material_token(material, token, &args)) continue;
    rt_report_unknown_token(material->scene, "rt_material_interface", token);
    ++unknown;
  }
  va_end(args);
  return unknown;
}
