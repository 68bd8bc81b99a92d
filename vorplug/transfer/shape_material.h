// shape_material.h -- the material an imported texture chunk gives its
// shape.
//
// Every texture chunk of a shape record ("TX2D", "MAPP") creates a new
// material of the current scene with rt_material_add, named after the
// shape and made unique (an existing material of that name is never
// reused), holding one mapped texture at position 1; once it is whole the
// host attaches it to the shape.
#ifndef VORPLUG_TRANSFER_SHAPE_MATERIAL_H
#define VORPLUG_TRANSFER_SHAPE_MATERIAL_H

#include "host/types.h"
#include "rtlib/rtlib.h"
#include "transfer/mapping_frame.h"

// The material's texture at position 1 with a mapping placed by the frame
// (one call for the mapping's values); null when the library cannot make
// either.
rt_mapping *addMappedTexture(rt_material *material, const MappingFrame &frame);

// The host attaches the material, by its final name, to the shape.
void attachShapeMaterial(HostShape *shape, rt_material *material);

#endif // VORPLUG_TRANSFER_SHAPE_MATERIAL_H
