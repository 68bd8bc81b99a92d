// Materials: the material registry, the material token interface and the
// ordered texture list each material owns.
#include "rt_internal.h"
#include "records_tokens.h"
#include "registry.h"

#include <cstring>

using namespace rtlib;

// ---- registry --------------------------------------------------------

namespace {

// Keeps each scene's materials in a linked list with unique naming, and each material's textures
// in an ordered list numbered from 1. Names go through a NameWalk, a view of the list built afresh
// for each operation, and changes to the list are reported to the name helpers so that both stay
// in step. Adding a material reserves name space, creates the record, links it and then names it;
// removing one moves its objects to the default material before freeing it. The field table
// supplies the defaults, the set of duplicated fields and the token interface.
const void *materialNext(const void *record) {
    return static_cast<const rt_material *>(record)->next;
}

const char *materialName(const void *record) {
    return static_cast<const rt_material *>(record)->name;
}

// The walk captures the list head as it is now, so build it after a change to the list and do not
// keep it across one. A null scene gives an empty list.
NameWalk materialWalk(rt_scene *scene) {
    return {scene ? scene->materials : nullptr, materialNext, materialName,
            heldNameIndex(scene, true)};
}

void makeUnique(rt_material *material, const char *requested, bool registered) {
    NameWalk walk = materialWalk(material->scene);
    makeUniqueName(material->name, material, &walk, requested, registered);
}

void pushMaterial(rt_scene *scene, rt_material *material) {
    material->next = scene->materials;
    // The list changes before the walk is built, so the walk already starts at the new material.
    scene->materials = material;
    NameWalk walk = materialWalk(scene);
    namesPushed(&walk, material);
}

bool isRegistered(const rt_scene *scene, const rt_material *material) {
    return inList(scene->materials, material);
}

}  // namespace

// The result belongs to the caller and is not in the registry. Its automatic name is not checked
// against the names in the scene.
rt_material *rt_material_new(rt_scene *scene) {
    rt_material *material = static_cast<rt_material *>(rt_allocate(1, sizeof *material));
    if (!material) return nullptr;
    initMaterialDefaults(material, scene);
    nextMaterialName(material->name);
    return material;
}

rt_material *rt_material_find(rt_scene *scene, const char *name) {
    return scene ? findNamed(scene->materials, name) : nullptr;
}

rt_material *rt_material_add(rt_scene *scene, const char *name) {
    const NameWalk walk = materialWalk(scene);
    // Reserving comes first, so a failure here returns before any material exists or the list
    // changes.
    if (!namesReserve(&walk, kNamesPerAdd)) return nullptr;
    rt_material *material = rt_material_new(scene);
    if (!material) return nullptr;
    if (!scene) {
        // Without a scene the walk is empty and the material stays unregistered, owned by the
        // caller.
        makeUnique(material, name, false);
        return material;
    }
    pushMaterial(scene, material);  // new, so not registered yet
    // Replaces the automatic name from rt_material_new. The material is already linked by now,
    // hence the true.
    makeUnique(material, name, true);
    return material;
}

// A null name is refused here, while rt_material_add passes it on to the naming code.
rt_material *rt_material_get(rt_scene *scene, const char *name) {
    if (!name) return nullptr;
    rt_material *material = rt_material_find(scene, name);
    return material ? material : rt_material_add(scene, name);
}

// Pushes the material as it is, name unchanged; a material already in the
// registry stays where it is, so the list can never loop.
void rt_material_link(rt_scene *scene, rt_material *material) {
    if (!scene || !material || isRegistered(scene, material)) return;
    pushMaterial(scene, material);
}

namespace {

void unlinkMaterial(rt_scene *scene, rt_material *material) {
    // Saved before unlinking, which may change the head; namesUnlinked takes the old head along
    // with a walk over the new list.
    const rt_material *oldHead = scene->materials;
    // A material that was not in the list leaves the name data untouched.
    if (!unlinkRecord(&scene->materials, material)) return;
    NameWalk walk = materialWalk(scene);
    namesUnlinked(&walk, oldHead, material->name);
}

}  // namespace

