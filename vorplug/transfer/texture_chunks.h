// texture_chunks.h -- the texture chunks ("MAPP", "TX2D") of a shape record.
#ifndef VORPLUG_TRANSFER_TEXTURE_CHUNKS_H
#define VORPLUG_TRANSFER_TEXTURE_CHUNKS_H

#include "host/types.h"
#include "shell/filter_state.h"

// Writes the texture chunks of the shape's material to state->outFile;
// the result is not used by the callers.
int writeTextureChunks(FilterState *state, HostShape *shape);

#endif // VORPLUG_TRANSFER_TEXTURE_CHUNKS_H
