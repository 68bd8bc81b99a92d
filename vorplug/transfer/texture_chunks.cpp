// texture_chunks.cpp -- the texture chunks of a shape record.
//
// The shape's material is found by the name the host stamps on the shape,
// in the scene context of the current window.  Its textures are taken in
// position order: every image mapping becomes a "MAPP" chunk until the
// first procedural (2D) texture, which becomes the "TX2D" chunk and ends
// the list; textures without a mapping are passed over.
#include "transfer/texture_chunks.h"

#include <cmath>

#include "filtershell/material_library.h"
#include "format/writer.h"
#include "host/zureru.h"
#include "rtlib/rtlib.h"
#include "transfer/jpeg_embed.h"
#include "transfer/mapping_frame.h"
#include "transfer/texture2d_chunk.h"

namespace {

constexpr int32_t kStampRender = 0x726e6420;  // 'rnd '
constexpr int32_t kStampShader = 0x73686164;  // 'shad'

rt_material *shapeMaterial(rt_scene *scene, HostShape *shape) {
    const char *name = stampGetData(shape, kStampRender, kStampShader);
    if (name == nullptr || scene == nullptr) return nullptr;
    return rt_material_find(scene, name);
}

int32_t componentsOf(int32_t format) {
    switch (format) {
    case RT_IMAGE_RGBA: return 4;
    case RT_IMAGE_RGB: return 3;
    default: return 1;
    }
}

// Truncation toward zero; values no int32 can hold are held to its range
// and NaN gives 0.
int32_t truncatedRepeat(float value) {
    const double t = std::trunc(double(value));
    if (!(t == t)) return 0;
    if (t >= 2147483647.0) return INT32_MAX;
    if (t <= -2147483648.0) return INT32_MIN;
    return int32_t(t);
}

// The images this export has written so far (the first kMaxWrittenImages
// of them), so that every further MAPP of one gets the same bytes without
// loading and compressing it again: its size and either the stream it was
// compressed to or, for an image with a kept stream, nothing (the kept
// stream is written again).  Only images written whole are remembered.
struct WrittenImage {
    rt_image *image = nullptr;
    int32_t width = 0, height = 0, components = 0;
    JpegStream *stream = nullptr;  // null: the image's kept stream
};
constexpr int kMaxWrittenImages = 64;
WrittenImage gWritten[kMaxWrittenImages];
int gWrittenCount = 0;
bool gRemembering = false;  // within an export (rememberWrittenImages)

const WrittenImage *writtenImage(const rt_image *image) {
    for (int i = 0; image != nullptr && i < gWrittenCount; ++i)
        if (gWritten[i].image == image) return &gWritten[i];
    return nullptr;
}

void remember(const WrittenImage &written) {
    if (gRemembering && written.image != nullptr && gWrittenCount < kMaxWrittenImages)
        gWritten[gWrittenCount++] = written;
    else
        releaseJpegStream(written.stream);
}

void writeImageStream(OutputStream *file, rt_image *image, const WrittenImage &written) {
    uint32_t keptLength = 0;
    const unsigned char *kept = written.stream ? nullptr : rt_image_encoded(image, &keptLength);
    if (kept != nullptr && keptLength <= uint32_t(INT32_MAX)) {
        writeInt32(file, int32_t(keptLength));
        writeBytes(file, kept, keptLength);
    } else {
        writeJpegStream(file, written.stream);
    }
}

// "MAPP": the image's size and components, the placement, the texture's
// target and operation, the repeats, then the image as JPEG: the stream it
// was decoded from when its pixels are unchanged, else a new encoding.
void writeMappingChunk(OutputStream *file, rt_scene *scene, rt_texture *texture,
                       rt_mapping *mapping, const MappingFrame &frame) {
    writeTag(file, "MAPP");
    char imageName[RT_NAME_SIZE] = {};
    rt_mapping_interface(mapping, RT_GET | RT_MAPPING_IMAGE_NAME, imageName, RT_END);
    rt_image *image = rt_image_get(scene, imageName);
    const WrittenImage *before = writtenImage(image);
    int32_t width = 0, height = 0, format = 0, components = 0;
    if (before != nullptr) {
        width = before->width;
        height = before->height;
        components = before->components;
    } else {
        rt_image_interface(image, RT_IMAGE_RELOAD, RT_END);  // reload through the host's callback
        rt_image_interface(image, RT_GET | RT_IMAGE_WIDTH, &width, RT_GET | RT_IMAGE_HEIGHT,
                           &height, RT_GET | RT_IMAGE_FORMAT, &format, RT_END);
        components = componentsOf(format);
    }
    writeInt32(file, width);
    writeInt32(file, height);
    writeInt32(file, components);
    writeFrameAxes(file, frame);
    writeFrameUv(file, frame);

    int32_t target = 0, operation = 0;
    rt_texture_interface(texture, RT_GET | RT_TEXTURE_TARGET, &target,
                         RT_GET | RT_TEXTURE_OPERATION, &operation, RT_END);
    writeInt32(file, target);
    writeInt32(file, operation);
    float repeatU = 0.0f, repeatV = 0.0f;
    rt_mapping_interface(mapping, RT_GET | RT_MAPPING_REPEAT_U, &repeatU,
                         RT_GET | RT_MAPPING_REPEAT_V, &repeatV, RT_END);
    writeInt32(file, truncatedRepeat(repeatU));
    writeInt32(file, truncatedRepeat(repeatV));

    if (before != nullptr) {
        writeImageStream(file, image, *before);
        return;
    }
    // An image decoded from a stream and not changed since is written as
    // that stream, so a file read and written again keeps its images' bytes.
    WrittenImage written{image, width, height, components, nullptr};
    uint32_t keptLength = 0;
    if (const unsigned char *kept = rt_image_encoded(image, &keptLength);
        kept && keptLength <= uint32_t(INT32_MAX)) {
        writeImageStream(file, image, written);
        remember(written);
        return;
    }
    uint8_t *pixels = nullptr;
    rt_image_interface(image, RT_GET | RT_IMAGE_PIXELS, &pixels, RT_END);
    written.stream = makeJpegStream(file, pixels, width, height, components);
    writeJpegStream(file, written.stream);
    if (written.stream != nullptr) remember(written);
}

}  // namespace

void rememberWrittenImages() {
    forgetWrittenImages();
    gRemembering = true;
}

void forgetWrittenImages() {
    for (int i = 0; i < gWrittenCount; ++i) releaseJpegStream(gWritten[i].stream);
    gWrittenCount = 0;
    gRemembering = false;
}

int writeTextureChunks(FilterState *state, HostShape *shape) {
    rt_scene *scene = filtershell::currentMaterialLibrary();
    rt_material *material = shapeMaterial(scene, shape);
    if (material == nullptr) return 1;
    const int count = rt_material_texture_count(material);
    for (int position = 1; position <= count; ++position) {
        rt_texture *texture = rt_material_texture(material, position);
        rt_mapping *mapping = rt_texture_mapping(texture);
        if (mapping == nullptr) continue;
        const MappingFrame frame = getMappingFrame(mapping);
        if (rt_texture2d *texture2d = rt_mapping_texture2d(mapping)) {
            writeTexture2dChunk(state->outFile, frame, texture2d);
            break;
        }
        writeMappingChunk(state->outFile, scene, texture, mapping, frame);
    }
    return 1;
}
