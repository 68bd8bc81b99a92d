/*
 * rtlib: the material and texture library of a scene.
 *
 * Keeps the materials, texture slots, mappings, procedural 2D and 3D
 * textures, images and colour maps of one scene context (rt_scene) in
 * memory.  Plain C records and free functions; every operation is safe to
 * call from C and C++ and no exception ever leaves the library.
 *
 * Ownership follows nesting: a scene owns its registries (materials, colour
 * maps, images), its default material, default colour map and scene
 * objects; a material owns its textures; a texture owns its mapping or 3D
 * texture; a mapping owns its 2D texture; 2D and 3D textures own their
 * colour maps.  Every "free" operation takes the address of a reference and
 * sets it to null.
 *
 * Token interfaces (rt_*_interface) take the record and then (token,
 * argument) pairs ended by the token -1, and return the number of tokens
 * they did not understand.  A token is a field number (bits 0-11), plus
 * RT_GET (0x1000) to read the field into the argument instead of setting it,
 * plus, for materials only, RT_SCALED (0x2000) to exchange colours and
 * coefficients on a 0 to 255 scale.  Float fields are set from a double and
 * read into a float; integers from and into a 32-bit word; triples from and
 * into a pointer to three floats; names from a string and into a buffer of
 * 64 bytes (256 for image file names).  An unknown token takes no argument:
 * the next word is read as the next token.
 *
 * Single-threaded: the memory hooks, the two automatic-name counters and
 * the colour-map sort slot are process-wide and unguarded.
 */
#ifndef RTLIB_RTLIB_H
#define RTLIB_RTLIB_H

#include <stddef.h>
#include <stdint.h>

#if defined(RTLIB_BUILDING)
#define RTLIB_API __attribute__((visibility("default")))
#else
#define RTLIB_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Token flags and the list terminator. */
#define RT_END (-1)
#define RT_GET 0x1000
#define RT_SCALED 0x2000
#define RT_FIELD_MASK 0xfff

/* Capacities of the character fields, terminator included. */
#define RT_NAME_SIZE 64
#define RT_FILE_NAME_SIZE 256
#define RT_ERROR_TEXT_SIZE 256
/* Longest requested base kept when a material or colour-map name is made
 * unique (room for ".999"). */
#define RT_UNIQUE_BASE_MAX 59
/* Most entries a colour map ever holds. */
#define RT_COLORMAP_MAX_ENTRIES 256
/* Entries a new colour map has room for, and the growth step. */
#define RT_COLORMAP_INITIAL_CAPACITY 10

/* Texture source kinds (rt_texture.kind). */
#define RT_TEXTURE_NO_SOURCE 0
#define RT_TEXTURE_SOURCE_3D 1
#define RT_TEXTURE_SOURCE_MAPPING 2

/* Image pixel formats (rt_image.format). */
#define RT_IMAGE_RGBA 1
#define RT_IMAGE_RGB 2
#define RT_IMAGE_GREY 3
#define RT_IMAGE_INDEXED 4

/* Image callback operations. */
#define RT_IMAGE_OP_LOAD 10
#define RT_IMAGE_OP_RELEASE 11

/* Colour-map interpolation: 2 holds an entry's colour up to the next one;
 * any other value (RT_INTERP_LINEAR by convention) blends linearly. */
#define RT_INTERP_LINEAR 1
#define RT_INTERP_HOLD 2

/* ------------------------------------------------------------------ */
/* Field tokens and mask bits                                          */
/* A token names a field (or an action) of one kind's interface; the   */
/* comment beside it gives the set argument / the get argument.  A set */
/* ORs the field's bit into the record's modified mask.                */
/* ------------------------------------------------------------------ */

/* rt_material_interface; RT_SCALED exchanges every field marked
 * "scaled" on a 0 to 255 scale. */
