// texture_chunks.cpp -- texture chunks of a shape record.
//
// The material library does not yet reach this module, so no shape has
// textures to write for now.
#include "transfer/texture_chunks.h"

int writeTextureChunks(FilterState *state, HostShape *shape)
{
    (void)state;
    (void)shape;
    return 1;
}
