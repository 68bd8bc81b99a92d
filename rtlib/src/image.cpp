// Images: named pixel sources whose pixels the host's image callback loads
// and releases; the scene keeps the total of loaded bytes.
#include "rt_internal.h"
#include "records_tokens.h"
#include "registry.h"

#include <cstdint>
#include <cstring>

using namespace rtlib;

namespace {

// Keeps image records in a per-scene list and moves their pixels in and out, either through the
// scene's callback or as a copy the library owns. The owns_pixels flag decides the path: callback
// pixels count towards the scene's image_bytes and are released by the callback, while owned
// pixels are not counted and stay until replaced or the image is freed. An encoded stream can be
// stored beside the pixels and is handed out only while a fingerprint shows they are unchanged.
// The token interface reaches the same load and unload functions.
const char kNoCallback[] = "No rt_image_callback";

}  // namespace

rt_image *rt_image_new(rt_scene *scene) {
    rt_image *image = static_cast<rt_image *>(rt_allocate(1, sizeof *image));
    if (image) image->scene = scene;
    return image;
}

rt_image *rt_image_find(rt_scene *scene, const char *name) {
    return scene ? findNamed(scene->images, name) : nullptr;
}

// Without a scene there is no list to search or join, so each call makes a new unlinked image.
rt_image *rt_image_get(rt_scene *scene, const char *name) {
    rt_image *image = rt_image_find(scene, name);
    if (image) return image;
    image = rt_image_new(scene);
    if (!image) return nullptr;
    copyString(image->name, sizeof image->name, name);
    if (scene) {
        image->next = scene->images;
        scene->images = image;
    }
    return image;
}

int rt_foreach_image(rt_scene *scene, rt_image_visitor visit, void *user) {
    return scene ? visitRecords(scene, scene->images, visit, user) : 0;
}

// ---- pixels through the callback -------------------------------------

namespace {

// A format other than RGBA or RGB counts as one byte per pixel, grey included.
uint32_t bytesPerPixel(int32_t format) {
    switch (format) {
    case RT_IMAGE_RGBA: return 4;
    case RT_IMAGE_RGB: return 3;
    default: return 1;
    }
}

// Dereferences the scene and its callback unchecked, so callers test hasCallback first.
int callBack(rt_image *image, int operation) {
    rt_scene *scene = image->scene;
    return scene->image_callback(scene, image, image->file_name, scene->image_detail, operation,
                                 scene->image_callback_data);
}

int hasCallback(const rt_image *image) { return image->scene && image->scene->image_callback; }

}  // namespace

// Asks the callback to fill the image, then recomputes byte_size from the size and format it left
// there. Success needs both a zero result and non-null pixels; otherwise the scene's total is
// untouched.
int rt_image_load(rt_image *image) {
    if (!image) return -1;
    // Pixels the library holds itself have no file to come back from.
    if (image->owns_pixels && image->pixels) return 0;
    if (!hasCallback(image)) {
        rt_set_error(image->scene, "%s", kNoCallback);
        return -1;
    }
    // Pixels already loaded through the callback are replaced, so their
    // bytes leave the scene's total.
    uint32_t counted = image->pixels && !image->owns_pixels ? image->byte_size : 0;
    if (callBack(image, RT_IMAGE_OP_LOAD) != 0 || !image->pixels) return -1;
    // The old bytes leave only after the load succeeded. With a total of 500, an old size of 300
    // and a new 4 x 5 RGBA image, the total becomes 500 - 300 + 80 = 280.
    image->scene->image_bytes -= counted;
    uint64_t size = uint64_t{static_cast<uint32_t>(image->width)} *
                    static_cast<uint32_t>(image->height) * bytesPerPixel(image->format);
    image->byte_size = static_cast<uint32_t>(size);
    image->scene->image_bytes += image->byte_size;
    return 0;
}

// Having nothing to release counts as success, and so do owned pixels, which stay in place. A
// result of -1 means the pixels are still there and still counted.
int rt_image_unload(rt_image *image) {
    if (!image || !image->pixels) return 0;
    if (image->owns_pixels) return 0;  // kept until the image is freed
    if (!hasCallback(image)) {
        rt_set_error(image->scene, "%s", kNoCallback);
        return -1;
    }
    if (callBack(image, RT_IMAGE_OP_RELEASE) != 0) return -1;
    image->pixels = nullptr;
    image->scene->image_bytes -= image->byte_size;
    return 0;
}

