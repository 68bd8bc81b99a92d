// shape_material.h -- the material the texture chunks of a shape record
// give their shape.
//
// The texture chunks of one shape record make one material as the export
// writes them (its image textures as "MAPP" chunks, then at most one
// "TX2D" that ends the list): the first texture chunk creates it with
// rt_material_add, named after the shape and made unique (an existing
// material of that name is never reused), and each chunk appends its
// mapped texture to it, so the textures stand in file order.  A "TX2D"
// ends the material: a texture chunk after it begins a new one, so a
// record of two "TX2D" chunks gets two materials and the later attach is
// the one the host keeps.  Once a chunk's texture is whole the host
// attaches the material to the shape.  A record without texture chunks
// makes no material.  The material takes at most kMostRecordTextures
// textures; later image chunks for it are read and passed over (counted
// for a warning), so a record of a great many chunks costs one pass.
#ifndef VORPLUG_TRANSFER_SHAPE_MATERIAL_H
#define VORPLUG_TRANSFER_SHAPE_MATERIAL_H

#include "host/types.h"
#include "rtlib/rtlib.h"
#include "transfer/mapping_frame.h"

inline constexpr int kMostRecordTextures = 256;

// Starts a new shape record: its first texture chunk makes a new material.
void beginShapeRecordMaterial();

// Whether the record's material holds its most textures: the chunk is then
// passed over and counted (passedOverTextureChunks, reset with
// resetPassedOverTextureChunks at the start of an import).
bool recordMaterialFull();
void resetPassedOverTextureChunks();
long long passedOverTextureChunks();

// The material of the record being read, made now (named after the shape)
// when this is its first texture chunk or the one after a "TX2D"; null when
// the library cannot make it.
rt_material *shapeRecordMaterial(rt_scene *scene, HostShape *shape);

// A "TX2D" ended the material: the next texture chunk makes a new one.
void endShapeRecordMaterial();

// A new texture after the material's others, with a mapping placed by the
// frame (one call for the mapping's values); null when the library cannot
// make either (nothing of it is then left in the material).
rt_mapping *addMappedTexture(rt_material *material, const MappingFrame &frame);

// Undoes a texture chunk that could not be made whole: its texture leaves
// the material, and a material it had made leaves the library, so nothing
// half-made is attached or kept.
void dropRecordTexture(rt_scene *scene, rt_material *material, rt_mapping *mapping);

// The host attaches the material, by its final name, to the shape.
void attachShapeMaterial(HostShape *shape, rt_material *material);

#endif  // VORPLUG_TRANSFER_SHAPE_MATERIAL_H
