// Library core: memory hooks, messages, names, and the scene context that
// owns every registry.
#include "rt_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace rtlib;

// ---- memory hooks ----------------------------------------------------

namespace {

rt_allocate_hook gAllocate = std::calloc;
rt_resize_hook gResize = std::realloc;
rt_release_hook gRelease = std::free;

}  // namespace

void rt_set_memory_hooks(rt_allocate_hook allocate, rt_resize_hook resize,
                         rt_release_hook release) {
    gAllocate = allocate ? allocate : std::calloc;
    gResize = resize ? resize : std::realloc;
    gRelease = release ? release : std::free;
}

void *rt_allocate(size_t count, size_t size) { return gAllocate(count, size); }

void *rt_resize(void *block, size_t size) { return gResize(block, size); }

void rt_release(void *block) {
    if (block) gRelease(block);
}

// ---- messages --------------------------------------------------------

const char *rt_last_error(const rt_scene *scene) { return scene ? scene->error_text : ""; }

void rt_set_error(rt_scene *scene, const char *format, ...) {
    if (!scene || !format) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(scene->error_text, sizeof scene->error_text, format, args);
    va_end(args);
}

void rtlib::reportUnknownToken(rt_scene *scene, const char *interfaceName, int token) {
    rt_set_error(scene, "%s: unknown token %d\n", interfaceName, token);
}

// ---- names -----------------------------------------------------------

namespace {

// Length of text, counting at most limit characters.
size_t boundedLength(const char *text, size_t limit) {
    size_t length = 0;
    while (length < limit && text[length] != '\0') ++length;
    return length;
}

}  // namespace

void rtlib::copyString(char *dst, size_t capacity, const char *src) {
    if (!dst || capacity == 0) return;
    if (!src) src = "";
    size_t length = boundedLength(src, capacity - 1);
    std::memmove(dst, src, length);
    dst[length] = '\0';
}

namespace {

unsigned gMaterialCounter;
unsigned gColormapCounter;

}  // namespace

void rtlib::nextMaterialName(char *name) {
    std::snprintf(name, RT_NAME_SIZE, "Untitled%u", ++gMaterialCounter);
}

void rtlib::nextColormapName(char *name) {
    std::snprintf(name, RT_NAME_SIZE, "Untitled%u", ++gColormapCounter);
}

namespace {

// Whether a record of walk other than self is called name.
int nameTaken(const NameWalk *walk, const void *self, const char *name) {
    for (const void *r = walk->head; r; r = walk->nextOf(r))
        if (r != self && std::strcmp(walk->nameOf(r), name) == 0) return 1;
    return 0;
}

// Formats "<base>.<n>" into name, shortening the base so the suffix always
// fits the field.
void formatSuffixed(char *name, const char *base, unsigned n) {
    char suffix[16];
    int suffix_length = std::snprintf(suffix, sizeof suffix, ".%u", n);
    size_t room = RT_NAME_SIZE - 1 - static_cast<size_t>(suffix_length);
    size_t base_length = boundedLength(base, room);
    std::memcpy(name, base, base_length);
    std::memcpy(name + base_length, suffix, static_cast<size_t>(suffix_length) + 1);
}

}  // namespace

void rtlib::makeUniqueName(char *name, const void *self, const NameWalk *walk,
                           const char *requested) {
    char base[RT_UNIQUE_BASE_MAX + 1];
    // A null request keeps the record's current (automatic) name.
    copyString(base, sizeof base, requested ? requested : name);
    std::memcpy(name, base, std::strlen(base) + 1);
    char *dot = std::strchr(base, '.');
    if (dot) *dot = '\0';
    unsigned counter = 1;
    while (nameTaken(walk, self, name)) formatSuffixed(name, base, counter++);
}

// ---- scene context ---------------------------------------------------

namespace {

void fillDefaultColormap(rt_colormap *colormap) {
    static const float black[5] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    static const float white[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    rt_colormap_append(colormap, black, RT_INTERP_LINEAR);
    rt_colormap_append(colormap, white, RT_INTERP_LINEAR);
}

}  // namespace

rt_scene *rt_scene_new(void) {
    rt_scene *scene = static_cast<rt_scene *>(rt_allocate(1, sizeof *scene));
    if (!scene) return nullptr;
    scene->image_detail = 1.0f;
    scene->default_colormap = newNamedColormap(scene, "default");
    if (scene->default_colormap) fillDefaultColormap(scene->default_colormap);
    rt_material *material = static_cast<rt_material *>(rt_allocate(1, sizeof *material));
    if (material) {
        initMaterialDefaults(material, scene);
        copyString(material->name, sizeof material->name, "default");
    }
    scene->default_material = material;
    return scene;
}

rt_object *rt_scene_add_object(rt_scene *scene, rt_material *material) {
    if (!scene) return nullptr;
    rt_object *object = static_cast<rt_object *>(rt_allocate(1, sizeof *object));
    if (!object) return nullptr;
    object->material = material;
    object->next = scene->objects;
    scene->objects = object;
    return object;
}

namespace {

void freeObjects(rt_scene *scene) {
    rt_object *object = scene->objects;
    while (object) {
        rt_object *next = object->next;
        rt_release(object);
        object = next;
    }
    scene->objects = nullptr;
}

void freeMaterials(rt_scene *scene) {
    rt_material *material = scene->materials;
    scene->materials = nullptr;
    while (material) {
        rt_material *next = material->next;
        material->next = nullptr;
        rt_material_free(&material);
        material = next;
    }
}

void freeColormaps(rt_scene *scene) {
    rt_colormap *colormap = scene->colormaps;
    scene->colormaps = nullptr;
    while (colormap) {
        rt_colormap *next = colormap->next;
        colormap->next = nullptr;
        rt_colormap_free(&colormap);
        colormap = next;
    }
}

void freeImages(rt_scene *scene) {
    rt_image *image = scene->images;
    scene->images = nullptr;
    while (image) {
        rt_image *next = image->next;
        image->next = nullptr;
        rt_image_free(&image);
        image = next;
    }
}

}  // namespace

void rt_scene_free(rt_scene **scene_ref) {
    if (!scene_ref || !*scene_ref) return;
    rt_scene *scene = *scene_ref;
    freeObjects(scene);
    freeMaterials(scene);
    freeImages(scene);
    freeColormaps(scene);
    rt_material_free(&scene->default_material);
    rt_colormap_free(&scene->default_colormap);
    rt_release(scene);
    *scene_ref = nullptr;
}
