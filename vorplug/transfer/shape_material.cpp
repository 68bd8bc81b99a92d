// shape_material.cpp -- the material of an imported texture chunk.
#include "transfer/shape_material.h"

#include "host/rizodova.h"

rt_scene *currentMaterialScene()
{
    return gWindow ? gWindow->materialLibrary : nullptr;
}

rt_mapping *addMappedTexture(rt_material *material, const MappingFrame &f)
{
    rt_texture *texture = rt_material_add_texture(material, 1);
    rt_mapping *mapping = texture ? rt_texture_make_mapping(texture) : nullptr;
    if (!mapping)
        return nullptr;
    rt_mapping_interface(mapping, 2, f.projection, 4, f.axisU, 5, f.axisV, 6, f.axisW, 8,
                         f.uvScale, 10, double(f.uvRotation), RT_END);
    return mapping;
}

void attachShapeMaterial(HostShape *shape, rt_material *material)
{
    char name[RT_NAME_SIZE] = {};
    rt_material_interface(material, RT_GET | 1, name, RT_END);
    _TRUN_AttacheMatiereRecurs(shape, name);
}
