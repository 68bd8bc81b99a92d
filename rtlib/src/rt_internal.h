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

/* Reports whether a record other than self in the registry that starts at
 * head carries name; next_of and name_of walk the kind's records. */
typedef struct rt_name_walk {
    const void *head;
    const void *(*next_of)(const void *record);
    const char *(*name_of)(const void *record);
} rt_name_walk;

/* Gives name (RT_NAME_SIZE bytes, owned by self) the requested name made
 * unique among the records of walk: the base is cut to RT_UNIQUE_BASE_MAX
 * characters, and on a clash replaced by "<base before its first dot>.N"
 * with the least N that no other record carries. */
void rt_make_unique_name(char *name, const void *self, const rt_name_walk *walk,
                         const char *requested);

/* Automatic names: "Untitled%d" from the next value of the kind's counter. */
void rt_next_material_name(char *name);
void rt_next_colormap_name(char *name);

/* Writes "<interface>: unknown token %d\n" into the scene's error text. */
void rt_report_unknown_token(rt_scene *scene, const char *interface_name, int token);

/* Stores the defaults of a new material in a zero-filled record, without
 * taking an automatic name. */
void rt_material_init_defaults(rt_material *material, rt_scene *scene);

/* A freshly allocated colour map with the given name, without taking an
 * automatic name. */
rt_colormap *rt_colormap_new_named(rt_scene *scene, const char *name);

/* A new colour map of `scene` (may be null) holding a copy of `source`
 * when one is given. */
rt_colormap *rt_colormap_new_copy(rt_scene *scene, const rt_colormap *source);

/* ---- token tables ---------------------------------------------------- */

/* How the argument of a field's token travels (set / get). */
typedef enum rt_form {
    RT_FORM_INT32,   /* int32 / int32 * */
    RT_FORM_FLOAT,   /* double / float * */
    RT_FORM_FLOATS,  /* const float[count] / float[count] */
    RT_FORM_TEXT,    /* string, cut to count bytes / char[count] */
    RT_FORM_POINTER, /* unsigned char * / unsigned char ** */
    RT_FORM_BYTES,   /* count bytes copied in / copied out */
    RT_FORM_ACTION   /* the field's action takes its own arguments */
} rt_form;

/* Field flags. */
#define RT_FIELD_SCALED 0x1     /* exchanged on 0 to 255 with RT_SCALED */
#define RT_FIELD_DUPLICATED 0x2 /* copied by the kind's duplicate */

/* One token of a kind: where its value lives in the record and how it is
 * exchanged.  Null pointers and zero arguments are passed over, as the
 * interfaces document; every set ORs bit into the record's mask. */
typedef struct rt_field {
    int token = 0;
    rt_form form = RT_FORM_INT32;
    size_t offset = 0;      /* of the value in the record */
    int count = 0;          /* floats of RT_FORM_FLOATS, bytes of _TEXT, _BYTES */
    uint32_t bit = 0;       /* mask bit of a set */
    unsigned flags = 0;     /* RT_FIELD_SCALED, RT_FIELD_DUPLICATED */
    float defaults[3] = {}; /* of a new record (value forms) */
    /* RT_FORM_TEXT: a set goes through this instead of a plain copy. */
    void (*set_text)(void *record, const char *text) = nullptr;
    /* RT_FORM_ACTION: does the token, reading its arguments; returns the
   * failures to count into the interface's result. */
    int (*action)(void *record, int get, va_list *args) = nullptr;
} rt_field;

/* The tokens of one kind's interface. */
typedef struct rt_token_table {
    const char *interface_name = nullptr; /* for "<name>: unknown token %d\n" */
    const rt_field *fields = nullptr;
    int count = 0;
    size_t scene_offset = 0;    /* of the record's scene pointer */
    size_t modified_offset = 0; /* of the record's modified mask */
    /* Called after every set of a value field (not after actions); may be
   * null. */
    void (*changed)(void *record) = nullptr;
} rt_token_table;

extern const rt_token_table rt_material_tokens;
extern const rt_token_table rt_texture_tokens;
extern const rt_token_table rt_texture2d_tokens;
extern const rt_token_table rt_texture3d_tokens;
extern const rt_token_table rt_mapping_tokens;
extern const rt_token_table rt_image_tokens;
extern const rt_token_table rt_colormap_tokens;

/* The six pattern fields that 2D and 3D textures share: the same token
 * numbers, bits and defaults at the same places of both records.  KIND is
 * TEXTURE2D or TEXTURE3D, type the record; flags are added to each. */
#define RT_PATTERN_FIELDS(KIND, type, extra)                                              \
    {.token = RT_##KIND##_PATTERN,                                                        \
     .form = RT_FORM_INT32,                                                               \
     .offset = offsetof(type, pattern),                                                   \
     .bit = RT_##KIND##_PATTERN_BIT,                                                      \
     .flags = (extra),                                                                    \
     .defaults = {1}},                                                                    \
        {.token = RT_##KIND##_PATTERN_SCALE,                                              \
         .form = RT_FORM_FLOAT,                                                           \
         .offset = offsetof(type, pattern_scale),                                         \
         .bit = RT_##KIND##_PATTERN_SCALE_BIT,                                            \
         .flags = (extra),                                                                \
         .defaults = {10.0f}},                                                            \
        {.token = RT_##KIND##_TURBULENCE,                                                 \
         .form = RT_FORM_FLOAT,                                                           \
         .offset = offsetof(type, turbulence),                                            \
         .bit = RT_##KIND##_TURBULENCE_BIT,                                               \
         .flags = (extra),                                                                \
         .defaults = {0.3f}},                                                             \
        {.token = RT_##KIND##_DETAIL,                                                     \
         .form = RT_FORM_FLOAT,                                                           \
         .offset = offsetof(type, detail),                                                \
         .bit = RT_##KIND##_DETAIL_BIT,                                                   \
         .flags = (extra),                                                                \
         .defaults = {4.0f}},                                                             \
        {.token = RT_##KIND##_BIAS,                                                       \
         .form = RT_FORM_FLOAT,                                                           \
         .offset = offsetof(type, bias),                                                  \
         .bit = RT_##KIND##_BIAS_BIT,                                                     \
         .flags = (extra),                                                                \
         .defaults = {0.5f}},                                                             \
    {                                                                                     \
        .token = RT_##KIND##_GAIN, .form = RT_FORM_FLOAT, .offset = offsetof(type, gain), \
        .bit = RT_##KIND##_GAIN_BIT, .flags = (extra), .defaults = {                      \
            0.5f                                                                          \
        }                                                                                 \
    }

/* The field of token's field number, or null when the kind has none. */
const rt_field *rt_find_field(const rt_token_table *table, int token);

/* The value of field in record. */
void *rt_field_value(const rt_field *field, void *record);

/* Applies (token, argument) pairs from `token` on up to RT_END, each as
 * its field says; an unknown token is reported in the scene's error text
 * and takes no argument.  Returns the unknown tokens plus the failures the
 * actions report. */
int rt_apply_tokens(const rt_token_table *table, void *record, int token, va_list *args);

/* Stores the table's defaults in every value field of record. */
void rt_set_field_defaults(const rt_token_table *table, void *record);

/* Copies every RT_FIELD_DUPLICATED field from source into copy. */
void rt_copy_duplicated_fields(const rt_token_table *table, void *copy, const void *source);

/* Unlinks an image from its scene's registry when it is there. */
void rt_image_unlink(rt_image *image);

#ifdef __cplusplus
}
#endif

#endif
