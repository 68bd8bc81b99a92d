// mapping_chunk_reader.cpp -- reading the "MAPP" chunk.
#include "transfer/mapping_chunk_reader.h"

#include <cstdio>
#include <cstring>

#include "filtershell/host_services.h"
#include "filtershell/material_library.h"
#include "host/zureru.h"
#include "format/read_cursor.h"
#include "transfer/jpeg_decode.h"
#include "transfer/mapping_frame.h"
#include "transfer/shape_material.h"

using namespace vorplug;  // the read cursor

namespace {

constexpr uint64_t kFieldBytes = 21 * 4;  // the 20 fields and the image length
// Images tried for a free name before the last one is taken as it is.
constexpr int kMostNameTries = 10000;

struct StoredMapping {
    int32_t width = 0;
    int32_t height = 0;
    int32_t components = 0;
    MappingFrame frame;
    int32_t target = 0;
    int32_t operation = 0;
    int32_t repeatU = 0;
    int32_t repeatV = 0;
    int32_t imageLength = 0;
};

[[nodiscard]] bool readFields(StoredMapping &stored) {
    if (!need(kFieldBytes)) return false;
    MappingFrame &f = stored.frame;
    return readInt32(&stored.width) && readInt32(&stored.height) && readInt32(&stored.components) &&
           readInt32(&f.projection) && readFloat32Array(f.axisU, 3) &&
           readFloat32Array(f.axisV, 3) && readFloat32Array(f.axisW, 3) &&
           readFloat32Array(f.uvScale, 2) && readFloat32(&f.uvRotation) &&
           readInt32(&stored.target) && readInt32(&stored.operation) &&
           readInt32(&stored.repeatU) && readInt32(&stored.repeatV) &&
           readInt32(&stored.imageLength);
}

// A new image of the scene named `base`, or `base.1`, `base.2`, ... when
// an image of that name exists (image names are not made unique by the
// library, and another image of the same name would be taken for this one).
rt_image *newImage(rt_scene *scene, const char *base) {
    char name[RT_NAME_SIZE];
    std::snprintf(name, sizeof name, "%s", base);
    for (int n = 1; n <= kMostNameTries && rt_image_find(scene, name); ++n) {
        char suffix[16];
        const int suffixLength = std::snprintf(suffix, sizeof suffix, ".%d", n);
        const size_t keep = std::strlen(base) < sizeof name - 1 - size_t(suffixLength)
                                ? std::strlen(base)
                                : sizeof name - 1 - size_t(suffixLength);
        std::snprintf(name, sizeof name, "%.*s%s", int(keep), base, suffix);
    }
    return rt_image_get(scene, name);
}

int32_t formatOf(int32_t components) {
    switch (components) {
    case 4: return RT_IMAGE_RGBA;
    case 3: return RT_IMAGE_RGB;
    default: return RT_IMAGE_GREY;
    }
}

// Through the host's diagnostic service, which names the file.
void warn(const char *material, const char *problem) {
    filtershell::sendHostDiagnostic("warning: image texture of material \"%s\": %s", material,
                                    problem);
}

void loadPixels(rt_image *image, const char *material, const uint8_t *stream, int32_t length) {
    const DecodedJpeg decoded = decodeJpeg(stream, size_t(length));
    if (!decoded.pixels) {
        warn(material, length == 0 ? "no image data; the texture has no pixels" : decoded.problem);
        return;
    }
    if (decoded.problem[0] != '\0') warn(material, decoded.problem);
    if (rt_image_set_pixels(image, decoded.pixels, decoded.width, decoded.height,
                            formatOf(decoded.components)) != 0)
        warn(material, "no memory for the image; the texture has no pixels");
    // The stream stays beside its pixels: an export of the image unchanged
    // writes these bytes again rather than a new encoding of the pixels.
    // Without memory for it the image is encoded anew.
    else
        (void)rt_image_set_encoded(image, stream, uint32_t(length));
    FreeSafe(decoded.pixels);
}

}  // namespace

int readMappingChunk(HostShape *shape) {
    StoredMapping stored;
    if (!readFields(stored)) return 0;
    if (stored.imageLength < 0) return markCorrupt("MAPP: negative image length");
    if (!need(uint64_t(stored.imageLength))) return 0;
    const uint8_t *stream = gReadCursor;
    if (!skipBytes(uint64_t(stored.imageLength))) return 0;
    rt_scene *scene = filtershell::currentMaterialLibrary();
    if (!scene || recordMaterialFull())  // nothing to build in: the body is passed over
        return 1;
    rt_material *material = shapeRecordMaterial(scene, shape);
    char name[RT_NAME_SIZE] = {};
    rt_material_interface(material, RT_GET | RT_MATERIAL_NAME, name, RT_END);
    rt_mapping *mapping = material ? addMappedTexture(material, stored.frame) : nullptr;
    rt_image *image = mapping ? newImage(scene, name) : nullptr;
    if (!image) {
        dropRecordTexture(scene, material, mapping);
        return markOutOfMemory("MAPP: the material cannot be made");
    }
    rt_texture_interface(rt_material_texture(material, rt_material_texture_count(material)),
                         RT_TEXTURE_TARGET, stored.target, RT_TEXTURE_OPERATION, stored.operation,
                         RT_END);
    char imageName[RT_NAME_SIZE] = {};
    rt_image_interface(image, RT_GET | RT_IMAGE_NAME, imageName, RT_END);
    rt_mapping_interface(mapping, RT_MAPPING_IMAGE_NAME, imageName, RT_MAPPING_REPEAT_U,
                         double(stored.repeatU), RT_MAPPING_REPEAT_V, double(stored.repeatV),
                         RT_END);
    loadPixels(image, name, stream, stored.imageLength);
    attachShapeMaterial(shape, material);
    return 1;
}
