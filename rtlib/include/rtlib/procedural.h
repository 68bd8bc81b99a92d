/*
 * Procedural evaluation of the material library: lattice noise and the 2D
 * patterns of rt_texture2d, rendered into RGBA images.
 *
 * The noise tables are module-wide and built on first use; every call runs
 * on the host's thread (the first build is not guarded against two threads).
 */
#ifndef RTLIB_PROCEDURAL_H
#define RTLIB_PROCEDURAL_H

#include "rtlib/rtlib.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Number of entries of the permutation table and of the gradient table. */
#define RT_NOISE_PERMUTATION_SIZE 4096
#define RT_NOISE_GRADIENT_COUNT 267

/* The permutation of 0 .. 4095 behind every noise lookup; null until
 * rt_noise_init has built it (through the library's allocate hook). */
extern RTLIB_API int16_t *noise_permutation;

/* 267 constants in [-1, 1]; the group of four floats starting at a key g
 * (0 .. 255) is (value, x slope, y slope, z slope). */
extern RTLIB_API const float noise_gradients[RT_NOISE_GRADIENT_COUNT];

/* Builds noise_permutation once; later calls do nothing. The shuffle uses a
 * generator of the library's own, seeded with 0 at each build, so every
 * platform and process gets the same table. */
RTLIB_API void rt_noise_init(void);

/* Scalar lattice noise at point (x, y, z), in [-1, 1]. */
RTLIB_API float rt_noise(const float point[3]);

/* Three-component lattice noise at point, written to out; not clamped. */
RTLIB_API void rt_noise_vector(const float point[3], float out[3]);

/* Sum over `octaves` octaves of rt_noise(point * f) / f, f = 1, 2, 4, ...;
 * 0 for a count of 0 or less. */
RTLIB_API float rt_noise_sum(const float point[3], int32_t octaves);

/* Recomputes the four derived remap coefficients of a 2D texture from its
 * current bias and gain. Values at or outside 0 and 1 are taken as the
 * nearest value inside that keeps the remaps finite. */
RTLIB_API void rt_texture2d_derive(rt_texture2d *texture2d);

/* Evaluates texture2d at (u, v, w). colour receives red, green, blue; *alpha
 * must hold the caller's starting alpha and is multiplied by the alpha the
 * colour map yields (patterns that do not use the map leave it as it is);
 * alpha may be null when the caller does not need it. */
RTLIB_API void rt_texture2d_eval(rt_texture2d *texture2d, float u, float v, float w,
                                 float colour[3], float *alpha);

/* Fills width x height RGBA pixels (rows from 0, no padding) with the
 * pattern sampled over the unit square; mode 1 writes the alpha from the
 * texture, mode 2 writes alpha 0. Channels are clamped to 0 .. 255.
 * Does nothing for a null texture or pixel buffer, or a width or height
 * below 1. */
RTLIB_API void rt_texture2d_render(rt_texture2d *texture2d, unsigned char *pixels, int32_t width,
                                   int32_t height, int32_t mode);

#ifdef __cplusplus
}
#endif

#endif