// Unlinks and frees the material. With a null scene it only frees, so a registered material needs
// its own scene passed here.
void rt_material_remove(rt_scene *scene, rt_material **materialRef) {
    if (!materialRef || !*materialRef) return;
    rt_material *material = *materialRef;
    if (scene) {
        // Removing the default material itself leaves its objects without one
        // rather than on a freed record.
        if (scene->default_material == material) scene->default_material = nullptr;
        // Runs after the default has been cleared if need be. Removing material A while B is the
        // default moves A's objects to B; removing B itself leaves its objects with null.
        for (rt_object *o = scene->objects; o; o = o->next)
            if (o->material == material) o->material = scene->default_material;
        unlinkMaterial(scene, material);
    }
    rt_material_free(materialRef);
}

int rt_foreach_material(rt_scene *scene, rt_material_visitor visit, void *user) {
    return scene ? visitRecords(scene, scene->materials, visit, user) : 0;
}

// ---- life cycle ------------------------------------------------------

namespace {

void freeTextures(rt_material *material) { freeRecords(&material->textures, rt_texture_free); }

}  // namespace

// Frees the textures, the aux values and the record, but does not unlink. A registered material
// goes through rt_material_remove, or the list would keep a pointer to freed memory.
void rt_material_free(rt_material **materialRef) {
    if (!materialRef || !*materialRef) return;
    rt_material *material = *materialRef;
    freeTextures(material);
    rt_release(material->aux_values);
    rt_release(material);
    *materialRef = nullptr;
}

namespace {

// Restores the rule that positions run 1, 2, 3 in list order. Call it after each change to the
// list, since rt_material_texture looks textures up by this number.
void renumber(rt_material *material) {
    int position = 1;
    for (rt_texture *t = material->textures; t; t = t->next) t->position = position++;
}

void copyAuxValues(rt_material *dst, const rt_material *src) {
    if (!src->aux_values || src->aux_value_count == 0) return;
    dst->aux_values = static_cast<uint32_t *>(rt_allocate(src->aux_value_count, sizeof(uint32_t)));
    // On a failed allocation the copy simply has no aux values; the count is set only after the
    // data is in place, so it never promises values that are absent.
    if (!dst->aux_values) return;
    std::memcpy(dst->aux_values, src->aux_values,
                static_cast<size_t>(src->aux_value_count) * sizeof(uint32_t));
    dst->aux_value_count = src->aux_value_count;
}

void copyTextures(rt_material *dst, const rt_material *src) {
    // Points at the link to fill next, so copies are appended in source order without walking the
    // list again.
    rt_texture **tail = &dst->textures;
    for (const rt_texture *t = src->textures; t; t = t->next) {
        rt_texture *copy = rt_texture_duplicate(t);
        // A texture that fails to copy is left out and the rest still follow. If the second of
        // three fails, the renumbering below gives the remaining two positions 1 and 2.
        if (!copy) continue;
        *tail = copy;
        tail = &copy->next;
    }
    renumber(dst);
}

}  // namespace

// The copy keeps the scene pointer but is not registered, and has a fresh automatic name because
// the name entry is not flagged kDuplicated. Link it with rt_material_link if the scene should
// find it.
rt_material *rt_material_duplicate(const rt_material *material) {
    if (!material) return nullptr;
    rt_material *copy = rt_material_new(material->scene);
    if (!copy) return nullptr;
    // diffuse_colour to refraction_index, aux_colour excepted
    copyDuplicatedFields(&kMaterialTokens, copy, material);
    // The aux array and the textures are outside the field table and are copied in depth, so both
    // materials can be freed independently.
    copyAuxValues(copy, material);
    copyTextures(copy, material);
    return copy;
}

// ---- texture list ----------------------------------------------------

rt_texture *rt_material_add_texture(rt_material *material, int position) {
    if (!material) return nullptr;
    rt_texture *texture = rt_texture_new(material->scene);
    if (!texture) return nullptr;
    rt_texture **link = &material->textures;
    // Here position is the number of textures to skip, not the 1-based number used for lookup.
    // Position 0 or below inserts at the front, giving number 1; position 2 in a list of three
    // gives number 3; a value past the end appends.
    for (int i = 0; i < position && *link; ++i) link = &(*link)->next;
    texture->next = *link;
    *link = texture;
    renumber(material);
    return texture;
}

