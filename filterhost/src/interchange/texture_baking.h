// texture_baking.h -- procedural textures of the material library as what
// the Assimp formats can carry: a 2D texture baked into an image with the
// library's renderer (as `filterhost texture` renders it), a solid texture
// sampled at each vertex into vertex colours.
#ifndef FILTERHOST_TEXTURE_BAKING_H
#define FILTERHOST_TEXTURE_BAKING_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct rt_texture2d;
struct rt_texture3d;

namespace filterhost {

// What decides a 2D texture's pixels (pattern, its values, the colour
// map's entries): textures of equal keys bake to the same image.
std::string texture2dKey(rt_texture2d *texture);

// The PNG file of the texture rendered at size x size, mode 1 (alpha from
// the colour map): the pixels `filterhost texture --size NxN` writes for
// the same values.
std::string bakedPng(rt_texture2d *texture, int32_t size);

// The colour (red, green, blue, alpha; 0 to 1) of the solid texture at each
// point (3 floats each): the point scaled by the texture's solid scale,
// turned by its solid rotation (degrees about x, then y, then z) and moved
// by its solid offset, then evaluated by the library's pattern code with
// the texture's pattern values and colour map.
std::vector<std::array<float, 4>> solidColours(rt_texture3d *texture, const float *points,
                                               size_t count);

}  // namespace filterhost

#endif  // FILTERHOST_TEXTURE_BAKING_H
