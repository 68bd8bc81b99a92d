// shape_material.cpp -- the material of an imported texture chunk.
#include "transfer/shape_material.h"

#include "host/rizodova.h"

// Both chunk readers call addMappedTexture on a material they have just added, and
// attachShapeMaterial once the rest is built. After a null result the material may already hold a
// texture, so the callers remove the whole material.
rt_mapping *addMappedTexture(rt_material *material, const MappingFrame &f)
{
    rt_texture *texture = rt_material_add_texture(material, 1);
    rt_mapping *mapping = texture ? rt_texture_make_mapping(texture) : nullptr;
    if (!mapping)
        return nullptr;
    rt_mapping_interface(mapping, RT_MAPPING_PROJECTION, f.projection, RT_MAPPING_AXIS_U, f.axisU,
                         RT_MAPPING_AXIS_V, f.axisV, RT_MAPPING_AXIS_W, f.axisW,
                         RT_MAPPING_UV_SCALE, f.uvScale, RT_MAPPING_UV_ROTATION,
                         double(f.uvRotation), RT_END);
    return mapping;
}

void attachShapeMaterial(HostShape *shape, rt_material *material)
{
    char name[RT_NAME_SIZE] = {};
    // The final name can differ from the shape's own.
    rt_material_interface(material, RT_GET | RT_MATERIAL_NAME, name, RT_END);
    _TRUN_AttacheMatiereRecurs(shape, name);
}