enum rt_material_token {
    RT_MATERIAL_NAME = 1,                /* string, made unique / char[64] */
    RT_MATERIAL_DIFFUSE_COLOUR = 2,      /* float[3] / float[3]; scaled */
    RT_MATERIAL_AMBIENT_COLOUR = 3,      /* float[3] / float[3]; scaled */
    RT_MATERIAL_TRANSMISSION_COLOUR = 4, /* float[3] / float[3]; scaled */
    RT_MATERIAL_REFLECTION_COLOUR = 5,   /* float[3] / float[3]; scaled */
    RT_MATERIAL_AMBIENT = 6,             /* double / float *; scaled */
    RT_MATERIAL_DIFFUSE = 7,             /* double / float *; scaled */
    RT_MATERIAL_SPECULAR = 8,            /* double / float *; scaled */
    RT_MATERIAL_SPECULAR_COLOUR = 9,     /* float[3] / float[3]; scaled */
    RT_MATERIAL_SPECULAR_THRESHOLD = 10, /* double / float *; scaled */
    RT_MATERIAL_SPECULAR_MIX = 11,       /* double / float *; scaled */
    RT_MATERIAL_SPECULAR_EXPONENT = 12,  /* double / float *; scaled */
    RT_MATERIAL_SHADING_FLAGS = 13,      /* int32 / int32 * */
    RT_MATERIAL_SHADOW_CAST = 14,        /* double / float *; scaled */
    RT_MATERIAL_SHADOW_RECEIVE = 15,     /* double / float *; scaled */
    RT_MATERIAL_REFRACTION_INDEX = 16,   /* double / float *; never scaled */
    RT_MATERIAL_SHADING_MODEL = 17,      /* int32 / int32 * */
    /* The whole material as a memory block: set (const void *block,
     * uint32 size) loads; get (void **block, uint32 *size) saves into a new
     * block, or with a null size releases *block. */
    RT_MATERIAL_BLOCK = 18,
    RT_MATERIAL_AUX_COLOUR = 19 /* float[3] / float[3]; scaled */
};

enum rt_material_bit {
    RT_MATERIAL_NAME_BIT = 0x1,
    RT_MATERIAL_DIFFUSE_COLOUR_BIT = 0x2,
    RT_MATERIAL_AMBIENT_COLOUR_BIT = 0x4,
    RT_MATERIAL_AMBIENT_BIT = 0x4, /* shared with the ambient colour */
    RT_MATERIAL_DIFFUSE_BIT = 0x8,
    RT_MATERIAL_SPECULAR_BIT = 0x10,
    RT_MATERIAL_SPECULAR_COLOUR_BIT = 0x20,
    RT_MATERIAL_AUX_COLOUR_BIT = 0x40,
    RT_MATERIAL_SPECULAR_MIX_BIT = 0x80,
    RT_MATERIAL_SPECULAR_THRESHOLD_BIT = 0x100,
    RT_MATERIAL_SPECULAR_EXPONENT_BIT = 0x200,
    RT_MATERIAL_SHADING_FLAGS_BIT = 0x400,
    RT_MATERIAL_TRANSMISSION_COLOUR_BIT = 0x800,
    RT_MATERIAL_SHADOW_CAST_BIT = 0x1000,
    RT_MATERIAL_SHADOW_RECEIVE_BIT = 0x2000,
    RT_MATERIAL_REFLECTION_COLOUR_BIT = 0x4000,
    RT_MATERIAL_REFRACTION_INDEX_BIT = 0x8000,
    RT_MATERIAL_SHADING_MODEL_BIT = 0x20000
};

/* rt_texture_interface; RT_SCALED is ignored. */
enum rt_texture_token {
    RT_TEXTURE_TARGET = 1,    /* int32 / int32 * */
    RT_TEXTURE_OPERATION = 2, /* int32 / int32 * */
    RT_TEXTURE_AMOUNT = 3,    /* double / float * */
    RT_TEXTURE_ENABLED = 4    /* int32 / int32 * */
};

enum rt_texture_bit {
    RT_TEXTURE_OPERATION_BIT = 0x2,
    RT_TEXTURE_TARGET_BIT = 0x4,
    RT_TEXTURE_AMOUNT_BIT = 0x8,
    RT_TEXTURE_ENABLED_BIT = 0x10
};

/* rt_texture2d_interface; RT_SCALED and, for the two actions, RT_GET are
 * ignored. */
enum rt_texture2d_token {
    RT_TEXTURE2D_PATTERN = 1,       /* int32 / int32 * */
    RT_TEXTURE2D_PATTERN_SCALE = 2, /* double / float * */
    RT_TEXTURE2D_TURBULENCE = 3,    /* double / float * */
    RT_TEXTURE2D_DETAIL = 4,        /* double / float * */
    RT_TEXTURE2D_BIAS = 5,          /* double / float * */
    RT_TEXTURE2D_GAIN = 6,          /* double / float * */
    /* (int32 width, int32 height, int32 mode, unsigned char **pixels):
     * renders a new RGBA image for width and height of at least 2 and mode 1
     * (alpha from the colour map) or 2 (alpha 0); otherwise nothing. */
    RT_TEXTURE2D_RENDER = 10,
    /* (unsigned char **pixels): releases a rendered image, sets it null. */
    RT_TEXTURE2D_RELEASE = 11
};