// Makes sure pixels are present and match the scene's detail. Existing pixels are kept unless
// reload_on_detail is set and loaded_detail differs from the scene's value.
int rt_image_refresh(rt_image *image) {
    if (!image) return -1;
    if (image->pixels) {
        if (!image->reload_on_detail) return 0;
        if (image->scene && image->loaded_detail == image->scene->image_detail) return 0;
    }
    if (!hasCallback(image)) return -1;
    // After this unload the pixels are null, so rt_image_load has no old bytes to subtract.
    if (image->pixels && rt_image_unload(image) != 0) return -1;
    return rt_image_load(image);
}

// ---- the encoded stream beside the pixels ----------------------------

namespace {

uint64_t mix(uint64_t h, uint64_t word) {
    h ^= word * 0x9E3779B97F4A7C15ull;
    // Rotates left by 31 bits, so high bits reach the low end before the next multiplication.
    h = (h << 31) | (h >> 33);
    return h * 0xBF58476D1CE4E5B9ull;
}

// A fingerprint of the pixels with their size and format: any change to a
// pixel byte changes it (up to a chance of 2^-64).
uint64_t fingerprint(const rt_image *image) {
    const uint64_t size = uint64_t{static_cast<uint32_t>(image->width)} *
                          static_cast<uint32_t>(image->height) * bytesPerPixel(image->format);
    uint64_t h = mix(mix(0x243F6A8885A308D3ull, size),
                     uint64_t(uint32_t(image->format)) | uint64_t(uint32_t(image->width)) << 32);
    const unsigned char *p = image->pixels;
    uint64_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        // memcpy reads the word without needing p + i to be aligned.
        std::memcpy(&word, p + i, 8);
        h = mix(h, word);
    }
    uint64_t tail = 0;
    // Packs the last 0 to 7 bytes into one word. For 11 bytes, the loop above takes 8 and the
    // remaining 3 land at shifts 0, 8 and 16.
    for (uint64_t k = 0; i < size; ++i, ++k) tail |= uint64_t{p[i]} << (8 * k);
    return mix(h, tail ^ size);
}

void releaseEncoded(rt_image *image) {
    rt_release(image->encoded);
    image->encoded = nullptr;
    image->encoded_length = 0;
    image->encoded_fingerprint = 0;
}

}  // namespace

int rt_image_set_encoded(rt_image *image, const unsigned char *stream, uint32_t length) {
    if (!image) return -1;
    // The old stream goes first, so a call that fails afterwards leaves the image with none.
    releaseEncoded(image);
    if (!image->pixels || image->width <= 0 || image->height <= 0 || !stream || length == 0)
        return -1;
    unsigned char *copy = static_cast<unsigned char *>(rt_allocate(length, 1));
    if (!copy) return -1;
    std::memcpy(copy, stream, length);
    image->encoded = copy;
    image->encoded_length = length;
    // Taken from the pixels as they are now, so the pixels must be in place before the stream is
    // set.
    image->encoded_fingerprint = fingerprint(image);
    return 0;
}

// Hashes the whole pixel block on each call that gets past the null and size checks, so the cost
// grows with the image. The returned stream still belongs to the image.
const unsigned char *rt_image_encoded(const rt_image *image, uint32_t *length) {
    if (length) *length = 0;
    if (!image || !image->encoded || !image->pixels || image->width <= 0 || image->height <= 0 ||
        fingerprint(image) != image->encoded_fingerprint)
        return nullptr;
    if (length) *length = image->encoded_length;
    return image->encoded;
}

