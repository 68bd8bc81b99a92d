/*
 * The memory-block and rendered-image tokens of the library's interfaces,
 * served by the saved-record and procedural code. Each takes the token's
 * arguments from the interface's list.
 */
#ifndef RTLIB_RECORDS_TOKENS_H
#define RTLIB_RECORDS_TOKENS_H

#include "rtlib/rtlib.h"

#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Token 18 of rt_material_interface, 3 of rt_image_interface, 2 of
 * rt_colormap_interface. Set: (const void *block, uint32_t size) loads the
 * record from the block. Get: (void **block, uint32_t *size) saves into a
 * new block; with a null size it releases *block and sets it to null. The
 * save or load result shows only in error_text. */
void rt_material_block_token(rt_material *material, int get, va_list *args);
void rt_image_block_token(rt_image *image, int get, va_list *args);
void rt_colormap_block_token(rt_colormap *colormap, int get, va_list *args);

/* Token 10 of rt_texture2d_interface: (int32 width, int32 height, int32
 * mode, unsigned char **pixels). Renders into a new image only for width
 * and height of at least 2 and mode 1 or 2; otherwise *pixels is left as it
 * was. Token 11: (unsigned char **pixels) releases the image and sets the
 * pointer to null. */
void rt_texture2d_render_token(rt_texture2d *texture2d, va_list *args);
void rt_texture2d_release_token(va_list *args);

#ifdef __cplusplus
}
#endif

#endif