/* The pattern bits, shared by 2D and 3D textures. */
enum rt_texture2d_bit {
    RT_TEXTURE2D_PATTERN_BIT = 0x1,
    RT_TEXTURE2D_PATTERN_SCALE_BIT = 0x2,
    RT_TEXTURE2D_TURBULENCE_BIT = 0x4,
    RT_TEXTURE2D_DETAIL_BIT = 0x8,
    RT_TEXTURE2D_BIAS_BIT = 0x10,
    RT_TEXTURE2D_GAIN_BIT = 0x20
};

/* rt_texture3d_interface; RT_SCALED is ignored. */
enum rt_texture3d_token {
    RT_TEXTURE3D_PATTERN = 1,       /* int32 / int32 * */
    RT_TEXTURE3D_PATTERN_SCALE = 2, /* double / float * */
    RT_TEXTURE3D_TURBULENCE = 3,    /* double / float * */
    RT_TEXTURE3D_DETAIL = 4,        /* double / float * */
    RT_TEXTURE3D_BIAS = 5,          /* double / float * */
    RT_TEXTURE3D_GAIN = 6,          /* double / float * */
    RT_TEXTURE3D_SOLID_SCALE = 7,   /* float[3] / float[3] */
    RT_TEXTURE3D_SOLID_OFFSET = 8,  /* float[3] / float[3] */
    RT_TEXTURE3D_SOLID_ROTATION = 9 /* float[3] / float[3] */
};

enum rt_texture3d_bit {
    RT_TEXTURE3D_PATTERN_BIT = 0x1,
    RT_TEXTURE3D_PATTERN_SCALE_BIT = 0x2,
    RT_TEXTURE3D_TURBULENCE_BIT = 0x4,
    RT_TEXTURE3D_DETAIL_BIT = 0x8,
    RT_TEXTURE3D_BIAS_BIT = 0x10,
    RT_TEXTURE3D_GAIN_BIT = 0x20,
    RT_TEXTURE3D_SOLID_SCALE_BIT = 0x80,
    RT_TEXTURE3D_SOLID_OFFSET_BIT = 0x100,
    RT_TEXTURE3D_SOLID_ROTATION_BIT = 0x200
};

/* rt_mapping_interface; RT_SCALED is ignored. */
enum rt_mapping_token {
    RT_MAPPING_IMAGE_NAME = 1,   /* string / char[64] */
    RT_MAPPING_PROJECTION = 2,   /* int32 / int32 * */
    RT_MAPPING_ORIGIN = 3,       /* float[3] / float[3] */
    RT_MAPPING_AXIS_U = 4,       /* float[3] / float[3] */
    RT_MAPPING_AXIS_V = 5,       /* float[3] / float[3] */
    RT_MAPPING_AXIS_W = 6,       /* float[3] / float[3] */
    RT_MAPPING_SAMPLE_FLAGS = 7, /* int32 / int32 * */
    RT_MAPPING_UV_SCALE = 8,     /* float[2] / float[2] */
    RT_MAPPING_UV_OFFSET = 9,    /* float[2] / float[2] */
    RT_MAPPING_UV_ROTATION = 10, /* double / float * */
    RT_MAPPING_REPEAT_U = 11,    /* double / float * */
    RT_MAPPING_REPEAT_V = 12     /* double / float * */
};

enum rt_mapping_bit {
    RT_MAPPING_PROJECTION_BIT = 0x1,
    RT_MAPPING_IMAGE_NAME_BIT = 0x2,
    /* Also set when the image name goes from empty to non-empty or back. */
    RT_MAPPING_IMAGE_PRESENCE_BIT = 0x4,
    RT_MAPPING_ORIGIN_BIT = 0x8,
    RT_MAPPING_AXIS_U_BIT = 0x10,
    RT_MAPPING_AXIS_V_BIT = 0x20,
    RT_MAPPING_AXIS_W_BIT = 0x40,
    RT_MAPPING_UV_SCALE_BIT = 0x80,
    RT_MAPPING_UV_OFFSET_BIT = 0x100,
    RT_MAPPING_UV_ROTATION_BIT = 0x200,
    RT_MAPPING_REPEAT_U_BIT = 0x400,
    RT_MAPPING_REPEAT_V_BIT = 0x800,
    RT_MAPPING_SAMPLE_FLAGS_BIT = 0x1000
};

