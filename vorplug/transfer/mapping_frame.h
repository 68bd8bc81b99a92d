// mapping_frame.h -- the placement values of a mapping as both texture
// chunks carry them.
//
// "MAPP" holds them in one run (projection, the three axes, UV scale, UV
// rotation); "TX2D" holds the projection and axes first and the UV values
// after the pattern parameters.
#ifndef VORPLUG_TRANSFER_MAPPING_FRAME_H
#define VORPLUG_TRANSFER_MAPPING_FRAME_H

#include <cstdint>

#include "format/writer.h"
#include "rtlib/rtlib.h"

struct MappingFrame {
    int32_t projection = 0;
    float axisU[3] = {};
    float axisV[3] = {};
    float axisW[3] = {};
    float uvScale[2] = {};
    float uvRotation = 0.0f;
};

// The mapping's projection, axes, UV scale and UV rotation, in one call.
MappingFrame getMappingFrame(rt_mapping *mapping);

// Projection (int32) and the nine axis floats.
void writeFrameAxes(OutputStream *file, const MappingFrame &frame);
// UV scale (two floats) and UV rotation.
void writeFrameUv(OutputStream *file, const MappingFrame &frame);

#endif  // VORPLUG_TRANSFER_MAPPING_FRAME_H
