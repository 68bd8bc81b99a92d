/*
 * Images: named pixel sources whose pixels the host's image callback loads
 * and releases; the scene keeps the total of loaded bytes.
 */
#include "rt_internal.h"
#include "records_tokens.h"

#include <stdint.h>
#include <string.h>

/* Keeps a scene's list of named images and moves their pixels in and out through the host's
   callback. A record gets pixels in one of two main ways: rt_image_load asks the callback for
   them, or rt_image_set_pixels stores a copy that the record owns. owns_pixels tells the two apart
   and decides who releases the buffer. rt_image_refresh combines release and load when the scene's
   detail has changed, and the token interface reaches the same calls through a variable argument
   list. */
static const char k_no_callback[] = "No rt_image_callback";

rt_image *rt_image_new(rt_scene *scene) {
  rt_image *image = rt_allocate(1, sizeof *image);
  if (image) image->scene = scene;
  return image;
}

rt_image *rt_image_find(rt_scene *scene, const char *name) {
  if (!scene || !name) return NULL;
  for (rt_image *image = scene->images; image; image = image->next)
    if (strcmp(image->name, name) == 0) return image;
  return NULL;
}

rt_image *rt_image_get(rt_scene *scene, const char *name) {
  rt_image *image = rt_image_find(scene, name);
  if (image) return image;
  image = rt_image_new(scene);
  if (!image) return NULL;
  rt_copy_string(image->name, sizeof image->name, name);
  if (scene) {
    image->next = scene->images;
    scene->images = image;
  }
  return image;
}

int rt_foreach_image(rt_scene *scene, rt_image_visitor visit, void *user) {
  if (!scene) return 0;
  int count = 0;
  for (rt_image *image = scene->images, *next; image; image = next) {
    /* Read before the visit so that the visitor may free the image it is given; images it adds go
       to the head and are not visited. */
    next = image->next;
    ++count;
    if (visit) visit(scene, image, user);
  }
  return count;
}

/* ---- pixels through the callback ------------------------------------- */

static uint32_t bytes_per_pixel(int32_t format) {
  switch (format) {
    case RT_IMAGE_RGBA: return 4;
    case RT_IMAGE_RGB: return 3;
    default: return 1;
  }
}

static int call_back(rt_image *image, int operation) {
  rt_scene *scene = image->scene;
  return scene->image_callback(scene, image, image->file_name,
                               scene->image_detail, operation,
                               scene->image_callback_data);
}

static int has_callback(const rt_image *image) {
  return image->scene && image->scene->image_callback;
}

/* The callback must set image->pixels and leave width, height and format correct, because the byte
   count is worked out from them afterwards. */
int rt_image_load(rt_image *image) {
  if (!image) return -1;
  /* Pixels the library holds itself have no file to come back from. */
  if (image->owns_pixels && image->pixels) return 0;
  if (!has_callback(image)) {
    rt_set_error(image->scene, "%s", k_no_callback);
    return -1;
  }
  /* Pixels already loaded through the callback are replaced, so their
   * bytes leave the scene's total. */
  uint32_t counted = image->pixels && !image->owns_pixels ? image->byte_size : 0;
  if (call_back(image, RT_IMAGE_OP_LOAD) != 0 || !image->pixels) return -1;
  /* Replacing 1,228,800 callback bytes (640 x 480 RGBA) with 921,600 (the same size in RGB) lowers
     the total by 307,200. */
  image->scene->image_bytes -= counted;
  uint64_t size = (uint64_t)(uint32_t)image->width *
                  (uint32_t)image->height * bytes_per_pixel(image->format);
  image->byte_size = (uint32_t)size;
  image->scene->image_bytes += image->byte_size;
  return 0;
}

int rt_image_unload(rt_image *image) {
  if (!image || !image->pixels) return 0;
  if (image->owns_pixels) return 0; /* kept until the image is freed */
  if (!has_callback(image)) {
    rt_set_error(image->scene, "%s", k_no_callback);
    return -1;
  }
  if (call_back(image, RT_IMAGE_OP_RELEASE) != 0) return -1;
  /* Cleared so that a second unload returns early and does not subtract the same bytes twice. */
  image->pixels = NULL;
  image->scene->image_bytes -= image->byte_size;
  return 0;
}

int rt_image_refresh(rt_image *image) {
  if (!image) return -1;
  if (image->pixels) {
    if (!image->reload_on_detail) return 0;
    /* rt_image_load does not write loaded_detail, so the host has to record it, in the callback or
       through token 9, for this test to stop a reload. */
    if (image->scene && image->loaded_detail == image->scene->image_detail)
      return 0;
  }
  if (!has_callback(image)) return -1;
  /* Release comes first because a load over existing pixels would not send the callback
     RT_IMAGE_OP_RELEASE for them. */
  if (image->pixels && rt_image_unload(image) != 0) return -1;
  return rt_image_load(image);
}