/* rt_image_interface; RT_SCALED is ignored. */
enum rt_image_token {
    RT_IMAGE_NAME = 1,      /* string / char[64] */
    RT_IMAGE_FILE_NAME = 2, /* string / char[256] */
    /* The image description as a memory block, as RT_MATERIAL_BLOCK. */
    RT_IMAGE_BLOCK = 3,
    RT_IMAGE_PIXELS = 4,        /* unsigned char * / unsigned char ** */
    RT_IMAGE_FORMAT = 5,        /* int32 / int32 * */
    RT_IMAGE_WIDTH = 6,         /* int32 / int32 * */
    RT_IMAGE_HEIGHT = 7,        /* int32 / int32 * */
    RT_IMAGE_PALETTE = 8,       /* 1024 bytes copied in / copied out */
    RT_IMAGE_LOADED_DETAIL = 9, /* double / float * */
    /* No argument: release, then load, through the callback; each failure
     * counts into the result. */
    RT_IMAGE_RELOAD = 10,
    RT_IMAGE_RELEASE = 11,         /* no argument: release the pixels */
    RT_IMAGE_RELOAD_ON_DETAIL = 12 /* int32 / int32 * */
};

enum rt_image_bit { RT_IMAGE_NAME_BIT = 0x1, RT_IMAGE_FILE_NAME_BIT = 0x2 };

/* rt_colormap_interface; RT_SCALED is ignored. */
enum rt_colormap_token {
    RT_COLORMAP_NAME = 1, /* string, made unique / char[64] */
    /* The whole colour map as a memory block, as RT_MATERIAL_BLOCK. */
    RT_COLORMAP_BLOCK = 2
};

enum rt_colormap_bit { RT_COLORMAP_NAME_BIT = 0x2 };

/* The mask of a record loaded from a memory block. */
#define RT_MODIFIED_ALL 0xffffffffu

typedef struct rt_scene rt_scene;
typedef struct rt_object rt_object;
typedef struct rt_material rt_material;
typedef struct rt_texture rt_texture;
typedef struct rt_texture2d rt_texture2d;
typedef struct rt_texture3d rt_texture3d;
typedef struct rt_mapping rt_mapping;
typedef struct rt_image rt_image;
typedef struct rt_colormap rt_colormap;

/* Memory hooks: allocate returns count*size zero-filled bytes; resize
 * returns the moved block; release frees a block (null is allowed). */
typedef void *(*rt_allocate_hook)(size_t count, size_t size);
typedef void *(*rt_resize_hook)(void *block, size_t size);
typedef void (*rt_release_hook)(void *block);

/* The host's image callback: operation RT_IMAGE_OP_LOAD stores pixels,
 * width, height and format (and may set loaded_detail and palette) through
 * rt_image_interface; RT_IMAGE_OP_RELEASE releases the pixels it loaded.
 * Returns 0 on success. */
typedef int (*rt_image_callback)(rt_scene *scene, rt_image *image, const char *file_name,
                                 float detail, int operation, void *callback_data);

typedef void (*rt_material_visitor)(rt_scene *scene, rt_material *material, void *user);
typedef void (*rt_colormap_visitor)(rt_scene *scene, rt_colormap *colormap, void *user);
typedef void (*rt_image_visitor)(rt_scene *scene, rt_image *image, void *user);

/* ------------------------------------------------------------------ */
/* Records                                                             */
/* ------------------------------------------------------------------ */

/* The scene context. */
struct rt_scene {
    rt_material *default_material; /* what objects fall back to */
    rt_colormap *default_colormap; /* copied into every new 2D/3D texture */
    void *cameras;                 /* renderer lists, untouched here */
    void *lights;
    void *environments;
    void *styles;
    rt_material *materials;              /* material registry, newest first */
    rt_colormap *colormaps;              /* colour-map registry, newest first */
    rt_image *images;                    /* image registry, newest first */
    rt_object *objects;                  /* scene objects, newest first */
    float image_detail;                  /* detail level handed to the image callback */
    char error_text[RT_ERROR_TEXT_SIZE]; /* last message, last one wins */
    rt_image_callback image_callback;    /* may be null */
    void *image_callback_data;
    uint32_t image_bytes; /* bytes of pixels loaded through the callback */
};

