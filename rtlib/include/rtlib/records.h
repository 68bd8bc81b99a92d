/*
 * Saved records of the material library: materials (with their textures,
 * mappings, 2D and 3D textures and colour maps), images and colour maps as
 * self-contained memory blocks.
 *
 * Every multi-byte value is stored most significant byte first and
 * assembled byte by byte, with no alignment padding. Every record opens
 * with a 2-byte version (always 1). Nested records stand inline without a
 * length, so a reader finds the end of one only by reading it through.
 *
 * Writers return 0, or the number of reservations that failed. Readers
 * return 0, or a negative total: -1 for each record that carries another
 * version, runs past the end of its block or holds a malformed string or
 * entry count; the message of the last failure is in the scene's
 * error_text. Readers never read beyond the block's size, and after a
 * nested record fails the enclosing readers stop.
 */
#ifndef RTLIB_RECORDS_H
#define RTLIB_RECORDS_H

#include "rtlib/rtlib.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One save or load operation. While writing, buffer is the growing block
 * (null until something is reserved) and capacity its allocated size, a
 * multiple of 4; while reading, buffer is the caller's block and capacity
 * its size. cursor is the offset of the next value. */
typedef struct rt_stream {
    unsigned char *buffer;
    uint32_t cursor;
    uint32_t capacity;
} rt_stream;

/* A zeroed stream whose capacity is initial rounded up to a multiple of 4,
 * with a zero-filled buffer of that size (null when it is 0). Returns null
 * when an allocation fails. */
RTLIB_API rt_stream *rt_stream_new(uint32_t initial);

/* Frees the stream object (not its buffer) and sets the reference to null. */
RTLIB_API void rt_stream_free(rt_stream **stream);

/* Grows capacity by n rounded up to a multiple of 4, keeping the content and
 * zero-filling the new room. Returns 0, or 1 when the allocation fails or
 * the capacity would pass 32 bits (the stream is then unchanged). */
RTLIB_API int rt_stream_reserve(rt_stream *stream, uint32_t n);

/* Bytes left between the cursor and the capacity. */
RTLIB_API uint32_t rt_stream_remaining(const rt_stream *stream);

/* Padded length of a string: 0 when empty, else characters + 1 rounded up
 * to a multiple of 4. At most field_size - 1 characters are counted. */
RTLIB_API uint32_t rt_stream_string_length(const char *text, uint32_t field_size);

/* Put operations write at the cursor and move it by the item's width.
 * Each returns 0, or 1 (writing nothing) when the item does not fit in the
 * capacity. */
RTLIB_API int rt_stream_put_version(rt_stream *stream, uint16_t version);
RTLIB_API int rt_stream_put_int(rt_stream *stream, int32_t value);
RTLIB_API int rt_stream_put_float(rt_stream *stream, float value);
RTLIB_API int rt_stream_put_vector(rt_stream *stream, const float value[3]);
RTLIB_API int rt_stream_put_pair(rt_stream *stream, const float value[2]);
RTLIB_API int rt_stream_put_flag(rt_stream *stream, int present);
RTLIB_API int rt_stream_put_end(rt_stream *stream);
RTLIB_API int rt_stream_put_reserved(rt_stream *stream, uint32_t count);
/* The padded length, then the characters, terminator and zero padding
 * (nothing more for an empty string); reads at most field_size - 1
 * characters of text. */
RTLIB_API int rt_stream_put_string(rt_stream *stream, const char *text, uint32_t field_size);

/* Get operations read at the cursor and move it by the item's width. Each
 * returns 0, or -1 when the item runs past the capacity (nothing is read
 * and the cursor stays). */
RTLIB_API int rt_stream_get_version(rt_stream *stream, uint16_t *version);
RTLIB_API int rt_stream_get_int(rt_stream *stream, int32_t *value);
RTLIB_API int rt_stream_get_float(rt_stream *stream, float *value);
RTLIB_API int rt_stream_get_vector(rt_stream *stream, float value[3]);
RTLIB_API int rt_stream_get_pair(rt_stream *stream, float value[2]);
/* Any nonzero word counts as present (1). */
RTLIB_API int rt_stream_get_flag(rt_stream *stream, int *present);
RTLIB_API int rt_stream_skip(rt_stream *stream, uint32_t count);
/* Reads a padded length and its bytes into a field of field_size bytes.
 * Returns 0; -1 when it runs past the capacity; -2 when the length is
 * negative or larger than the field, or the bytes hold no terminating zero.
 * On failure the field is left as it was. */
RTLIB_API int rt_stream_get_string(rt_stream *stream, char *field, uint32_t field_size);

/* Stream-level writers and readers of the nested records. Each writer
 * first reserves room for its own bytes (records nested in it reserve for
 * themselves). */
RTLIB_API int rt_write_texture(rt_stream *stream, rt_texture *texture);
RTLIB_API int rt_read_texture(rt_stream *stream, rt_texture *texture);
RTLIB_API int rt_write_mapping(rt_stream *stream, rt_mapping *mapping);
RTLIB_API int rt_read_mapping(rt_stream *stream, rt_mapping *mapping);
RTLIB_API int rt_write_texture2d(rt_stream *stream, rt_texture2d *texture2d);
RTLIB_API int rt_read_texture2d(rt_stream *stream, rt_texture2d *texture2d);
RTLIB_API int rt_write_texture3d(rt_stream *stream, rt_texture3d *texture3d);
RTLIB_API int rt_read_texture3d(rt_stream *stream, rt_texture3d *texture3d);
RTLIB_API int rt_write_colormap(rt_stream *stream, rt_colormap *colormap);
RTLIB_API int rt_read_colormap(rt_stream *stream, rt_colormap *colormap);

/* Block-level save and load. A save stores a new block (from the library's
 * memory hooks, owned by the caller from then on) and its size, the record
 * length rounded up to a multiple of 4 with zero bytes after the record;
 * when anything could not be allocated it stores null and 0 instead and
 * returns the number of failures. A load reads the caller's block, which it
 * neither changes nor frees. */
RTLIB_API int rt_material_save(rt_material *material, void **block, uint32_t *size);
RTLIB_API int rt_material_load(rt_material *material, const void *block, uint32_t size);
RTLIB_API int rt_image_save(rt_image *image, void **block, uint32_t *size);
/* Loads an image's description from a block (rt_image_load is the
 * operation that loads its pixels through the host's callback). */
RTLIB_API int rt_image_load_block(rt_image *image, const void *block, uint32_t size);
RTLIB_API int rt_colormap_save(rt_colormap *colormap, void **block, uint32_t *size);
RTLIB_API int rt_colormap_load(rt_colormap *colormap, const void *block, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif
