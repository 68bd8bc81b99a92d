// shape_material.cpp -- the material of an imported shape record's texture
// chunks.
#include "transfer/shape_material.h"

#include "host/rizodova.h"

namespace {

// The material of the shape record being read; null until its first
// texture chunk.  Module-wide, as the read cursor: one import at a time.
rt_material *gRecordMaterial = nullptr;
// Runs on across shape records: starting or ending a record's material leaves it alone, and only
// resetPassedOverTextureChunks clears it.
long long gPassedOver = 0;

}  // namespace

void beginShapeRecordMaterial() { gRecordMaterial = nullptr; }

void endShapeRecordMaterial() { gRecordMaterial = nullptr; }

bool recordMaterialFull() {
    // No material yet counts as not full, so a record's first texture chunk can still create one.
    if (!gRecordMaterial || rt_material_texture_count(gRecordMaterial) < kMostRecordTextures)
        return false;
    ++gPassedOver;
    return true;
}

void resetPassedOverTextureChunks() { gPassedOver = 0; }

long long passedOverTextureChunks() { return gPassedOver; }

rt_material *shapeRecordMaterial(rt_scene *scene, HostShape *shape) {
    if (!gRecordMaterial) gRecordMaterial = rt_material_add(scene, shape->shapeName);
    return gRecordMaterial;
}

rt_mapping *addMappedTexture(rt_material *material, const MappingFrame &f) {
    // Positions start at 1: with two textures held, the new one goes in at 3.
    rt_texture *texture =
        rt_material_add_texture(material, rt_material_texture_count(material) + 1);
    rt_mapping *mapping = texture ? rt_texture_make_mapping(texture) : nullptr;
    if (!mapping) {
        // A texture left without its mapping would still count towards the limit and shift the
        // position of the next one.
        rt_material_remove_texture(material, &texture);
        return nullptr;
    }
    rt_mapping_interface(mapping, RT_MAPPING_PROJECTION, f.projection, RT_MAPPING_AXIS_U, f.axisU,
                         RT_MAPPING_AXIS_V, f.axisV, RT_MAPPING_AXIS_W, f.axisW,
                         RT_MAPPING_UV_SCALE, f.uvScale, RT_MAPPING_UV_ROTATION,
                         double(f.uvRotation), RT_END);
    return mapping;
}

void dropRecordTexture(rt_scene *scene, rt_material *material, rt_mapping *mapping) {
    if (!material) return;
    const int count = rt_material_texture_count(material);
    rt_texture *last = count > 0 ? rt_material_texture(material, count) : nullptr;
    // With a null mapping, addMappedTexture has already taken its texture out, so the last one
    // belongs to an earlier chunk and stays.
    if (mapping && last && rt_texture_mapping(last) == mapping)
        rt_material_remove_texture(material, &last);
    if (rt_material_texture_count(material) == 0) {
        // Cleared before the removal, or the record's next texture chunk would append to a
        // material that is gone.
        if (material == gRecordMaterial) gRecordMaterial = nullptr;
        rt_material_remove(scene, &material);
    }
}

void attachShapeMaterial(HostShape *shape, rt_material *material) {
    char name[RT_NAME_SIZE] = {};
    // Read back from the library, since making the name unique can leave it different from
    // shapeName.
    rt_material_interface(material, RT_GET | RT_MATERIAL_NAME, name, RT_END);
    _TRUN_AttacheMatiereRecurs(shape, name);
}
