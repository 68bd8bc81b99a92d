// Tokens 10 and 11 of rt_texture2d_interface: a rendered RGBA image of the
// pattern over the unit square, allocated through the library's hooks and
// owned by the caller until it is released.
#include "records_tokens.h"

#include "rtlib/procedural.h"

namespace rtlib {

int renderToken(void *texture2d, int, va_list *args) {
    const int32_t width = va_arg(*args, int32_t);
    const int32_t height = va_arg(*args, int32_t);
    const int32_t mode = va_arg(*args, int32_t);
    unsigned char **pixels = va_arg(*args, unsigned char **);
    if (!pixels || width < 2 || height < 2 || (mode != 1 && mode != 2)) return 0;
    const uint64_t count = uint64_t(uint32_t(width)) * uint64_t(uint32_t(height));
    if (count > SIZE_MAX / 4) {
        *pixels = nullptr;
        return 0;
    }
    auto *image = static_cast<unsigned char *>(rt_allocate(static_cast<size_t>(count), 4));
    *pixels = image;
    if (image)
        rt_texture2d_render(static_cast<rt_texture2d *>(texture2d), image, width, height, mode);
    return 0;
}

int releaseRenderToken(void *, int, va_list *args) {
    unsigned char **pixels = va_arg(*args, unsigned char **);
    if (!pixels) return 0;
    if (*pixels) rt_release(*pixels);
    *pixels = nullptr;
    return 0;
}

}  // namespace rtlib
