// The block tokens of the material, image and colour-map interfaces: one
// argument convention for the three save, load and release forms.
#include "records_tokens.h"

#include "rtlib/records.h"

namespace {

// Reads the token's arguments through a pointer to the caller's va_list, so the caller's own list
// moves on and the next token is read from the right place.
template <typename T>
void blockToken(T *object, int get, va_list *args, int (*save)(T *, void **, uint32_t *),
                int (*load)(T *, const void *, uint32_t)) {
    if (!get) {
        const void *block = va_arg(*args, const void *);
        const uint32_t size = va_arg(*args, uint32_t);
        load(object, block, size);
        return;
    }
    void **block = va_arg(*args, void **);
    uint32_t *size = va_arg(*args, uint32_t *);
    // Both arguments are already taken here, so a null block still leaves the list at the next
    // token.
    if (!block) return;
    if (!size) {
        // rt_release passes over null, so releasing an already cleared block again does nothing.
        rt_release(*block);
        *block = nullptr;
        return;
    }
    save(object, block, size);
}

}  // namespace

namespace rtlib {

int materialBlockToken(void *material, int get, va_list *args) {
    blockToken(static_cast<rt_material *>(material), get, args, rt_material_save, rt_material_load);
    return 0;
}

int imageBlockToken(void *image, int get, va_list *args) {
    blockToken(static_cast<rt_image *>(image), get, args, rt_image_save, rt_image_load_block);
    return 0;
}

int colormapBlockToken(void *colormap, int get, va_list *args) {
    // The record arrives as void *, so this cast fixes T, and the compiler then checks that save
    // and load take that same type.
    blockToken(static_cast<rt_colormap *>(colormap), get, args, rt_colormap_save, rt_colormap_load);
    return 0;
}

}  // namespace rtlib
