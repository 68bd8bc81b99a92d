// Texture slots: which shading property a texture changes, how, and the
// one source (mapping or 3D texture) it owns.
#include "rt_internal.h"

using namespace rtlib;

// Starts without a source; the table then fills in target 1, operation 1, amount 0.5 and enabled
// 1.
rt_texture *rt_texture_new(rt_scene *scene) {
    rt_texture *texture = static_cast<rt_texture *>(rt_allocate(1, sizeof *texture));
    if (!texture) return nullptr;
    texture->scene = scene;
    texture->kind = RT_TEXTURE_NO_SOURCE;
    setFieldDefaults(&kTextureTokens, texture);
    return texture;
}

namespace {

// Frees the texture's source of whichever kind and leaves it without one.
void freeSource(rt_texture *texture) {
    // kind is the only record of what type source points to, so the two must always change
    // together. The typed local is needed because the free functions take the address of a pointer
    // of their own type.
    if (texture->kind == RT_TEXTURE_SOURCE_MAPPING) {
        rt_mapping *mapping = static_cast<rt_mapping *>(texture->source);
        rt_mapping_free(&mapping);
    } else if (texture->kind == RT_TEXTURE_SOURCE_3D) {
        rt_texture3d *solid = static_cast<rt_texture3d *>(texture->source);
        rt_texture3d_free(&solid);
    }
    texture->source = nullptr;
    texture->kind = RT_TEXTURE_NO_SOURCE;
}

}  // namespace

// The new mapping is made before the old source is freed, so a failed allocation leaves the
// texture unchanged. On success the previous source, of either kind, is gone and pointers to it
// obtained earlier are dangling.
rt_mapping *rt_texture_make_mapping(rt_texture *texture) {
    if (!texture) return nullptr;
    rt_mapping *mapping = rt_mapping_new(texture->scene);
    if (!mapping) return nullptr;
    freeSource(texture);
    texture->source = mapping;
    texture->kind = RT_TEXTURE_SOURCE_MAPPING;
    return mapping;
}

rt_texture3d *rt_texture_make_texture3d(rt_texture *texture) {
    if (!texture) return nullptr;
    rt_texture3d *solid = rt_texture3d_new(texture->scene);
    if (!solid) return nullptr;
    freeSource(texture);
    texture->source = solid;
    texture->kind = RT_TEXTURE_SOURCE_3D;
    return solid;
}

// The texture keeps ownership of the result, which lasts until a new source is made or the texture
// is freed. A texture holding a 3D source gives null here.
rt_mapping *rt_texture_mapping(const rt_texture *texture) {
    if (!texture || texture->kind != RT_TEXTURE_SOURCE_MAPPING) return nullptr;
    return static_cast<rt_mapping *>(texture->source);
}

rt_texture3d *rt_texture_texture3d(const rt_texture *texture) {
    if (!texture || texture->kind != RT_TEXTURE_SOURCE_3D) return nullptr;
    return static_cast<rt_texture3d *>(texture->source);
}

void rt_texture_free(rt_texture **textureRef) {
    if (!textureRef || !*textureRef) return;
    freeSource(*textureRef);
    rt_release(*textureRef);
    *textureRef = nullptr;
}

// The copy gets its own duplicate of the source, so either texture can be freed without affecting
// the other.
rt_texture *rt_texture_duplicate(const rt_texture *texture) {
    if (!texture) return nullptr;
    rt_texture *copy = rt_texture_new(texture->scene);
    if (!copy) return nullptr;
    copyDuplicatedFields(&kTextureTokens, copy, texture);
    if (texture->kind == RT_TEXTURE_SOURCE_MAPPING)
        copy->source = rt_mapping_duplicate(static_cast<const rt_mapping *>(texture->source));
    else if (texture->kind == RT_TEXTURE_SOURCE_3D)
        copy->source = rt_texture3d_duplicate(static_cast<const rt_texture3d *>(texture->source));
    // When duplicating the source fails, the copy is still returned but keeps
    // RT_TEXTURE_NO_SOURCE, so kind never names a source that is not there.
    if (copy->source) copy->kind = texture->kind;
    return copy;
}

// ---- token interface -------------------------------------------------

#define FIELD(member) .offset = offsetof(rt_texture, member)

namespace {

// Each row drives setting, getting, defaults and duplication of one member. scene, kind and source
// have no row, so rt_texture_new and rt_texture_duplicate handle them by hand.
const Field kFields[] = {
    {.key = "target",
     .token = RT_TEXTURE_TARGET,
     .form = Form::Int32,
     FIELD(target),
     .bit = RT_TEXTURE_TARGET_BIT,
     .flags = kDuplicated,
     .defaults = {1}},
    {.key = "operation",
     .token = RT_TEXTURE_OPERATION,
     .form = Form::Int32,
     FIELD(operation),
     .bit = RT_TEXTURE_OPERATION_BIT,
     .flags = kDuplicated,
     .defaults = {1}},
    {.key = "amount",
     .token = RT_TEXTURE_AMOUNT,
     .form = Form::Float,
     FIELD(amount),
     .bit = RT_TEXTURE_AMOUNT_BIT,
     .flags = kDuplicated,
     .defaults = {0.5f}},
    {.key = "enabled",
     .token = RT_TEXTURE_ENABLED,
     .form = Form::Int32,
     FIELD(enabled),
     .bit = RT_TEXTURE_ENABLED_BIT,
     .flags = kDuplicated | kFlag,
     .defaults = {1}},
};

}  // namespace

#undef FIELD

// No changed callback is given, so a set only stores the value and marks its bit in the modified
// mask.
const TokenTable rtlib::kTextureTokens =
    makeTokenTable<rt_texture>("rt_texture_interface", kFields);

// For example, RT_TEXTURE_AMOUNT, 0.25, RT_END stores 0.25 in amount, ORs in RT_TEXTURE_AMOUNT_BIT
// and returns 0. The list must end with RT_END, as nothing else stops the reading.
RTLIB_TOKEN_INTERFACE(rt_texture_interface, rt_texture, kTextureTokens)
