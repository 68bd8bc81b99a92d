// Procedural solid (3D) textures: pattern parameters, the frame of the
// solid pattern and the colour map that colours it.
#include "rt_internal.h"

using namespace rtlib;

// Creates, copies and frees solid-texture records and publishes their parameters through one token
// table. That table supplies the defaults at creation, decides which fields a duplicate receives
// and backs the token interface generated at the end. A texture owns its colour map, so creation
// and duplication return null unless both the record and its map could be made.
rt_texture3d *rt_texture3d_new(rt_scene *scene) {
    rt_texture3d *texture = static_cast<rt_texture3d *>(rt_allocate(1, sizeof *texture));
    if (!texture) return nullptr;
    texture->scene = scene;
    setFieldDefaults(&kTexture3dTokens, texture);
    texture->colormap = newTextureColormap(scene, scene ? scene->default_colormap : nullptr, scene,
                                           "rt_texture3d_new");
    // The caller gets no pointer on this path, so the half-built record has to be released here.
    if (!texture->colormap) {
        rt_release(texture);
        return nullptr;
    }
    return texture;
}

rt_colormap *rt_texture3d_colormap(const rt_texture3d *texture) {
    return texture ? texture->colormap : nullptr;
}

// Takes the address of the caller's pointer so that it can be cleared; a second call through the
// same variable then does nothing.
void rt_texture3d_free(rt_texture3d **textureRef) {
    if (!textureRef || !*textureRef) return;
    // The map goes first because the only pointer to it used here lies in the record released
    // next.
    rt_colormap_free(&(*textureRef)->colormap);
    rt_release(*textureRef);
    *textureRef = nullptr;
}

rt_texture3d *rt_texture3d_duplicate(const rt_texture3d *texture) {
    if (!texture) return nullptr;
    rt_texture3d *copy = static_cast<rt_texture3d *>(rt_allocate(1, sizeof *copy));
    if (!copy) return nullptr;
    copy->scene = texture->scene;
    copyDuplicatedFields(&kTexture3dTokens, copy, texture);
    // The copy's colour map belongs to no scene: it is never registered.
    copy->colormap =
        newTextureColormap(nullptr, texture->colormap, copy->scene, "rt_texture3d_duplicate");
    if (!copy->colormap) {
        rt_release(copy);
        return nullptr;
    }
    return copy;
}

// ---- token interface -------------------------------------------------

#define SOLID(TOKEN, key_, member, ...)                                                          \
    {                                                                                            \
        .key = key_, .token = RT_TEXTURE3D_##TOKEN, .form = Form::Floats,                        \
        .offset = offsetof(rt_texture3d, member), .count = 3, .bit = RT_TEXTURE3D_##TOKEN##_BIT, \
        .flags = kDuplicated, .defaults = {                                                      \
            __VA_ARGS__                                                                          \
        }                                                                                        \
    }

namespace {

// Offset and rotation list a single 0.0f and rely on zero initialisation for the other components;
// a nonzero default has to be written three times, as the scale does with 4.0f.
const Field kFields[] = {
    RT_PATTERN_FIELDS(TEXTURE3D, rt_texture3d, kDuplicated),
    SOLID(SOLID_SCALE, "solid_scale", solid_scale, 4.0f, 4.0f, 4.0f),
    SOLID(SOLID_OFFSET, "solid_offset", solid_offset, 0.0f),
    SOLID(SOLID_ROTATION, "solid_rotation", solid_rotation, 0.0f),
};

}  // namespace

#undef SOLID

// No derive callback is passed, and creation and duplication likewise compute nothing from the
// fields once they are set.
const TokenTable rtlib::kTexture3dTokens =
    makeTokenTable<rt_texture3d>("rt_texture3d_interface", kFields);

RTLIB_TOKEN_INTERFACE(rt_texture3d_interface, rt_texture3d, kTexture3dTokens)