int rt_image_set_pixels(rt_image *image, const unsigned char *pixels,
                        int32_t width, int32_t height, int32_t format) {
  if (!image || !pixels || width <= 0 || height <= 0) return -1;
  if (format != RT_IMAGE_RGBA && format != RT_IMAGE_RGB &&
      format != RT_IMAGE_GREY)
    return -1;
  uint64_t size = (uint64_t)(uint32_t)width * (uint32_t)height *
                  bytes_per_pixel(format);
  /* Two positive int32 values times 4 cannot overflow 64 bits, so the test is exact: 32768 x 32768
     RGBA gives 4294967296, one above UINT32_MAX, and is refused. */
  if (size > UINT32_MAX || size > (uint64_t)SIZE_MAX) return -1;
  unsigned char *copy = rt_allocate((size_t)size, 1);
  if (!copy) return -1;
  /* Copied before the old buffer goes, so the caller may pass the image's current pixels. */
  memcpy(copy, pixels, (size_t)size);
  if (image->owns_pixels) {
    rt_release(image->pixels);
  } else if (image->pixels && rt_image_unload(image) != 0) {
    rt_release(copy);
    return -1;
  }
  image->pixels = copy;
  image->owns_pixels = 1;
  image->width = width;
  image->height = height;
  image->format = format;
  /* Owned bytes are not added to scene->image_bytes; an unload that ran above has already taken
     the callback bytes off. */
  image->byte_size = (uint32_t)size;
  image->loaded_detail = image->scene ? image->scene->image_detail : 1.0f;
  return 0;
}

void rt_image_unlink(rt_image *image) {
  if (!image->scene) return;
  /* link points at the pointer that leads to the image, so the head needs no special case. An
     image that was never pushed is not found and nothing changes. */
  for (rt_image **link = &image->scene->images; *link; link = &(*link)->next)
    if (*link == image) {
      *link = image->next;
      image->next = NULL;
      return;
    }
}

/* Unlinks the image from its scene's registry as well, so the registry
 * never holds a freed record. */
void rt_image_free(rt_image **image_ref) {
  if (!image_ref || !*image_ref) return;
  rt_image *image = *image_ref;
  /* rt_image_unload leaves owned pixels alone, so they are released directly. For callback pixels
     its result is ignored: the record goes even if the host refuses. */
  if (image->owns_pixels) rt_release(image->pixels);
  else (void)rt_image_unload(image);
  rt_image_unlink(image);
  rt_release(image);
  *image_ref = NULL;
}

/* ---- token interface ------------------------------------------------- */

static int32_t *image_integer(rt_image *image, int field) {
  switch (field) {
    case 5: return &image->format;
    case 6: return &image->width;
    case 7: return &image->height;
    default: return &image->reload_on_detail; /* 12 */
  }
}

static void exchange_string(char *field, size_t capacity, uint32_t bit,
                            rt_image *image, int get, va_list *args) {
  if (get) {
    rt_copy_string(va_arg(*args, char *), capacity, field);
  } else {
    rt_copy_string(field, capacity, va_arg(*args, const char *));
    image->modified |= bit;
  }
}

/* Applies one token and adds its failures (a failed release or load) to
 * *failures; returns 0 when the field number is unknown. */
static int apply_image_token(rt_image *image, int token, va_list *args,
                             int *failures) {
  int field = token & RT_FIELD_MASK;
  int get = (token & RT_GET) != 0;
  switch (field) {
    case 1: /* name: string / char[64] */
      exchange_string(image->name, sizeof image->name, 0x1, image, get, args);
      return 1;
    case 2: /* file_name: string / char[256] */
      exchange_string(image->file_name, sizeof image->file_name, 0x2, image,
                      get, args);
      return 1;
    case 3: /* block, uint32 / void **, uint32_t * (null: release) */
      rt_image_block_token(image, get, args);
      return 1;
    case 4: /* pixels: unsigned char * / unsigned char ** */
      if (get) {
        unsigned char **out = va_arg(*args, unsigned char **);
        if (out) *out = image->pixels;
      } else {
        image->pixels = va_arg(*args, unsigned char *);
      }
      return 1;
    case 5: case 6: case 7: case 12: { /* int32 / int32* */
      int32_t *integer = image_integer(image, field);
      if (get) {
        int32_t *out = va_arg(*args, int32_t *);
        if (out) *out = *integer;
      } else {
        *integer = va_arg(*args, int32_t);
      }
      return 1;
    }
    case 8: { /* palette: 1024 bytes in / out */
      unsigned char *bytes = va_arg(*args, unsigned char *);
      if (!bytes) return 1;
      if (get) memcpy(bytes, image->palette, sizeof image->palette);
      else memcpy(image->palette, bytes, sizeof image->palette);
      return 1;
    }
    case 9: /* loaded_detail: double / float* */
      if (get) {
        float *out = va_arg(*args, float *);
        if (out) *out = image->loaded_detail;
      } else {
        /* A float passed in a variable argument list arrives as a double, so it is read as one and
           narrowed. */
        image->loaded_detail = (float)va_arg(*args, double);
      }
      return 1;
    case 10: /* reload, no argument; no load after a failed release */
      /* With owned pixels both calls return 0 without doing anything, so a reload keeps them and
         counts no failure. */
      if (rt_image_unload(image) != 0) ++*failures;
      else if (rt_image_load(image) != 0) ++*failures;
      return 1;
    case 11: /* release, no argument */
      if (rt_image_unload(image) != 0) ++*failures;
      return 1;
    default:
      return 0;
  }
}

/* Returns the number of unknown tokens plus failed releases and loads, since both use one counter.
   The list must end with RT_END, and an unknown token consumes no argument, so whatever follows it
   is read as the next token. */
int rt_image_interface(rt_image *image, int token, ...) {
  if (!image) return 0;
  int unknown = 0;
  va_list args;
  va_start(args, token);
  for (; token != RT_END; token = va_arg(args, int)) {
    if (apply_image_token(image, token, &args, &unknown)) continue;
    rt_report_unknown_token(image->scene, "rt_image_interface", token);
    ++unknown;
  }
  va_end(args);
  return unknown;
}
