// shape_material.cpp -- the material of an imported texture chunk.
#include "transfer/shape_material.h"

#include "host/rizodova.h"

rt_scene *currentMaterialScene()
{
    return gWindow ? gWindow->materialLibrary : nullptr;
}

rt_texture *newShapeMaterialTexture(rt_scene *scene, HostShape *shape,
                                    char (&name)[RT_NAME_SIZE])
{
    rt_material *material = rt_material_add(scene, shape->shapeName);
    rt_material_interface(material, RT_GET | 1, name, RT_END);
    return rt_material_add_texture(material, 1);
}

void attachShapeMaterial(HostShape *shape, const char *name)
{
    _TRUN_AttacheMatiereRecurs(shape, name);
}
