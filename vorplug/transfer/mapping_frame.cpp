// mapping_frame.cpp -- the placement values shared by the texture chunks.
#include "transfer/mapping_frame.h"

#include "format/writer.h"

MappingFrame getMappingFrame(rt_mapping *mapping)
{
    MappingFrame frame;
    rt_mapping_interface(mapping, RT_GET | 2, &frame.projection, RT_GET | 4, frame.axisU,
                         RT_GET | 5, frame.axisV, RT_GET | 6, frame.axisW, RT_GET | 8,
                         frame.uvScale, RT_GET | 10, &frame.uvRotation, RT_END);
    return frame;
}

void writeFrameAxes(std::FILE *file, const MappingFrame &frame)
{
    writeInt32(file, frame.projection);
    writeSwapped(file, frame.axisU, 3, 4);
    writeSwapped(file, frame.axisV, 3, 4);
    writeSwapped(file, frame.axisW, 3, 4);
}

void writeFrameUv(std::FILE *file, const MappingFrame &frame)
{
    writeSwapped(file, frame.uvScale, 2, 4);
    writeFloat32(file, frame.uvRotation);
}
