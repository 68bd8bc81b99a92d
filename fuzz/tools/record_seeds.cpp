// record_seeds.cpp -- writes the seed blocks of the saved-record fuzz target
// into a directory: each file is the kind byte (0 material, 1 image, 2
// colour map) followed by a block that the library saved.
//   fuzz_record_seeds DIR
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "rtlib/rtlib.h"

namespace {

bool writeSeed(const std::string &path, unsigned char kind, void *block, uint32_t size) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fputc(kind, file) != EOF && std::fwrite(block, 1, size, file) == size;
    ok = std::fclose(file) == 0 && ok;
    rt_release(block);
    return ok;
}

void setEntries(rt_colormap *map, int count) {
    rt_colormap_clear(map);
    for (int i = 0; i < count; ++i) {
        const float entry[5] = {float(i) / float(count > 1 ? count - 1 : 1), 0.5f, float(i & 1),
                                0.25f, 1.0f};
        rt_colormap_append(map, entry, 1 + (i & 1));
    }
}

// A material with a texture of every kind: solid, mapped with a 2D
// pattern, mapped image, and one without a source.
rt_material *richMaterial(rt_scene *scene) {
    rt_material *m = rt_material_add(scene, "rich");
    m->diffuse_colour[1] = 0.25f;
    rt_texture *solid = rt_material_add_texture(m, INT_MAX);
    rt_texture3d *t3 = rt_texture_make_texture3d(solid);
    t3->pattern = 9;
    setEntries(t3->colormap, 3);
    rt_texture *wood = rt_material_add_texture(m, INT_MAX);
    rt_mapping *mapping = rt_texture_make_mapping(wood);
    std::strcpy(mapping->image_name, "wood");
    rt_texture2d *t2 = rt_mapping_make_texture2d(mapping);
    t2->pattern = 3;
    setEntries(t2->colormap, 2);
    rt_texture *image = rt_material_add_texture(m, INT_MAX);
    std::strcpy(rt_texture_make_mapping(image)->image_name, "sky");
    rt_material_add_texture(m, INT_MAX);
    return m;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    rt_scene *scene = rt_scene_new();
    void *block = nullptr;
    uint32_t size = 0;
    bool ok = true;

    rt_material_interface(rt_material_add(scene, "plain"), RT_GET | RT_MATERIAL_BLOCK, &block,
                          &size, RT_END);
    ok = writeSeed(dir + "/material-plain", 0, block, size) && ok;
    rt_material_interface(richMaterial(scene), RT_GET | RT_MATERIAL_BLOCK, &block, &size, RT_END);
    ok = writeSeed(dir + "/material-every-texture", 0, block, size) && ok;

    rt_image *image = rt_image_get(scene, "sky");
    rt_image_interface(image, RT_IMAGE_FILE_NAME, "sky.jpg", RT_END);
    rt_image_interface(image, RT_GET | RT_IMAGE_BLOCK, &block, &size, RT_END);
    ok = writeSeed(dir + "/image-sky", 1, block, size) && ok;

    rt_colormap *map = rt_colormap_add(scene, "ramp");
    setEntries(map, 4);
    rt_colormap_interface(map, RT_GET | RT_COLORMAP_BLOCK, &block, &size, RT_END);
    ok = writeSeed(dir + "/colormap-ramp", 2, block, size) && ok;

    rt_scene_free(&scene);
    return ok ? 0 : 1;
}
