// texture_chunks.h -- the texture chunks ("MAPP", "TX2D") of a shape record.
#ifndef VORPLUG_TRANSFER_TEXTURE_CHUNKS_H
#define VORPLUG_TRANSFER_TEXTURE_CHUNKS_H

#include "host/types.h"
#include "shell/filter_state.h"

// Writes the texture chunks of the shape's material to state->outFile;
// the result is not used by the callers.
int writeTextureChunks(FilterState *state, HostShape *shape);

// Within one export each image is loaded and compressed once: from
// rememberWrittenImages() on, an image's first MAPP remembers the bytes it
// was written as (up to 64 images), and every further MAPP of it gets those
// bytes.  forgetWrittenImages() (at the end of the export) drops them,
// removing their temporary files; outside an export nothing is remembered.
void rememberWrittenImages();
void forgetWrittenImages();

#endif  // VORPLUG_TRANSFER_TEXTURE_CHUNKS_H
