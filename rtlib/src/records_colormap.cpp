// Colour map record: the entry count, the entries in the map's order (colour,
// position, alpha, interpolation) and an end word. The reader checks the
// whole record fits before it changes the map.
#include "records_internal.h"

using namespace rtlib;

namespace {

constexpr const char *kRecord = "colormap";
// Three colour floats (12 bytes) plus position, alpha and interpolation at 4 bytes each; it must
// change together with the write and read loops.
constexpr uint32_t kEntryBytes = 24;
constexpr int32_t kMaxEntries = 256;

}  // namespace

int rt_write_colormap(rt_stream *stream, rt_colormap *colormap) {
    // A null map or a count below one is written as a valid record with no entries.
    const int32_t count = colormap && colormap->count > 0 ? colormap->count : 0;
    // The 10 bytes are version (2), count (4) and end word (4), so two entries take 10 + 48 = 58.
    // The sum is made in 64 bits because a large count would wrap in 32 and reserve too little for
    // the unchecked puts.
    const uint64_t bytes = 10 + uint64_t{kEntryBytes} * static_cast<uint64_t>(count);
    if (bytes > UINT32_MAX || rt_stream_reserve(stream, static_cast<uint32_t>(bytes))) return 1;
    rt_stream_put_version(stream, kVersion);
    rt_stream_put_int(stream, count);
    for (int32_t i = 0; i < count; ++i) {
        rt_stream_put_vector(stream, colormap->color[i]);
        rt_stream_put_float(stream, colormap->position[i]);
        rt_stream_put_float(stream, colormap->alpha[i]);
        rt_stream_put_int(stream, colormap->interpolation[i]);
    }
    rt_stream_put_end(stream);
    return 0;
}

int rt_read_colormap(rt_stream *stream, rt_colormap *colormap) {
    if (!colormap) return -1;
    rt_scene *scene = colormap->scene;
    if (int r = readVersion(stream, scene, kRecord)) return r;
    int32_t count = 0;
    if (rt_stream_get_int(stream, &count)) return truncatedFailure(scene, kRecord);
    const uint64_t remaining = rt_stream_remaining(stream);
    // For a count of 2, under 48 bytes left is a bad count, 48 to 51 a truncated record, and 52 or
    // more passes.
    if (count < 0 || count > kMaxEntries ||
        uint64_t{kEntryBytes} * static_cast<uint64_t>(count) > remaining)
        return fail(scene, "bad colormap count %d\n", count);
    if (uint64_t{kEntryBytes} * static_cast<uint64_t>(count) + 4 > remaining)
        return truncatedFailure(scene, kRecord);
    if (count != 0) {
        rt_colormap_reserve(colormap, count);
        // The capacity left by the reserve call decides success; the count changes only
        // afterwards, so it cannot exceed the room.
        if (colormap->capacity < count) return fail(scene, "out of memory in %s record\n", kRecord);
    }
    colormap->count = count;
    for (int32_t i = 0; i < count; ++i) {
        rt_stream_get_vector(stream, colormap->color[i]);
        rt_stream_get_float(stream, &colormap->position[i]);
        rt_stream_get_float(stream, &colormap->alpha[i]);
        rt_stream_get_int(stream, &colormap->interpolation[i]);
    }
    rt_stream_skip(stream, 4);
    return 0;
}

int rt_colormap_save(rt_colormap *colormap, void **block, uint32_t *size) {
    *block = nullptr;
    *size = 0;
    if (!colormap) return 1;
    rt_stream *s = rt_stream_new(0);
    if (!s) return 1;
    // A failed write also goes through finishSave, which frees the stream.
    const int result = rt_write_colormap(s, colormap);
    return finishSave(&s, result, block, size);
}

int rt_colormap_load(rt_colormap *colormap, const void *block, uint32_t size) {
    if (!colormap) return -1;
    rt_stream *s = openReader(block, size);
    if (!s) return fail(colormap->scene, "out of memory in %s record\n", kRecord);
    const int result = rt_read_colormap(s, colormap);
    closeReader(&s);
    return result;
}