// Lookup is 1-based, so index 0 finds nothing. The material still owns the returned texture.
rt_texture *rt_material_texture(const rt_material *material, int index) {
    if (!material) return nullptr;
    for (rt_texture *t = material->textures; t; t = t->next)
        if (t->position == index) return t;
    return nullptr;
}

int rt_material_texture_count(const rt_material *material) {
    if (!material) return 0;
    int count = 0;
    for (const rt_texture *t = material->textures; t; t = t->next) ++count;
    return count;
}

void rt_material_remove_texture(rt_material *material, rt_texture **textureRef) {
    if (textureRef && *textureRef) {
        rt_texture *texture = *textureRef;
        // Unlinked before it is freed, so the list does not keep a dangling pointer. The texture
        // is freed even when material is null.
        if (material) unlinkRecord(&material->textures, texture);
        rt_texture_free(textureRef);
    }
    if (material) renumber(material);
}

void rt_material_remove_texture_at(rt_material *material, int index) {
    // Only this local pointer is cleared by the removal; other pointers the caller holds to the
    // texture become invalid.
    rt_texture *texture = rt_material_texture(material, index);
    if (texture) rt_material_remove_texture(material, &texture);
}

// ---- token interface -------------------------------------------------

namespace {

void setName(void *material, const char *requested) {
    rt_material *m = static_cast<rt_material *>(material);
    // A name set by token is made unique as in rt_material_add. The scene is tested first because
    // isRegistered reads its list, and the result tells the naming code whether the material is in
    // that list.
    makeUnique(m, requested, m->scene && isRegistered(m->scene, m));
}

}  // namespace

#define FIELD(member) .offset = offsetof(rt_material, member)
#define COPIED (kScaled | kDuplicated)

