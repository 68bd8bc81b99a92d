// shape_material.h -- the material an imported texture chunk gives its
// shape.
//
// Every texture chunk of a shape record ("TX2D", "MAPP") creates a new
// material of the current scene, named after the shape and made unique
// (an existing material of that name is never reused), holding one texture
// at position 1 with the texture defaults; the host then attaches it to
// the shape.
#ifndef VORPLUG_TRANSFER_SHAPE_MATERIAL_H
#define VORPLUG_TRANSFER_SHAPE_MATERIAL_H

#include "host/types.h"
#include "rtlib/rtlib.h"

// The scene context of the host's current window, or null.
rt_scene *currentMaterialScene();

// Creates the material in `scene` and returns its texture; `name` receives
// the material's final name.
rt_texture *newShapeMaterialTexture(rt_scene *scene, HostShape *shape,
                                    char (&name)[RT_NAME_SIZE]);

// Has the host attach the material named `name` to the shape.
void attachShapeMaterial(HostShape *shape, const char *name);

#endif // VORPLUG_TRANSFER_SHAPE_MATERIAL_H
