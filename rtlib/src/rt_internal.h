// Helpers shared by the library's own source files, in namespace rtlib; not
// part of the public interface (the exported operations are the rt_ ones of
// the public headers, defined with the C linkage those headers give them).
#ifndef RTLIB_RT_INTERNAL_H
#define RTLIB_RT_INTERNAL_H

#include "rtlib/rtlib.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// The name index of one registry (name_index.cpp); the scene keeps one per
// registry.
struct rt_name_index;

namespace rtlib {

// ---- the core (core.cpp) --------------------------------------------

// Length of text, counting at most limit characters.
size_t boundedLength(const char *text, size_t limit);

// Copies src (null counts as "") into dst of capacity bytes, cutting it to
// fit and always terminating it.
void copyString(char *dst, size_t capacity, const char *src);

// Automatic names: "Untitled%d" from the next value of the kind's counter.
void nextMaterialName(char *name);
void nextColormapName(char *name);

// Writes "<interface>: unknown token %d\n" into the scene's error text.
void reportUnknownToken(rt_scene *scene, const char *interfaceName, int token);

// ---- unique names (names.cpp) ----------------------------------------

// A registry as the naming code walks it: its head, how to step from a
// record to the next and read its name, and the slot of the registry's
// name index while the scene's names are held (null: the registry is only
// walked).
struct NameWalk {
    const void *head;
    const void *(*nextOf)(const void *record);
    const char *(*nameOf)(const void *record);
    ::rt_name_index **index;
};

// Gives name (RT_NAME_SIZE bytes, owned by self) the requested name made
// unique among the other records of walk: the base is cut to
// RT_UNIQUE_BASE_MAX characters, and on a clash replaced by
// "<base before its first dot>.N" with the least N that no other record
// carries.  registered says whether self is one of walk's records (its old
// name then leaves the index and the new one joins it).
void makeUniqueName(char *name, const void *self, const NameWalk *walk, const char *requested,
                    bool registered);

// The most names one new record puts into its registry's index: its
// automatic name, the name it is given, and its base's search start.
constexpr std::size_t kNamesPerAdd = 3;
// Whether walk's registry can take `names` more names in its index without
// running short: the index is built when there is none (or it is out of
// step) and made room in.  True for a registry without an index slot.
// False when memory runs short; a new record is then not made, since its
// name could be made unique only by walking the whole registry.
bool namesReserve(const NameWalk *walk, std::size_t names);
// Keeps the name index in step after record was pushed at the head of
// walk's registry (walk->head is record), carrying its name as it is.
void namesPushed(const NameWalk *walk, const void *record);
// Keeps the name index in step after a record carrying name was unlinked
// from walk's registry, whose head was oldHead before (walk->head is the
// head now).
void namesUnlinked(const NameWalk *walk, const void *oldHead, const char *name);
// The slot of the name index of scene's material (or colour-map) registry
// while its names are held (rt_scene_hold_names), else null.
::rt_name_index **heldNameIndex(const ::rt_scene *scene, bool materials);
// Drops the held name indexes when they are scene's (the scene is freed).
void forgetHeldNames(const ::rt_scene *scene);

// ---- the kinds -------------------------------------------------------

// Stores the defaults of a new material in a zero-filled record, without
// taking an automatic name.
void initMaterialDefaults(rt_material *material, rt_scene *scene);

// A freshly allocated colour map with the given name, without taking an
// automatic name.
rt_colormap *newNamedColormap(rt_scene *scene, const char *name);

// A new colour map of `scene` (may be null) holding a copy of `source`
// when one is given; null when memory runs short for the map or for the
// whole copy.
rt_colormap *newColormapCopy(rt_scene *scene, const rt_colormap *source);
// The same for a 2D or 3D texture being made by `operation`: a failure says
// "<operation>: out of memory for the colormap\n" in errorScene's text.
rt_colormap *newTextureColormap(rt_scene *scene, const rt_colormap *source, rt_scene *errorScene,
                                const char *operation);

// ---- token tables ----------------------------------------------------

// How the argument of a field's token travels (set / get).
enum class Form {
    Int32,    // int32 / int32 *
    Float,    // double / float *
    Floats,   // const float[count] / float[count]
    Text,     // string, cut to count bytes / char[count]
    Pointer,  // unsigned char * / unsigned char **
    Bytes,    // count bytes copied in / copied out
    Action,   // the field's action takes its own arguments
};

// Field flags.
constexpr unsigned kScaled = 0x1;      // exchanged on 0 to 255 with RT_SCALED
constexpr unsigned kDuplicated = 0x2;  // copied by the kind's duplicate
constexpr unsigned kFlag = 0x4;        // an Int32 switch, 0 or 1 (false / true by name)

// One token of a kind: where its value lives in the record and how it is
// exchanged.  Null pointers and zero arguments are passed over, as the
// interfaces document; every set ORs bit into the record's mask.
struct Field {
    // The field's name in scene documents ("diffuse_colour"), listed by
    // rt_field_at; null for a field that documents do not carry by name
    // (a material's own name, actions, pixels, blocks).  Only value forms
    // (Int32, Float, Floats, Text) have one.
    const char *key = nullptr;
    int token = 0;
    Form form = Form::Int32;
    size_t offset = 0;       // of the value in the record
    int count = 0;           // floats of Form::Floats, bytes of Form::Text and Form::Bytes
    uint32_t bit = 0;        // mask bit of a set
    unsigned flags = 0;      // kScaled, kDuplicated
    float defaults[3] = {};  // of a new record (value forms)
    // Form::Text: a set goes through this instead of a plain copy.
    void (*setText)(void *record, const char *text) = nullptr;
    // Form::Action: does the token, reading its arguments; returns the
    // failures to count into the interface's result.
    int (*action)(void *record, int get, va_list *args) = nullptr;
};

// The tokens of one kind's interface.
struct TokenTable {
    const char *interfaceName = nullptr;  // for "<name>: unknown token %d\n"
    const Field *fields = nullptr;
    int count = 0;
    size_t sceneOffset = 0;     // of the record's scene pointer
    size_t modifiedOffset = 0;  // of the record's modified mask
    // Called after every set of a value field (not after actions); may be
    // null.
    void (*changed)(void *record) = nullptr;
};

// The table of Record's tokens: named for its interface's messages, over
// fields, with the record's scene and mask where Record keeps them.
template <typename Record, std::size_t N>
constexpr TokenTable makeTokenTable(const char *interfaceName, const Field (&fields)[N],
                                    void (*changed)(void *record) = nullptr) {
    return {interfaceName,
            fields,
            static_cast<int>(N),
            offsetof(Record, scene),
            offsetof(Record, modified),
            changed};
}

extern const TokenTable kMaterialTokens;
extern const TokenTable kTextureTokens;
extern const TokenTable kTexture2dTokens;
extern const TokenTable kTexture3dTokens;
extern const TokenTable kMappingTokens;
extern const TokenTable kImageTokens;
extern const TokenTable kColormapTokens;

// The six pattern fields that 2D and 3D textures share: the same token
// numbers, bits and defaults at the same places of both records.  KIND is
// TEXTURE2D or TEXTURE3D, type the record; flags are added to each.
// clang-format off
#define RT_PATTERN_FIELDS(KIND, type, extra)                                          \
    {.key = "pattern", .token = RT_##KIND##_PATTERN, .form = Form::Int32,             \
     .offset = offsetof(type, pattern), .bit = RT_##KIND##_PATTERN_BIT,               \
     .flags = (extra), .defaults = {1}},                                              \
    {.key = "pattern_scale", .token = RT_##KIND##_PATTERN_SCALE, .form = Form::Float, \
     .offset = offsetof(type, pattern_scale), .bit = RT_##KIND##_PATTERN_SCALE_BIT,   \
     .flags = (extra), .defaults = {10.0f}},                                          \
    {.key = "turbulence", .token = RT_##KIND##_TURBULENCE, .form = Form::Float,       \
     .offset = offsetof(type, turbulence), .bit = RT_##KIND##_TURBULENCE_BIT,         \
     .flags = (extra), .defaults = {0.3f}},                                           \
    {.key = "detail", .token = RT_##KIND##_DETAIL, .form = Form::Float,               \
     .offset = offsetof(type, detail), .bit = RT_##KIND##_DETAIL_BIT,                 \
     .flags = (extra), .defaults = {4.0f}},                                           \
    {.key = "bias", .token = RT_##KIND##_BIAS, .form = Form::Float,                   \
     .offset = offsetof(type, bias), .bit = RT_##KIND##_BIAS_BIT,                     \
     .flags = (extra), .defaults = {0.5f}},                                           \
    {.key = "gain", .token = RT_##KIND##_GAIN, .form = Form::Float,                   \
     .offset = offsetof(type, gain), .bit = RT_##KIND##_GAIN_BIT,                     \
     .flags = (extra), .defaults = {0.5f}}
// clang-format on

// The field of token's field number, or null when the kind has none.
const Field *findField(const TokenTable *table, int token);

// The value of field in record.
inline void *fieldValue(const Field *field, void *record) {
    return static_cast<unsigned char *>(record) + field->offset;
}

// Applies (token, argument) pairs from `token` on up to RT_END, each as
// its field says; an unknown token is reported in the scene's error text
// and takes no argument.  Returns the unknown tokens plus the failures the
// actions report.
int applyTokens(const TokenTable *table, void *record, int token, va_list *args);

// Defines an exported token interface: a null record does nothing, the
// (token, argument) list goes to applyTokens over the kind's table.
#define RTLIB_TOKEN_INTERFACE(function, Record, table)                         \
    int function(Record *record, int token, ...) {                             \
        if (!record) return 0;                                                 \
        va_list args;                                                          \
        va_start(args, token);                                                 \
        const int result = rtlib::applyTokens(&(table), record, token, &args); \
        va_end(args);                                                          \
        return result;                                                         \
    }

// Stores the table's defaults in every value field of record.
void setFieldDefaults(const TokenTable *table, void *record);

// Copies every kDuplicated field from source into copy.
void copyDuplicatedFields(const TokenTable *table, void *copy, const void *source);

// Unlinks an image from its scene's registry when it is there.
void unlinkImage(rt_image *image);

}  // namespace rtlib

#endif
