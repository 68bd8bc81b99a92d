// document_images.cpp -- the image files of a written scene document.
#include "document_images.h"

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <set>

#include <stb_image_write.h>

#include "file_output.h"
#include "filtershell/material_library.h"
#include "host/standin.h"
#include "output_guard.h"
#include "session.h"

namespace filterhost {
namespace {

namespace fs = std::filesystem;

// Gives every image entry that can have one a file reachable from the document's folder.
// placeDocumentImages walks the entries: a relative name goes through resolved and is rewritten
// against that folder, while an entry without a name is looked up in the library and turned into
// bytes by imageFileBytes, which prefers the encoded stream and falls back on pngBytes. Those
// bytes go into a folder beside the document, under a name made by fileNameOf. An empty byte
// string means throughout that no file can be made.
constexpr uint64_t kMostPixelBytes = uint64_t{256} << 20;

void appendTo(void *context, void *data, int size) {
    static_cast<std::string *>(context)->append(static_cast<const char *>(data), size_t(size));
}

std::string pngBytes(rt_image *image) {
    unsigned char *pixels = nullptr;
    int32_t width = 0, height = 0, format = 0;
    rt_image_interface(image, RT_GET | RT_IMAGE_PIXELS, &pixels, RT_GET | RT_IMAGE_WIDTH, &width,
                       RT_GET | RT_IMAGE_HEIGHT, &height, RT_GET | RT_IMAGE_FORMAT, &format,
                       RT_END);
    const int components = format == RT_IMAGE_RGBA ? 4 : format == RT_IMAGE_RGB ? 3 : 1;
    // The sizes are known to be positive before they are widened, and the 64-bit product cannot
    // wrap. An RGBA image of 8192 by 8192 takes exactly 268435456 bytes and still passes; one more
    // row is refused.
    if (!pixels || width <= 0 || height <= 0 || format == RT_IMAGE_INDEXED ||
        uint64_t(width) * uint64_t(height) * uint64_t(components) > kMostPixelBytes)
        return "";
    std::string bytes;
    return stbi_write_png_to_func(appendTo, &bytes, width, height, components, pixels,
                                  width * components) != 0
               ? bytes
               : "";
}

// The image's name as a file name: letters, digits, '.', '-' and '_' kept,
// anything else '_' (no folder separators, no "." or ".."), made unique
// among those given before.
std::string fileNameOf(const std::string &name, std::set<std::string> &taken) {
    std::string safe;
    // The unsigned type matters: std::isalnum is undefined for the negative values a plain char
    // can hold.
    for (unsigned char c : name)
        safe += std::isalnum(c) || c == '.' || c == '-' || c == '_' ? char(c) : '_';
    if (safe.empty() || safe.find_first_not_of('.') == std::string::npos) safe = "image";
    std::string unique = safe;
    // Different names can become the same: "a b" and "a_b" both give "a_b", so the second is
    // stored as "a_b-1".
    for (int n = 1; !taken.insert(unique).second; ++n) unique = safe + "-" + std::to_string(n);
    return unique;
}

// A relative name as the host resolves it (against its image folder), as
// an absolute path without "." and ".." parts.
fs::path resolved(const std::string &file) {
    fs::path path(file);
    if (path.is_relative() && !standin::imageFolder().empty())
        path = fs::path(standin::imageFolder()) / path;
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    return (error ? path : absolute).lexically_normal();
}

}  // namespace

std::string imageFileBytes(rt_image *image, std::string &extension) {
    uint32_t length = 0;
    if (const unsigned char *stream = rt_image_encoded(image, &length)) {
        extension = ".jpg";
        return std::string(reinterpret_cast<const char *>(stream), length);
    }
    extension = ".png";
    return pngBytes(image);
}

void placeDocumentImages(nlohmann::json &document, const std::string &output) {
    if (!document.contains("images") || isSpecialFile(resolveOutputPath(output))) return;
    rt_scene *scene = filtershell::currentMaterialLibrary();
    const fs::path folder = fs::path(output).parent_path();
    std::error_code error;
    // lexically_relative compares text only, so both paths must be absolute and normalised. From
    // /work/out, /work/tex/a.png becomes ../tex/a.png.
    const fs::path absoluteFolder =
        fs::absolute(folder.empty() ? "." : folder, error).lexically_normal();
    const std::string besideName = fs::path(output).stem().string() + ".images";
    std::set<std::string> taken;
    for (nlohmann::json &entry : document["images"]) {
        const std::string file = entry.value("file", std::string());
        if (!file.empty()) {
            if (fs::path(file).is_absolute()) continue;
            const fs::path target = resolved(file);
            const fs::path relative = target.lexically_relative(absoluteFolder);
            entry["file"] = (relative.empty() ? target : relative).generic_string();
            continue;
        }
        rt_image *image = rt_image_find(scene, entry.value("name", std::string()).c_str());
        std::string extension;
        const std::string bytes = image ? imageFileBytes(image, extension) : std::string();
        // The entry keeps its empty "file", and the folder is not created for it.
        if (bytes.empty()) continue;
        const std::string name = besideName + "/" + fileNameOf(entry["name"], taken) + extension;
        const fs::path path = folder / besideName;
        fs::create_directories(path, error);
        if (error) fail("cannot write " + path.generic_string() + ": " + error.message());
        if (std::string problem = writeFileSafely((folder / name).string(), bytes);
            !problem.empty())
            fail("cannot write " + (folder / name).generic_string() + ": " + problem);
        // Set only after the write has succeeded, so the document names no file that failed to be
        // written.
        entry["file"] = name;
    }
}

}  // namespace filterhost
