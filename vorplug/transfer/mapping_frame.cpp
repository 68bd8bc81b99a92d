// mapping_frame.cpp -- the placement values shared by the texture chunks.
#include "transfer/mapping_frame.h"

#include "format/writer.h"

// Moves a mapping's placement values from the library into a MappingFrame, then to the export file
// in two parts, so a chunk can put other fields between them. The write order must match the one
// readFields expects.
MappingFrame getMappingFrame(rt_mapping *mapping) {
    MappingFrame frame;
    rt_mapping_interface(mapping, RT_GET | RT_MAPPING_PROJECTION, &frame.projection,
                         RT_GET | RT_MAPPING_AXIS_U, frame.axisU, RT_GET | RT_MAPPING_AXIS_V,
                         frame.axisV, RT_GET | RT_MAPPING_AXIS_W, frame.axisW,
                         RT_GET | RT_MAPPING_UV_SCALE, frame.uvScale,
                         RT_GET | RT_MAPPING_UV_ROTATION, &frame.uvRotation, RT_END);
    return frame;
}

void writeFrameAxes(OutputStream *file, const MappingFrame &frame) {
    writeInt32(file, frame.projection);
    writeSwapped(file, frame.axisU, 3, 4);
    writeSwapped(file, frame.axisV, 3, 4);
    writeSwapped(file, frame.axisW, 3, 4);
}

// Takes 12 bytes; written straight after the 40 of writeFrameAxes, it completes the run in "MAPP".
void writeFrameUv(OutputStream *file, const MappingFrame &frame) {
    writeSwapped(file, frame.uvScale, 2, 4);
    writeFloat32(file, frame.uvRotation);
}