namespace {

// The two flags are independent: kDuplicated fields are carried by rt_material_duplicate, and
// COPIED adds kScaled. Entries without a key, the name and the block action, are skipped by
// rt_field_count and rt_field_at. A setText function takes the place of a plain text copy where a
// write has side effects, as for the name.
const Field kFields[] = {
    {.token = RT_MATERIAL_NAME,
     .form = Form::Text,
     FIELD(name),
     .count = RT_NAME_SIZE,
     .bit = RT_MATERIAL_NAME_BIT,
     .setText = setName},
    {.key = "diffuse_colour",
     .token = RT_MATERIAL_DIFFUSE_COLOUR,
     .form = Form::Floats,
     FIELD(diffuse_colour),
     .count = 3,
     .bit = RT_MATERIAL_DIFFUSE_COLOUR_BIT,
     .flags = COPIED,
     .defaults = {1.0f, 0.0f, 0.0f}},
    {.key = "ambient_colour",
     .token = RT_MATERIAL_AMBIENT_COLOUR,
     .form = Form::Floats,
     FIELD(ambient_colour),
     .count = 3,
     .bit = RT_MATERIAL_AMBIENT_COLOUR_BIT,
     .flags = COPIED,
     .defaults = {0.3f, 0.3f, 0.3f}},
    {.key = "transmission_colour",
     .token = RT_MATERIAL_TRANSMISSION_COLOUR,
     .form = Form::Floats,
     FIELD(transmission_colour),
     .count = 3,
     .bit = RT_MATERIAL_TRANSMISSION_COLOUR_BIT,
     .flags = COPIED},
    {.key = "reflection_colour",
     .token = RT_MATERIAL_REFLECTION_COLOUR,
     .form = Form::Floats,
     FIELD(reflection_colour),
     .count = 3,
     .bit = RT_MATERIAL_REFLECTION_COLOUR_BIT,
     .flags = COPIED},
    {.key = "ambient",
     .token = RT_MATERIAL_AMBIENT,
     .form = Form::Float,
     FIELD(ambient),
     .bit = RT_MATERIAL_AMBIENT_BIT,
     .flags = COPIED},
    {.key = "diffuse",
     .token = RT_MATERIAL_DIFFUSE,
     .form = Form::Float,
     FIELD(diffuse),
     .bit = RT_MATERIAL_DIFFUSE_BIT,
     .flags = COPIED,
     .defaults = {0.8f}},
    {.key = "specular",
     .token = RT_MATERIAL_SPECULAR,
     .form = Form::Float,
     FIELD(specular),
     .bit = RT_MATERIAL_SPECULAR_BIT,
     .flags = COPIED,
     .defaults = {0.8f}},
    {.key = "specular_colour",
     .token = RT_MATERIAL_SPECULAR_COLOUR,
     .form = Form::Floats,
     FIELD(specular_colour),
     .count = 3,
     .bit = RT_MATERIAL_SPECULAR_COLOUR_BIT,
     .flags = COPIED,
     .defaults = {1.0f, 1.0f, 1.0f}},
    {.key = "specular_threshold",
     .token = RT_MATERIAL_SPECULAR_THRESHOLD,
     .form = Form::Float,
     FIELD(specular_threshold),
     .bit = RT_MATERIAL_SPECULAR_THRESHOLD_BIT,
     .flags = COPIED},
    {.key = "specular_mix",
     .token = RT_MATERIAL_SPECULAR_MIX,
     .form = Form::Float,
     FIELD(specular_mix),
     .bit = RT_MATERIAL_SPECULAR_MIX_BIT,
     .flags = COPIED,
     .defaults = {1.0f}},
    {.key = "specular_exponent",
     .token = RT_MATERIAL_SPECULAR_EXPONENT,
     .form = Form::Float,
     FIELD(specular_exponent),
     .bit = RT_MATERIAL_SPECULAR_EXPONENT_BIT,
     .flags = COPIED,
     .defaults = {120.0f}},
    {.key = "shading_flags",
     .token = RT_MATERIAL_SHADING_FLAGS,
     .form = Form::Int32,
     FIELD(shading_flags),
     .bit = RT_MATERIAL_SHADING_FLAGS_BIT,
     .flags = kDuplicated},
    {.key = "shadow_cast",
     .token = RT_MATERIAL_SHADOW_CAST,
     .form = Form::Float,
     FIELD(shadow_cast),
     .bit = RT_MATERIAL_SHADOW_CAST_BIT,
     .flags = COPIED,
     .defaults = {1.0f}},
    {.key = "shadow_receive",
     .token = RT_MATERIAL_SHADOW_RECEIVE,
     .form = Form::Float,
     FIELD(shadow_receive),
     .bit = RT_MATERIAL_SHADOW_RECEIVE_BIT,
     .flags = COPIED,
     .defaults = {1.0f}},
    {.key = "refraction_index",
     .token = RT_MATERIAL_REFRACTION_INDEX,
     .form = Form::Float,
     FIELD(refraction_index),
     .bit = RT_MATERIAL_REFRACTION_INDEX_BIT,
     .flags = kDuplicated,
     .defaults = {1.0f}},  // never scaled
    {.key = "shading_model",
     .token = RT_MATERIAL_SHADING_MODEL,
     .form = Form::Int32,
     FIELD(shading_model),
     .bit = RT_MATERIAL_SHADING_MODEL_BIT,
     .flags = kDuplicated},
    {.token = RT_MATERIAL_BLOCK, .form = Form::Action, .action = materialBlockToken},
    {.key = "aux_colour",
     .token = RT_MATERIAL_AUX_COLOUR,
     .form = Form::Floats,
     FIELD(aux_colour),
     .count = 3,
     .bit = RT_MATERIAL_AUX_COLOUR_BIT,
     .flags = kScaled},  // not carried by duplicate
};

}  // namespace

#undef FIELD
#undef COPIED

const TokenTable rtlib::kMaterialTokens =
    makeTokenTable<rt_material>("rt_material_interface", kFields);

// Expects a zeroed record and gives no name; rt_material_new adds that afterwards. Starting values
// are changed in kFields, not here: diffuse_colour starts as 1, 0, 0 and specular_exponent as 120.
void rtlib::initMaterialDefaults(rt_material *material, rt_scene *scene) {
    material->scene = scene;
    setFieldDefaults(&kMaterialTokens, material);
}

RTLIB_TOKEN_INTERFACE(rt_material_interface, rt_material, kMaterialTokens)
