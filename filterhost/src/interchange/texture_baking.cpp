// texture_baking.cpp -- baked 2D textures and sampled solid textures.
#include "texture_baking.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "command_texture.h"
#include "rtlib/procedural.h"
#include "rtlib/rtlib.h"
#include "session.h"

namespace filterhost {
namespace {

// Turns procedural textures into plain data: a text key, a PNG, or colours at points. The key and
// the solid sampling both read the library's settings into the same small set of values, which
// start at zero. Baking hands the 2D texture straight to the renderer and the PNG encoder. Solid
// sampling instead copies the settings and colour map into a temporary 2D texture, builds one
// rotation matrix, and evaluates that texture at each transformed point.
struct PatternValues {
    int32_t pattern = 0;
    float scale = 0, turbulence = 0, detail = 0, bias = 0, gain = 0;
};

// A null colour map adds nothing, so it gives the same key as an empty one.
void appendColormap(std::string &key, const rt_colormap *colormap) {
    const int count = colormap ? rt_colormap_count(colormap) : 0;
    for (int i = 0; i < count; ++i) {
        float entry[5] = {};
        int interpolation = 0;
        rt_colormap_get_entry(colormap, i, entry, &interpolation);
        char text[160];
        // %a writes the exact binary value, so two entries that differ in the last bit still give
        // different keys, which a rounded decimal would not ensure. The leading bar keeps
        // neighbouring entries apart.
        std::snprintf(text, sizeof text, "|%a %a %a %a %a %d", double(entry[0]), double(entry[1]),
                      double(entry[2]), double(entry[3]), double(entry[4]), interpolation);
        key += text;
    }
}

// A 2D texture of the library freed at the end of its scope.
struct Texture2d {
    rt_texture2d *texture;
    explicit Texture2d(rt_scene *scene) : texture(rt_texture2d_new(scene)) {}
    ~Texture2d() { rt_texture2d_free(&texture); }
    // Copying is barred because two owners would each free the same texture.
    Texture2d(const Texture2d &) = delete;
    Texture2d &operator=(const Texture2d &) = delete;
};

}  // namespace

std::string texture2dKey(rt_texture2d *texture) {
    PatternValues v;
    rt_texture2d_interface(texture, RT_GET | RT_TEXTURE2D_PATTERN, &v.pattern,
                           RT_GET | RT_TEXTURE2D_PATTERN_SCALE, &v.scale,
                           RT_GET | RT_TEXTURE2D_TURBULENCE, &v.turbulence,
                           RT_GET | RT_TEXTURE2D_DETAIL, &v.detail, RT_GET | RT_TEXTURE2D_BIAS,
                           &v.bias, RT_GET | RT_TEXTURE2D_GAIN, &v.gain, RT_END);
    char text[200];
    std::snprintf(text, sizeof text, "%d %a %a %a %a %a", v.pattern, double(v.scale),
                  double(v.turbulence), double(v.detail), double(v.bias), double(v.gain));
    std::string key = text;
    appendColormap(key, rt_texture2d_colormap(texture));
    return key;
}

std::string bakedPng(rt_texture2d *texture, int32_t size) {
    return encodePng(renderTexture2d(texture, size, size, 1), size, size);
}

std::vector<std::array<float, 4>> solidColours(rt_texture3d *texture, const float *points,
                                               size_t count) {
    PatternValues v;
    // These starting values change nothing: scale 1, no offset, no rotation. They stand for any
    // setting the call leaves unwritten.
    float scale[3] = {1, 1, 1}, offset[3] = {}, rotation[3] = {};
    rt_texture3d_interface(
        texture, RT_GET | RT_TEXTURE3D_PATTERN, &v.pattern, RT_GET | RT_TEXTURE3D_PATTERN_SCALE,
        &v.scale, RT_GET | RT_TEXTURE3D_TURBULENCE, &v.turbulence, RT_GET | RT_TEXTURE3D_DETAIL,
        &v.detail, RT_GET | RT_TEXTURE3D_BIAS, &v.bias, RT_GET | RT_TEXTURE3D_GAIN, &v.gain,
        RT_GET | RT_TEXTURE3D_SOLID_SCALE, scale, RT_GET | RT_TEXTURE3D_SOLID_OFFSET, offset,
        RT_GET | RT_TEXTURE3D_SOLID_ROTATION, rotation, RT_END);
    // The library evaluates patterns at a point through its 2D textures: one
    // made for the call with the solid texture's values and colour map.
    Texture2d sampler(texture->scene);
    if (!sampler.texture)
        fail("cannot make a texture to sample a solid texture: " +
             std::string(rt_last_error(texture->scene)));
    // Setting passes the values themselves, as doubles, where the reading call above passes the
    // addresses of floats.
    rt_texture2d_interface(sampler.texture, RT_TEXTURE2D_PATTERN, v.pattern,
                           RT_TEXTURE2D_PATTERN_SCALE, double(v.scale), RT_TEXTURE2D_TURBULENCE,
                           double(v.turbulence), RT_TEXTURE2D_DETAIL, double(v.detail),
                           RT_TEXTURE2D_BIAS, double(v.bias), RT_TEXTURE2D_GAIN, double(v.gain),
                           RT_END);
    rt_colormap *from = rt_texture3d_colormap(texture);
    rt_colormap *to = rt_texture2d_colormap(sampler.texture);
    if (from && to) rt_colormap_copy(from, to);

    // Rotation about x, then y, then z.
    double turn[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        // An angle that is not finite counts as 0, so the turn about that axis drops out and the
        // others still apply.
        const double a =
            std::isfinite(rotation[axis]) ? rotation[axis] * std::numbers::pi / 180 : 0;
        const double c = std::cos(a), s = std::sin(a);
        double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        // The other two axes in cyclic order: 1 and 2 for x, 2 and 0 for y, 0 and 1 for z. This
        // gives a positive angle the same handedness about each axis.
        const int i = (axis + 1) % 3, j = (axis + 2) % 3;
        r[i][i] = c, r[i][j] = -s, r[j][i] = s, r[j][j] = c;
        // The new turn multiplies from the left, so the x rotation reaches the point first. With
        // 90 degrees about x and z, (0, 1, 0) goes to (0, 0, 1) and stays there; the other order
        // would give (-1, 0, 0). A separate matrix is needed because `turn` is still being read.
        double product[3][3] = {};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                for (int k = 0; k < 3; ++k) product[row][col] += r[row][k] * turn[k][col];
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) turn[row][col] = product[row][col];
    }
    std::vector<std::array<float, 4>> colours(count);
    for (size_t n = 0; n < count; ++n) {
        double scaled[3];
        for (int k = 0; k < 3; ++k)
            scaled[k] =
                double(points[n * 3 + size_t(k)]) * (std::isfinite(scale[k]) ? scale[k] : 1.0);
        float at[3];
        for (int row = 0; row < 3; ++row) {
            // The sum starts from the offset, which is therefore neither scaled nor turned:
            // coordinate 3 with scale 2, offset 1 and no rotation gives 7.
            double sum = std::isfinite(offset[row]) ? offset[row] : 0.0;
            for (int k = 0; k < 3; ++k) sum += turn[row][k] * scaled[k];
            at[row] = std::isfinite(sum) ? float(sum) : 0.0f;
        }
        float colour[3] = {}, alpha = 1.0f;
        rt_texture2d_eval(sampler.texture, at[0], at[1], at[2], colour, &alpha);
        // Tested before clamping because clamp lets NaN through. An infinite component also
        // becomes 0, not 1.
        for (int k = 0; k < 3; ++k)
            colours[n][size_t(k)] =
                std::isfinite(colour[k]) ? std::clamp(colour[k], 0.0f, 1.0f) : 0.0f;
        // An alpha that is not finite becomes opaque, so a bad value does not make the vertex
        // vanish.
        colours[n][3] = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f;
    }
    return colours;
}

}  // namespace filterhost