/* A scene object: holds the material it is drawn with. */
struct rt_object {
    rt_object *next;
    rt_material *material;
};

struct rt_material {
    char name[RT_NAME_SIZE];
    rt_material *next;
    rt_scene *scene;
    float diffuse_colour[3]; /* red, green, blue, 0 to 1 */
    float aux_colour[3];
    float ambient_colour[3];
    float ambient;
    float diffuse;
    float specular;
    float specular_exponent;
    float specular_colour[3];
    float specular_mix;
    float specular_threshold;
    int32_t shading_flags;
    float transmission_colour[3];
    int32_t shading_model;
    uint32_t *aux_values; /* owned, may be null */
    uint32_t aux_value_count;
    float shadow_cast;
    float shadow_receive;
    float reflection_colour[3];
    float refraction_index;
    rt_texture *textures; /* ordered texture list */
    uint32_t modified;
};

struct rt_texture {
    rt_texture *next;
    rt_scene *scene;
    int32_t kind; /* RT_TEXTURE_NO_SOURCE, _SOURCE_3D, _SOURCE_MAPPING */
    int32_t operation;
    int32_t target;
    float amount;
    int32_t enabled;
    void *source;     /* rt_texture3d or rt_mapping, as kind says; owned */
    int32_t position; /* 1-based place in the material's list */
    uint32_t modified;
};

struct rt_texture2d {
    rt_scene *scene;
    int32_t pattern;
    float pattern_scale;
    float turbulence;
    float detail;
    float bias;
    float gain;
    rt_colormap *colormap; /* owned, never registered */
    /* Remap coefficients derived from bias and gain (rt_texture2d_derive):
     * k1 = 2 - 1/bias, k2 = 1/bias - 1, k3 = 4 - 2/gain, k4 = 1/gain - 2. */
    float derived[4];
    uint32_t modified;
};

struct rt_texture3d {
    rt_scene *scene;
    int32_t pattern;
    float pattern_scale;
    float turbulence;
    float detail;
    float bias;
    float gain;
    rt_colormap *colormap; /* owned, never registered */
    float solid_scale[3];
    float solid_offset[3];
    float solid_rotation[3];
    float frame[3][3]; /* derived by the renderer; left zero here */
    uint32_t modified;
};

struct rt_mapping {
    rt_scene *scene;
    int32_t projection;
    float origin[3];
    float axis_u[3];
    float axis_v[3];
    float axis_w[3];
    rt_texture2d *texture2d; /* owned; takes precedence over the image */
    char image_name[RT_NAME_SIZE];
    int32_t sample_flags;
    float repeat_u;
    float repeat_v;
    float uv_scale[2];
    float uv_offset[2];
    float uv_rotation;
    float frame[3][3];        /* derived by the renderer */
    float uv_transform[2][2]; /* derived by the renderer */
    rt_image *image;          /* resolved by the renderer, not owned */
    uint32_t modified;
};

struct rt_image {
    rt_scene *scene;
    rt_image *next;
    char name[RT_NAME_SIZE];
    char file_name[RT_FILE_NAME_SIZE];
    unsigned char *pixels; /* rows from the top, pixels interleaved */
    int32_t width;
    int32_t height;
    int32_t format; /* RT_IMAGE_RGBA, _RGB, _GREY, _INDEXED */
    int32_t reload_on_detail;
    float loaded_detail;
    int32_t owns_pixels; /* non-zero: released with the release hook */
    uint32_t byte_size;  /* counted into scene->image_bytes while loaded */
    unsigned char palette[256][4];
    uint32_t modified;
    /* The encoded stream (a JPEG file's bytes) the pixels were decoded
     * from, owned, or null; it stands for the pixels whose fingerprint it
     * was kept with (rt_image_set_encoded). */
    unsigned char *encoded;
    uint32_t encoded_length;
    uint64_t encoded_fingerprint;
};

/* Entry i is (position[i], color[i], alpha[i], interpolation[i]), kept
 * sorted by ascending position. */
struct rt_colormap {
    rt_colormap *next;
    rt_scene *scene;
    char name[RT_NAME_SIZE];
    int32_t count;
    int32_t capacity;
    float (*color)[3];
    float *position;
    float *alpha;
    int32_t *interpolation;
    uint32_t modified;
};

/* ------------------------------------------------------------------ */
/* Library-wide                                                        */
/* ------------------------------------------------------------------ */