int rt_image_set_pixels(rt_image *image, const unsigned char *pixels, int32_t width, int32_t height,
                        int32_t format) {
    if (!image || !pixels || width <= 0 || height <= 0) return -1;
    if (format != RT_IMAGE_RGBA && format != RT_IMAGE_RGB && format != RT_IMAGE_GREY) return -1;
    const uint64_t size = uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height) *
                          bytesPerPixel(format);
    // The product cannot wrap in 64 bits, as (2^31 - 1)^2 * 4 is below 2^64. A grey 65536 x 65536
    // image needs 2^32 bytes, one more than byte_size can hold, and is refused.
    if (size > UINT32_MAX || size > uint64_t{SIZE_MAX}) return -1;
    unsigned char *copy = static_cast<unsigned char *>(rt_allocate(static_cast<size_t>(size), 1));
    if (!copy) return -1;
    // Copied before the old pixels are released, so the source may be the image's own block and a
    // failed allocation changes nothing.
    std::memcpy(copy, pixels, static_cast<size_t>(size));
    if (image->owns_pixels) {
        rt_release(image->pixels);
    } else if (image->pixels && rt_image_unload(image) != 0) {
        // The callback refused to release the old pixels, so the image keeps them and the new copy
        // is dropped.
        rt_release(copy);
        return -1;
    }
    releaseEncoded(image);
    image->pixels = copy;
    image->owns_pixels = 1;
    image->width = width;
    image->height = height;
    image->format = format;
    // Not added to image_bytes, which covers callback pixels only.
    image->byte_size = static_cast<uint32_t>(size);
    image->loaded_detail = image->scene ? image->scene->image_detail : 1.0f;
    return 0;
}

void rtlib::unlinkImage(rt_image *image) {
    if (image->scene) unlinkRecord(&image->scene->images, image);
}

// Unlinks the image from its scene's registry as well, so the registry
// never holds a freed record.
void rt_image_free(rt_image **imageRef) {
    // A failed callback release does not stop the free; the record goes either way.
    if (!imageRef || !*imageRef) return;
    rt_image *image = *imageRef;
    if (image->owns_pixels)
        rt_release(image->pixels);
    else
        (void)rt_image_unload(image);
    releaseEncoded(image);
    unlinkImage(image);
    rt_release(image);
    *imageRef = nullptr;
}

// ---- token interface -------------------------------------------------

namespace {

// RT_IMAGE_RELOAD: no load after a failed release.
int reloadToken(void *image, int get, va_list *args) {
    (void)get;
    (void)args;
    rt_image *record = static_cast<rt_image *>(image);
    // Once this succeeds on callback pixels, the load starts from null pixels. For owned pixels
    // both calls return 0 and change nothing.
    if (rt_image_unload(record) != 0) return 1;
    return rt_image_load(record) != 0 ? 1 : 0;
}

int releaseToken(void *image, int get, va_list *args) {
    (void)get;
    (void)args;
    return rt_image_unload(static_cast<rt_image *>(image)) != 0 ? 1 : 0;
}

}  // namespace

#define FIELD(TOKEN, form_, member) \
    .token = RT_IMAGE_##TOKEN, .form = form_, .offset = offsetof(rt_image, member)

namespace {

// No entry has a key, so these fields are reachable by token only. The palette is a fixed 1024
// bytes, 256 entries of 4.
const Field kFields[] = {
    {FIELD(NAME, Form::Text, name), .count = RT_NAME_SIZE, .bit = RT_IMAGE_NAME_BIT},
    {FIELD(FILE_NAME, Form::Text, file_name), .count = RT_FILE_NAME_SIZE,
     .bit = RT_IMAGE_FILE_NAME_BIT},
    {.token = RT_IMAGE_BLOCK, .form = Form::Action, .action = imageBlockToken},
    {FIELD(PIXELS, Form::Pointer, pixels)},
    {FIELD(FORMAT, Form::Int32, format)},
    {FIELD(WIDTH, Form::Int32, width)},
    {FIELD(HEIGHT, Form::Int32, height)},
    {FIELD(PALETTE, Form::Bytes, palette), .count = 256 * 4},
    {FIELD(LOADED_DETAIL, Form::Float, loaded_detail)},
    {.token = RT_IMAGE_RELOAD, .form = Form::Action, .action = reloadToken},
    {.token = RT_IMAGE_RELEASE, .form = Form::Action, .action = releaseToken},
    {FIELD(RELOAD_ON_DETAIL, Form::Int32, reload_on_detail)},
};

}  // namespace

#undef FIELD

const TokenTable rtlib::kImageTokens = makeTokenTable<rt_image>("rt_image_interface", kFields);

// Also counts the failed releases and loads of RT_IMAGE_RELOAD and
// RT_IMAGE_RELEASE.
RTLIB_TOKEN_INTERFACE(rt_image_interface, rt_image, kImageTokens)
