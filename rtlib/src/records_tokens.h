// The memory-block and rendered-image tokens of the library's interfaces,
// served by the saved-record and procedural code. Each takes the token's
// arguments from the interface's list.
#ifndef RTLIB_RECORDS_TOKENS_H
#define RTLIB_RECORDS_TOKENS_H

#include "rtlib/rtlib.h"

#include <cstdarg>

namespace rtlib {

// Actions of the token tables (Field.action): each takes the record,
// whether the token carries RT_GET, and the token's arguments; each returns
// 0 (nothing they do counts into the interface's result).

// RT_MATERIAL_BLOCK, RT_IMAGE_BLOCK, RT_COLORMAP_BLOCK. Set: (const void
// *block, uint32_t size) loads the record from the block. Get: (void
// **block, uint32_t *size) saves into a new block; with a null size it
// releases *block and sets it to null. The save or load result shows only
// in error_text.
int materialBlockToken(void *material, int get, va_list *args);
int imageBlockToken(void *image, int get, va_list *args);
int colormapBlockToken(void *colormap, int get, va_list *args);

// RT_TEXTURE2D_RENDER: (int32 width, int32 height, int32 mode, unsigned
// char **pixels). Renders into a new image only for width and height of at
// least 2 and mode 1 or 2; otherwise *pixels is left as it was.
// RT_TEXTURE2D_RELEASE: (unsigned char **pixels) releases the image and
// sets the pointer to null. RT_GET is ignored by both.
int renderToken(void *texture2d, int get, va_list *args);
int releaseRenderToken(void *texture2d, int get, va_list *args);

}  // namespace rtlib

#endif
