// image_bytes.cpp -- original image files, else PNG.
#include "image_bytes.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <stb_image.h>
#include <stb_image_write.h>

#include "host/standin.h"
#include "interchange_support.h"
#include "rtlib/rtlib.h"

namespace filterhost {
namespace {

void appendBytes(void *context, void *data, int size) {
    static_cast<std::string *>(context)->append(static_cast<const char *>(data), size_t(size));
}

int componentsOf(int32_t format) {
    return format == RT_IMAGE_RGBA   ? 4
           : format == RT_IMAGE_RGB  ? 3
           : format == RT_IMAGE_GREY ? 1
                                     : 0;
}

// The whole file, "" when it cannot be read or is larger than `limit`.
std::string fileBytes(const std::string &path, uint64_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size <= 0 || uint64_t(size) > limit) return "";
    std::string bytes(size_t(size), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), size)) return "";
    return bytes;
}

// "jpg" or "png" by the file's first bytes, else "".
std::string kindOf(const std::string &bytes) {
    if (bytes.size() > 3 && bytes.compare(0, 3, "\xFF\xD8\xFF") == 0) return "jpg";
    if (bytes.size() > 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0) return "png";
    return "";
}

}  // namespace

std::string pngOf(rt_image *image) {
    unsigned char *pixels = nullptr;
    int32_t width = 0, height = 0, format = 0;
    rt_image_interface(image, RT_GET | RT_IMAGE_PIXELS, &pixels, RT_GET | RT_IMAGE_WIDTH, &width,
                       RT_GET | RT_IMAGE_HEIGHT, &height, RT_GET | RT_IMAGE_FORMAT, &format,
                       RT_END);
    if (!pixels || width <= 0 || height <= 0 ||
        uint64_t(width) * uint64_t(height) * 4 > kMaxImageBytes)
        return "";
    const int components = format == RT_IMAGE_RGBA ? 4 : format == RT_IMAGE_RGB ? 3 : 1;
    std::vector<unsigned char> expanded;
    if (format == RT_IMAGE_INDEXED) {
        unsigned char palette[256][4] = {};
        rt_image_interface(image, RT_GET | RT_IMAGE_PALETTE, &palette[0][0], RT_END);
        expanded.resize(size_t(width) * size_t(height) * 3);
        for (size_t i = 0; i < size_t(width) * size_t(height); ++i)
            for (int c = 0; c < 3; ++c) expanded[i * 3 + size_t(c)] = palette[pixels[i]][c];
    }
    std::string bytes;
    const int written = expanded.empty()
                            ? stbi_write_png_to_func(appendBytes, &bytes, width, height, components,
                                                     pixels, width * components)
                            : stbi_write_png_to_func(appendBytes, &bytes, width, height, 3,
                                                     expanded.data(), width * 3);
    return written ? bytes : "";
}

EncodedImage encodedImageOf(rt_image *image) {
    // The stream the pixels were decoded from (a VOR file's "MAPP" chunk, a
    // JPEG file the host loaded), while the pixels are still those.
    uint32_t length = 0;
    if (const unsigned char *stream = rt_image_encoded(image, &length)) {
        std::string bytes(reinterpret_cast<const char *>(stream), length);
        const std::string kind = kindOf(bytes);
        if (!kind.empty()) return {std::move(bytes), kind};
    }
    char file[RT_FILE_NAME_SIZE] = {};
    unsigned char *pixels = nullptr;
    int32_t width = 0, height = 0, format = 0;
    rt_image_interface(image, RT_GET | RT_IMAGE_FILE_NAME, file, RT_GET | RT_IMAGE_PIXELS, &pixels,
                       RT_GET | RT_IMAGE_WIDTH, &width, RT_GET | RT_IMAGE_HEIGHT, &height,
                       RT_GET | RT_IMAGE_FORMAT, &format, RT_END);
    const int components = componentsOf(format);
    if (file[0] != '\0' && pixels && width > 0 && height > 0 && components > 0 &&
        uint64_t(width) * uint64_t(height) * 4 <= kMaxImageBytes) {
        // The file as it came, when it is a JPEG or PNG that still decodes
        // (with the decoder the image was loaded with) to exactly these
        // pixels: the image was not changed since.
        // Relative names as the host's image loading resolves them.
        std::filesystem::path path(file);
        if (path.is_relative() && !standin::imageFolder().empty())
            path = std::filesystem::path(standin::imageFolder()) / path;
        std::string bytes = fileBytes(path.string(), kMaxImageBytes);
        const std::string kind = kindOf(bytes);
        if (!kind.empty() && bytes.size() <= size_t(INT32_MAX)) {
            int w = 0, h = 0, c = 0;
            const auto *data = reinterpret_cast<const stbi_uc *>(bytes.data());
            if (stbi_info_from_memory(data, int(bytes.size()), &w, &h, &c) && w == width &&
                h == height) {
                stbi_uc *decoded =
                    stbi_load_from_memory(data, int(bytes.size()), &w, &h, &c, components);
                const bool same =
                    decoded && w == width && h == height &&
                    std::memcmp(decoded, pixels,
                                size_t(width) * size_t(height) * size_t(components)) == 0;
                stbi_image_free(decoded);
                if (same) return {std::move(bytes), kind};
            }
        }
    }
    return {pngOf(image), "png"};
}

}  // namespace filterhost
