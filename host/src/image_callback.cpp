// image_callback.cpp -- the host side of the material library: the scene
// context of the current window and the image callback that reads image
// files for it.
//
// Image files are read with stb_image.  Relative file names are resolved
// against the image folder (filterhost sets it to the folder of the scene
// document the images came from).  Pixels the callback hands to an image
// are the callback's own until it is asked to release them; buffers set on
// an image by anyone else are never freed here.
#include "image_callback.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <stb/stb_image.h>

#include "host/standin.h"
#include "hostinternal.h"
#include "rtlib/rtlib.h"

namespace {

std::string gImageFolder;
std::set<const void *> gLoadedPixels;  // buffers from stbi_load not yet released
rt_scene *gOwnScene = nullptr;         // the context this host made

// stb_image channels to the library's formats; grey with alpha is asked
// for as four channels.
int wantedChannels(int channels) { return channels == 1 ? 1 : channels == 3 ? 3 : 4; }

int32_t formatOf(int channels) {
    switch (channels) {
    case 4: return RT_IMAGE_RGBA;
    case 3: return RT_IMAGE_RGB;
    default: return RT_IMAGE_GREY;
    }
}

std::string resolvedPath(const char *fileName) {
    std::filesystem::path path(fileName);
    if (path.is_relative() && !gImageFolder.empty())
        path = std::filesystem::path(gImageFolder) / path;
    return path.string();
}

unsigned char *currentPixels(rt_image *image) {
    unsigned char *pixels = nullptr;
    rt_image_interface(image, RT_GET | RT_IMAGE_PIXELS, &pixels, RT_END);
    return pixels;
}

// Frees the image's pixels when this callback loaded them.
void releaseOwnPixels(rt_image *image) {
    unsigned char *pixels = currentPixels(image);
    if (pixels != nullptr && gLoadedPixels.erase(pixels) != 0) stbi_image_free(pixels);
}

// A JPEG file's bytes stay beside the pixels decoded from them, so that an
// export that embeds JPEG streams writes the file as it is rather than a new
// encoding of its pixels.  Other files, and files that cannot be read
// again, keep no stream.
void keepJpegStream(rt_image *image, const std::string &path) {
    constexpr std::uintmax_t kMostStream = std::uintmax_t{256} << 20;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size < 3 || size > kMostStream) return;
    std::ifstream in(path, std::ios::binary);
    unsigned char start[3] = {};
    if (!in.read(reinterpret_cast<char *>(start), 3) || start[0] != 0xFF || start[1] != 0xD8 ||
        start[2] != 0xFF)
        return;
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    std::copy(start, start + 3, bytes.begin());
    if (!in.read(reinterpret_cast<char *>(bytes.data() + 3), std::streamsize(size - 3))) return;
    (void)rt_image_set_encoded(image, bytes.data(), uint32_t(size));
}

// After a failed decode of a file whose header was read: whether memory ran
// short.
bool outOfMemoryFor(int width, int height, int channels) {
    const char *reason = stbi_failure_reason();
    if (reason != nullptr && std::string_view(reason) == "outofmem") return true;
    const auto bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                       static_cast<std::size_t>(channels);
    void *probe = std::malloc(bytes);
    std::free(probe);
    return probe == nullptr;
}

int loadImage(rt_image *image, const char *fileName, float detail) {
    if (fileName == nullptr || fileName[0] == '\0') return -1;
    const std::string path = resolvedPath(fileName);
    int width = 0, height = 0, channels = 0;
    if (stbi_info(path.c_str(), &width, &height, &channels) == 0) {
        standin::internal::recordImageProblem(image->name, path);
        return -1;
    }
    const int wanted = wantedChannels(channels);
    unsigned char *pixels = stbi_load(path.c_str(), &width, &height, &channels, wanted);
    if (pixels == nullptr) {
        // Memory running short is counted as the host's own shortage (the
        // command then fails), besides the image said to be unreadable: the
        // decoder says so, or says nothing (some of its allocations fail
        // silently) and the pixels the header promises cannot be had.
        if (outOfMemoryFor(width, height, wanted)) standin::internal::recordAllocationFailure();
        standin::internal::recordImageProblem(image->name, path);
        return -1;
    }
    // A second load without a release would otherwise lose the first buffer.
    releaseOwnPixels(image);
    gLoadedPixels.insert(pixels);
    rt_image_interface(image, RT_IMAGE_PIXELS, pixels, RT_IMAGE_FORMAT, formatOf(wanted),
                       RT_IMAGE_WIDTH, int32_t(width), RT_IMAGE_HEIGHT, int32_t(height),
                       RT_IMAGE_LOADED_DETAIL, double(detail), RT_END);
    keepJpegStream(image, path);
    return 0;
}

rt_scene *newHostScene() {
    rt_scene *scene = rt_scene_new();
    if (scene != nullptr) {
        scene->image_callback = hostImageCallback;
        scene->image_callback_data = nullptr;
    }
    return scene;
}

void installScene() {
    gOwnScene = newHostScene();
    if (standin::internal::strict()) gOwnScene = standin::internal::strictSceneFrom(gOwnScene);
    gWindow->materialLibrary = gOwnScene;
}

// The context exists from the moment the host is loaded.
struct StartUp {
    StartUp() { installScene(); }
    ~StartUp() {
        if (gWindow->materialLibrary == gOwnScene) gWindow->materialLibrary = nullptr;
        standin::internal::releaseStrictScene(gOwnScene);
        rt_scene_free(&gOwnScene);
    }
} gStartUp;

}  // namespace

extern "C" int hostImageCallback(rt_scene *, rt_image *image, const char *fileName, float detail,
                                 int operation, void *) {
    if (image == nullptr) return -1;
    try {
        switch (operation) {
        case RT_IMAGE_OP_LOAD: return loadImage(image, fileName, detail);
        case RT_IMAGE_OP_RELEASE: releaseOwnPixels(image); return 0;
        default: return -1;
        }
    } catch (...) {
        return -1;
    }
}

namespace standin::internal {

void resetMaterialLibrary() {
    standin::internal::releaseStrictScene(gOwnScene);
    rt_scene_free(&gOwnScene);
    gImageFolder.clear();
    installScene();
}

}  // namespace standin::internal

namespace standin {

void setImageFolder(const std::string &folder) { gImageFolder = folder; }

std::string imageFolder() { return gImageFolder; }

}  // namespace standin