/* Replaces the three memory hooks together; a null slot restores that
 * slot's default (calloc, realloc, free). */
RTLIB_API void rt_set_memory_hooks(rt_allocate_hook allocate, rt_resize_hook resize,
                                   rt_release_hook release);
/* Allocation through the current hooks, for code that hands blocks to or
 * takes blocks from the library. */
RTLIB_API void *rt_allocate(size_t count, size_t size);
RTLIB_API void *rt_resize(void *block, size_t size);
RTLIB_API void rt_release(void *block);

/* The scene's last message ("" when none); null scene gives "". */
RTLIB_API const char *rt_last_error(const rt_scene *scene);
/* Replaces the scene's message with a printf-style text, cut to fit. */
RTLIB_API void rt_set_error(rt_scene *scene, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

/* Scene contexts for callers without a host: the default material, a
 * black-to-white default colour map, image_detail 1 and no callback.
 * Freeing releases every record the scene owns. */
RTLIB_API rt_scene *rt_scene_new(void);
RTLIB_API void rt_scene_free(rt_scene **scene);
/* Held names: while a scene's names are held, this copy of the library
 * keeps an index of the names its material and colour-map registries
 * carry, in memory of its own (never in the scene, which is the host's),
 * built from the registries on first need and dropped on release; making a
 * name unique then costs no walk of the registry.  A filter holds the
 * current window's scene for the length of one command: the host, and any
 * other copy of the library, change the registries only between commands.
 * Outside a hold every name is made unique by walking the registry.  Holds
 * nest (each hold is released once); holding another scene first drops the
 * index of the one held; freeing a held scene drops its index. */
RTLIB_API void rt_scene_hold_names(rt_scene *scene);
RTLIB_API void rt_scene_release_names(rt_scene *scene);
/* Pushes a new scene object drawn with material at the head of objects. */
RTLIB_API rt_object *rt_scene_add_object(rt_scene *scene, rt_material *material);

/* Registry walks: return the number of records; when visit is given it is
 * called for each from the head, and may remove the record it is given. */
RTLIB_API int rt_foreach_material(rt_scene *scene, rt_material_visitor visit, void *user);
RTLIB_API int rt_foreach_colormap(rt_scene *scene, rt_colormap_visitor visit, void *user);
RTLIB_API int rt_foreach_image(rt_scene *scene, rt_image_visitor visit, void *user);

/* ------------------------------------------------------------------ */
/* Materials                                                           */
/* ------------------------------------------------------------------ */

RTLIB_API rt_material *rt_material_new(rt_scene *scene);
RTLIB_API rt_material *rt_material_find(rt_scene *scene, const char *name);
RTLIB_API rt_material *rt_material_add(rt_scene *scene, const char *name);
RTLIB_API rt_material *rt_material_get(rt_scene *scene, const char *name);
RTLIB_API void rt_material_link(rt_scene *scene, rt_material *material);
RTLIB_API void rt_material_remove(rt_scene *scene, rt_material **material);
RTLIB_API void rt_material_free(rt_material **material);
RTLIB_API rt_material *rt_material_duplicate(const rt_material *material);
RTLIB_API int rt_material_interface(rt_material *material, int token, ...);

RTLIB_API rt_texture *rt_material_add_texture(rt_material *material, int position);
RTLIB_API rt_texture *rt_material_texture(const rt_material *material, int index);
RTLIB_API int rt_material_texture_count(const rt_material *material);
RTLIB_API void rt_material_remove_texture(rt_material *material, rt_texture **texture);
RTLIB_API void rt_material_remove_texture_at(rt_material *material, int index);

/* ------------------------------------------------------------------ */
/* Textures                                                            */
/* ------------------------------------------------------------------ */

RTLIB_API rt_texture *rt_texture_new(rt_scene *scene);
RTLIB_API rt_mapping *rt_texture_make_mapping(rt_texture *texture);
RTLIB_API rt_texture3d *rt_texture_make_texture3d(rt_texture *texture);
RTLIB_API rt_mapping *rt_texture_mapping(const rt_texture *texture);
RTLIB_API rt_texture3d *rt_texture_texture3d(const rt_texture *texture);
RTLIB_API void rt_texture_free(rt_texture **texture);
RTLIB_API rt_texture *rt_texture_duplicate(const rt_texture *texture);
RTLIB_API int rt_texture_interface(rt_texture *texture, int token, ...);

RTLIB_API rt_texture2d *rt_texture2d_new(rt_scene *scene);
RTLIB_API rt_colormap *rt_texture2d_colormap(const rt_texture2d *texture);
RTLIB_API void rt_texture2d_free(rt_texture2d **texture);
RTLIB_API rt_texture2d *rt_texture2d_duplicate(const rt_texture2d *texture);
RTLIB_API int rt_texture2d_interface(rt_texture2d *texture, int token, ...);

RTLIB_API rt_texture3d *rt_texture3d_new(rt_scene *scene);
RTLIB_API rt_colormap *rt_texture3d_colormap(const rt_texture3d *texture);
RTLIB_API void rt_texture3d_free(rt_texture3d **texture);
RTLIB_API rt_texture3d *rt_texture3d_duplicate(const rt_texture3d *texture);
RTLIB_API int rt_texture3d_interface(rt_texture3d *texture, int token, ...);

/* ------------------------------------------------------------------ */
/* Mappings                                                            */
/* ------------------------------------------------------------------ */

RTLIB_API rt_mapping *rt_mapping_new(rt_scene *scene);
RTLIB_API rt_texture2d *rt_mapping_make_texture2d(rt_mapping *mapping);
RTLIB_API rt_texture2d *rt_mapping_texture2d(const rt_mapping *mapping);
RTLIB_API void rt_mapping_free(rt_mapping **mapping);
RTLIB_API rt_mapping *rt_mapping_duplicate(const rt_mapping *mapping);
RTLIB_API int rt_mapping_interface(rt_mapping *mapping, int token, ...);

/* ------------------------------------------------------------------ */
/* Images                                                              */
/* ------------------------------------------------------------------ */

RTLIB_API rt_image *rt_image_new(rt_scene *scene);
RTLIB_API rt_image *rt_image_find(rt_scene *scene, const char *name);
RTLIB_API rt_image *rt_image_get(rt_scene *scene, const char *name);
/* Load, release and refresh the pixels through the callback: 0 or -1. */
RTLIB_API int rt_image_load(rt_image *image);
RTLIB_API int rt_image_unload(rt_image *image);
RTLIB_API int rt_image_refresh(rt_image *image);
RTLIB_API void rt_image_free(rt_image **image);
/* Gives the image a copy of `pixels` (rows from the top, interleaved, format
 * RT_IMAGE_RGBA, _RGB or _GREY) that the library owns: release and reload
 * keep them (there is no file to reload from), rt_image_free frees them.
 * Pixels loaded before are released first.  0, or -1 (bad size or format,
 * no memory, a failed release); on failure the image is unchanged. */
RTLIB_API int rt_image_set_pixels(rt_image *image, const unsigned char *pixels, int32_t width,
                                  int32_t height, int32_t format);
/* Keeps a copy of the encoded stream (the bytes of a JPEG file, say) that
 * the image's present pixels were decoded from, so that an unchanged image
 * can be written again as the same bytes.  0, or -1 (no pixels, no stream,
 * no memory; the image then keeps no stream).  New pixels (set, loaded or
 * released) leave the stream behind. */
RTLIB_API int rt_image_set_encoded(rt_image *image, const unsigned char *stream, uint32_t length);
/* The stream kept by rt_image_set_encoded while the pixels, their size and
 * format are still the ones it was kept with (checked over every pixel
 * byte), with its length; null otherwise. */
RTLIB_API const unsigned char *rt_image_encoded(const rt_image *image, uint32_t *length);
RTLIB_API int rt_image_interface(rt_image *image, int token, ...);

/* ------------------------------------------------------------------ */
/* Colour maps                                                         */
/* An entry is exchanged as five floats: position, red, green, blue,   */
/* alpha; the interpolation word travels separately.                   */
/* ------------------------------------------------------------------ */

RTLIB_API rt_colormap *rt_colormap_new(rt_scene *scene);
RTLIB_API rt_colormap *rt_colormap_find(rt_scene *scene, const char *name);
RTLIB_API rt_colormap *rt_colormap_add(rt_scene *scene, const char *name);
RTLIB_API rt_colormap *rt_colormap_get(rt_scene *scene, const char *name);
RTLIB_API void rt_colormap_link(rt_scene *scene, rt_colormap *colormap);
RTLIB_API void rt_colormap_remove(rt_scene *scene, rt_colormap **colormap);
RTLIB_API void rt_colormap_free(rt_colormap **colormap);
RTLIB_API rt_colormap *rt_colormap_duplicate(const rt_colormap *colormap);
RTLIB_API int rt_colormap_count(const rt_colormap *colormap);
RTLIB_API void rt_colormap_reserve(rt_colormap *colormap, int entries);
RTLIB_API void rt_colormap_clear(rt_colormap *colormap);
/* 0, or -1 when the map is full (nothing changes). */
RTLIB_API int rt_colormap_append(rt_colormap *colormap, const float entry[5], int interpolation);
/* The entry's index after sorting, or -1 for an index out of range. */
RTLIB_API int rt_colormap_set_entry(rt_colormap *colormap, int index, const float entry[5],
                                    int interpolation);
/* 0, or -1 for an index out of range (nothing written). */
RTLIB_API int rt_colormap_get_entry(const rt_colormap *colormap, int index, float entry[5],
                                    int *interpolation);
/* Index of the entry at position, or -1 when the map is full. */
RTLIB_API int rt_colormap_insert_at(rt_colormap *colormap, float position);
/* 0, or -1 for an index out of range. */
RTLIB_API int rt_colormap_remove_entry(rt_colormap *colormap, int index);
RTLIB_API int rt_colormap_nearest(const rt_colormap *colormap, float position, float tolerance);
RTLIB_API void rt_colormap_copy(const rt_colormap *source, rt_colormap *destination);
/* The colour (and alpha, when alpha is not null) the map shows at value. */
RTLIB_API void rt_colormap_sample(const rt_colormap *colormap, float value, float colour[3],
                                  float *alpha);
RTLIB_API int rt_colormap_interface(rt_colormap *colormap, int token, ...);

/* ------------------------------------------------------------------ */
/* Field tables                                                        */
/* The value fields of five kinds' token interfaces, each with the     */
/* name scene documents give it, so that a caller can read and write   */
/* every field by name through the interface without a list of its     */
/* own.                                                                */
/* ------------------------------------------------------------------ */

/* The kinds that list their fields. */
enum rt_field_kind {
    RT_FIELDS_MATERIAL = 1,  /* rt_material_interface */
    RT_FIELDS_TEXTURE = 2,   /* rt_texture_interface */
    RT_FIELDS_MAPPING = 3,   /* rt_mapping_interface */
    RT_FIELDS_TEXTURE2D = 4, /* rt_texture2d_interface */
    RT_FIELDS_TEXTURE3D = 5  /* rt_texture3d_interface */
};

/* How a listed field's value travels through the interface (set / get). */
enum rt_field_form {
    RT_FIELD_INTEGER = 1, /* int32 / int32 * */
    RT_FIELD_FLAG = 2,    /* int32 0 or 1 / int32 *; true or false by name */
    RT_FIELD_NUMBER = 3,  /* double / float * */
    RT_FIELD_FLOATS = 4,  /* const float[count] / float[count] */
    RT_FIELD_TEXT = 5     /* string, cut to count - 1 characters / char[count] */
};

/* The most floats, and text bytes, that a listed field holds. */
#define RT_FIELD_FLOATS_MAX 3
#define RT_FIELD_TEXT_MAX RT_FILE_NAME_SIZE

typedef struct rt_field_info {
    const char *key; /* the document's name: "diffuse_colour"; static text */
    int token;       /* the field's token: RT_MATERIAL_DIFFUSE_COLOUR */
    int form;        /* an rt_field_form */
    /* Floats of RT_FIELD_FLOATS (at most RT_FIELD_FLOATS_MAX), bytes of
     * RT_FIELD_TEXT with the terminator (at most RT_FIELD_TEXT_MAX), else 0. */
    int count;
} rt_field_info;

/* How many fields kind lists (0 for a kind that is not an rt_field_kind).
 * Not listed: a material's name (given by rt_material_add), actions, and
 * the pixel and block fields. */
RTLIB_API int rt_field_count(int kind);
/* Stores the index-th (from 0) listed field of kind in info: 0, or -1 for
 * an unknown kind or an index out of range (info untouched).  The order is
 * the library's and fixed. */
RTLIB_API int rt_field_at(int kind, int index, rt_field_info *info);

#ifdef __cplusplus
}
#endif

#if __has_include("rtlib/records.h")
#include "rtlib/records.h"
#endif
#if __has_include("rtlib/procedural.h")
#include "rtlib/procedural.h"
#endif

#endif /* RTLIB_RTLIB_H */
