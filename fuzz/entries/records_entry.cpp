// records_entry.cpp -- loads and saves of the material library's saved
// records through the block tokens of the three interfaces.
#include "entries.h"

#include <cstring>

#include "rtlib/rtlib.h"

namespace {

// One kind of record: how to make a fresh one in a scene and how to move a
// block in and out of it through its interface.
struct RecordKind {
    void *(*make)(rt_scene *scene, const char *name);
    void (*load)(void *record, const void *block, uint32_t size);
    void (*save)(void *record, void **block, uint32_t *size);
};

const RecordKind kKinds[] = {
    {[](rt_scene *s, const char *n) -> void * { return rt_material_add(s, n); },
     [](void *r, const void *b, uint32_t n) {
         rt_material_interface(static_cast<rt_material *>(r), RT_MATERIAL_BLOCK, b, n, RT_END);
     },
     [](void *r, void **b, uint32_t *n) {
         rt_material_interface(static_cast<rt_material *>(r), RT_GET | RT_MATERIAL_BLOCK, b, n,
                               RT_END);
     }},
    {[](rt_scene *s, const char *n) -> void * { return rt_image_get(s, n); },
     [](void *r, const void *b, uint32_t n) {
         rt_image_interface(static_cast<rt_image *>(r), RT_IMAGE_BLOCK, b, n, RT_END);
     },
     [](void *r, void **b, uint32_t *n) {
         rt_image_interface(static_cast<rt_image *>(r), RT_GET | RT_IMAGE_BLOCK, b, n, RT_END);
     }},
    {[](rt_scene *s, const char *n) -> void * { return rt_colormap_add(s, n); },
     [](void *r, const void *b, uint32_t n) {
         rt_colormap_interface(static_cast<rt_colormap *>(r), RT_COLORMAP_BLOCK, b, n, RT_END);
     },
     [](void *r, void **b, uint32_t *n) {
         rt_colormap_interface(static_cast<rt_colormap *>(r), RT_GET | RT_COLORMAP_BLOCK, b, n,
                               RT_END);
     }},
};

// Loads `block` into a fresh record and saves what was loaded; the saved
// block (null when the save failed) belongs to the caller.
void loadThenSave(const RecordKind &kind, rt_scene *scene, const char *name, const void *block,
                  uint32_t size, void **saved, uint32_t *savedSize) {
    void *record = kind.make(scene, name);
    if (!record) reportFault("no record");
    kind.load(record, block, size);
    *saved = nullptr;
    *savedSize = 0;
    kind.save(record, saved, savedSize);
}

}  // namespace

int fuzzMaterialRecords(const uint8_t *data, size_t size) {
    if (size == 0 || size - 1 > UINT32_MAX) return 0;
    const RecordKind &kind = kKinds[data[0] % 3];
    rt_scene *scene = rt_scene_new();
    if (!scene) reportFault("no scene");

    void *first = nullptr;
    uint32_t firstSize = 0;
    loadThenSave(kind, scene, "loaded", data + 1, static_cast<uint32_t>(size - 1), &first,
                 &firstSize);
    if (!first) reportFault("the save of a loaded record handed back no block");

    // What a save writes, a load must take back whole: saving it again gives
    // the same bytes.
    void *second = nullptr;
    uint32_t secondSize = 0;
    loadThenSave(kind, scene, "reloaded", first, firstSize, &second, &secondSize);
    if (!second) reportFault("the save of a reloaded record handed back no block");
    if (secondSize != firstSize || std::memcmp(first, second, firstSize) != 0)
        reportFault("a saved record does not load back to the same record");

    rt_release(first);
    rt_release(second);
    rt_scene_free(&scene);
    return 0;
}
