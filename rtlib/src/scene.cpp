// The scene context, the library's roof: a new scene with its defaults,
// its objects, and its release, which frees every kind's records.  Nothing
// below calls up into it.
#include "rt_internal.h"
#include "registry.h"

using namespace rtlib;

// ---- scene context ---------------------------------------------------

namespace {

void fillDefaultColormap(rt_colormap *colormap) {
    static const float black[5] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    static const float white[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    rt_colormap_append(colormap, black, RT_INTERP_LINEAR);
    rt_colormap_append(colormap, white, RT_INTERP_LINEAR);
}

}  // namespace

// Only a failed scene allocation gives null. If the default colour map or material cannot be
// allocated, the scene is still returned with that pointer null, so code using either default has
// to check it.
rt_scene *rt_scene_new(void) {
    rt_scene *scene = static_cast<rt_scene *>(rt_allocate(1, sizeof *scene));
    if (!scene) return nullptr;
    scene->image_detail = 1.0f;
    scene->default_colormap = newNamedColormap(scene, "default");
    if (scene->default_colormap) fillDefaultColormap(scene->default_colormap);
    rt_material *material = static_cast<rt_material *>(rt_allocate(1, sizeof *material));
    if (material) {
        // The defaults go in first and the name is then written directly, so no automatic
        // "Untitled" number is used up. The record is not linked into scene->materials, which is
        // why rt_scene_free releases it separately.
        initMaterialDefaults(material, scene);
        copyString(material->name, sizeof material->name, "default");
    }
    scene->default_material = material;
    return scene;
}

// Pushes at the head, so the list runs from newest to oldest. The material pointer is stored as
// given, null included, and is not freed with the object.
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

void releaseObject(rt_object **object) {
    rt_release(*object);
    *object = nullptr;
}

}  // namespace

void rt_scene_free(rt_scene **sceneRef) {
    if (!sceneRef || !*sceneRef) return;
    rt_scene *scene = *sceneRef;
    // Objects go first because they point at materials. freeRecords clears each list head before
    // freeing, so a record being freed is no longer reachable from its registry.
    freeRecords(&scene->objects, releaseObject);
    freeRecords(&scene->materials, rt_material_free);
    freeRecords(&scene->images, rt_image_free);
    freeRecords(&scene->colormaps, rt_colormap_free);
    // Has to run before the scene is released, since the held indexes are matched against this
    // scene.
    forgetHeldNames(scene);
    rt_material_free(&scene->default_material);
    rt_colormap_free(&scene->default_colormap);
    rt_release(scene);
    *sceneRef = nullptr;
}
