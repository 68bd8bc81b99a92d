// Image record: an image's name, file name and reload rule; never its
// pixels. A load replaces the description only when the whole record has
// been read, so a failed load leaves the image untouched.
#include "records_internal.h"

#include <cstring>

using namespace rtlib;

namespace {

constexpr const char *kRecord = "image";
// The version takes 2 bytes, the reload rule and end word 8, which leaves 4 for each string beside
// what reservedLength adds.
constexpr uint32_t kFixedBytes = 18;
constexpr uint32_t kNameField = sizeof(rt_image::name);
constexpr uint32_t kFileField = sizeof(rt_image::file_name);

uint32_t reservedLength(const char *text, uint32_t field) {
    // A length of zero still reserves 4 bytes, as rt_write_mapping does for its image name.
    const uint32_t n = rt_stream_string_length(text, field);
    return n ? n : 4;
}

}  // namespace

int rt_image_save(rt_image *image, void **block, uint32_t *size) {
    *block = nullptr;
    *size = 0;
    if (!image) return 1;
    // All the room is reserved here, so the puts below go unchecked and finishSave is given a
    // plain 0.
    rt_stream *s = rt_stream_new(kFixedBytes + reservedLength(image->name, kNameField) +
                                 reservedLength(image->file_name, kFileField));
    if (!s) return 1;
    rt_stream_put_version(s, kVersion);
    rt_stream_put_string(s, image->name, kNameField);
    rt_stream_put_string(s, image->file_name, kFileField);
    rt_stream_put_int(s, image->reload_on_detail);
    rt_stream_put_end(s);
    return finishSave(&s, 0, block, size);
}

int rt_image_load_block(rt_image *image, const void *block, uint32_t size) {
    if (!image) return -1;
    rt_scene *scene = image->scene;
    rt_stream *s = openReader(block, size);
    if (!s) return fail(scene, "out of memory in %s record\n", kRecord);

    char name[kNameField];
    char fileName[kFileField];
    // The copies start from the current strings, so bytes a read leaves unwritten go back
    // unchanged.
    std::memcpy(name, image->name, kNameField);
    std::memcpy(fileName, image->file_name, kFileField);
    int32_t reload = 0;
    // Each step runs only while result is 0, so the first failure's message survives and every
    // path reaches closeReader.
    int result = readVersion(s, scene, kRecord);
    if (result == 0) result = readString(s, scene, kRecord, name, kNameField);
    if (result == 0) result = readString(s, scene, kRecord, fileName, kFileField);
    // Covers the reload rule and the end word together; after this check nothing can fail, and the
    // image may be changed.
    if (result == 0 && rt_stream_remaining(s) < 8) result = truncatedFailure(scene, kRecord);
    if (result == 0) {
        rt_stream_get_int(s, &reload);
        rt_stream_skip(s, 4);
        std::memcpy(image->name, name, kNameField);
        std::memcpy(image->file_name, fileName, kFileField);
        image->reload_on_detail = reload;
        image->modified = RT_MODIFIED_ALL;
    }
    closeReader(&s);
    return result;
}
