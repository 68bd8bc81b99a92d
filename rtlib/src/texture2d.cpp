// Procedural 2D textures: pattern parameters and the colour map that
// colours them.  The pattern evaluation itself lives with the procedural
// code.
#include "rt_internal.h"
#include "records_tokens.h"

using namespace rtlib;

rt_texture2d *rt_texture2d_new(rt_scene *scene) {
    rt_texture2d *texture = static_cast<rt_texture2d *>(rt_allocate(1, sizeof *texture));
    if (!texture) return nullptr;
    texture->scene = scene;
    setFieldDefaults(&kTexture2dTokens, texture);
    texture->colormap = newTextureColormap(scene, scene ? scene->default_colormap : nullptr, scene,
                                           "rt_texture2d_new");
    if (!texture->colormap) {
        rt_release(texture);
        return nullptr;
    }
    rt_texture2d_derive(texture);
    return texture;
}

rt_colormap *rt_texture2d_colormap(const rt_texture2d *texture) {
    return texture ? texture->colormap : nullptr;
}

void rt_texture2d_free(rt_texture2d **textureRef) {
    if (!textureRef || !*textureRef) return;
    rt_colormap_free(&(*textureRef)->colormap);
    rt_release(*textureRef);
    *textureRef = nullptr;
}

rt_texture2d *rt_texture2d_duplicate(const rt_texture2d *texture) {
    if (!texture) return nullptr;
    rt_texture2d *copy = static_cast<rt_texture2d *>(rt_allocate(1, sizeof *copy));
    if (!copy) return nullptr;
    copy->scene = texture->scene;
    copyDuplicatedFields(&kTexture2dTokens, copy, texture);
    rt_texture2d_derive(copy);
    // The copy's colour map belongs to no scene: it is never registered.
    copy->colormap =
        newTextureColormap(nullptr, texture->colormap, copy->scene, "rt_texture2d_duplicate");
    if (!copy->colormap) {
        rt_release(copy);
        return nullptr;
    }
    return copy;
}

// ---- token interface -------------------------------------------------

namespace {

// Keeps the remap coefficients in step with bias and gain.
void derive(void *texture) { rt_texture2d_derive(static_cast<rt_texture2d *>(texture)); }

const Field kFields[] = {
    RT_PATTERN_FIELDS(TEXTURE2D, rt_texture2d, kDuplicated),
    {.token = RT_TEXTURE2D_RENDER, .form = Form::Action, .action = renderToken},
    {.token = RT_TEXTURE2D_RELEASE, .form = Form::Action, .action = releaseRenderToken},
};

}  // namespace

const TokenTable rtlib::kTexture2dTokens =
    makeTokenTable<rt_texture2d>("rt_texture2d_interface", kFields, derive);

RTLIB_TOKEN_INTERFACE(rt_texture2d_interface, rt_texture2d, kTexture2dTokens)
