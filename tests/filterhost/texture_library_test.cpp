// Tests of the texture command inside the process: it renders in the host's
// material library when the current window has one, takes that library's
// default colour map, and leaves the library's registries as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <stb_image.h>

#include "command_texture.h"
#include "host/standin.h"
#include "host/zureru.h"
#include "rtlib/rtlib.h"
#include "run_program.h"
#include "session.h"

namespace {

using ::testing::HasSubstr;

// A material library installed as the current window's for one test.
class HostLibrary : public ::testing::Test {
   protected:
    // The scene is installed in gWindow, which the whole process shares, so the former library is
    // remembered here for TearDown to put back.
    void SetUp() override {
        library = rt_scene_new();
        ASSERT_NE(library, nullptr);
        previous = gWindow->materialLibrary;
        gWindow->materialLibrary = library;
    }
    void TearDown() override {
        // The window gets its former library back before the scene is freed, so it never points at
        // freed memory.
        gWindow->materialLibrary = previous;
        rt_scene_free(&library);
    }

    // Renders the settings through the whole command into a PNG and
    // decodes it.
    std::vector<unsigned char> runAndDecode(filterhost::TextureSettings settings) {
        // The settings come in by value, so setting the output here replaces whatever the caller
        // gave without changing the caller's copy.
        settings.output = dir.file("out.png");
        filterhost::runTexture(settings);
        int width = 0, height = 0, channels = 0;
        // The last argument makes stb_image return four channels per pixel whatever the file
        // stores, which is why the copy below counts width * height * 4 bytes.
        unsigned char *data = stbi_load(settings.output.c_str(), &width, &height, &channels, 4);
        EXPECT_NE(data, nullptr);
        EXPECT_EQ(width, settings.width);
        EXPECT_EQ(height, settings.height);
        std::vector<unsigned char> pixels;
        // When decoding fails the vector stays empty, so a caller that checks the size stops there
        // instead of reading pixels.
        if (data) pixels.assign(data, data + size_t(width) * size_t(height) * 4);
        stbi_image_free(data);
        return pixels;
    }

    rt_scene *library = nullptr;
    rt_scene *previous = nullptr;
    TemporaryDirectory dir;
};

TEST_F(HostLibrary, TakesTheLibrarysDefaultColourMap) {
    // This is the map of the scene that SetUp installed. The output can turn orange only if
    // runTexture rendered in that scene and not in one of its own.
    rt_colormap *map = library->default_colormap;
    ASSERT_NE(map, nullptr);
    rt_colormap_clear(map);
    // The five numbers are position, red, green, blue and alpha. A single entry colours every
    // pattern value alike: 0.5 * 255 = 127.5 is stored as 128 and 0.6 * 255 = 153, hence the
    // expected pixel 255, 128, 0, 153.
    const float orange[5]{0.0f, 1.0f, 0.5f, 0.0f, 0.6f};
    ASSERT_EQ(rt_colormap_append(map, orange, RT_INTERP_LINEAR), 0);

    filterhost::TextureSettings settings;
    settings.width = 5;
    settings.height = 4;
    std::vector<unsigned char> pixels = runAndDecode(settings);
    ASSERT_EQ(pixels.size(), 5u * 4u * 4u);
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ(std::vector<unsigned char>(pixels.begin() + i, pixels.begin() + i + 4),
                  (std::vector<unsigned char>{255, 128, 0, 153}))
            << "pixel " << i / 4;
}

TEST_F(HostLibrary, LeavesTheRegistriesAsTheyWere) {
    // Both lookups come before the counting, so whatever they do to the registries is already part
    // of the numbers compared after the render.
    rt_material_get(library, "Chrome");
    rt_colormap_get(library, "Sunset");
    int materials = rt_foreach_material(library, nullptr, nullptr);
    int colormaps = rt_foreach_colormap(library, nullptr, nullptr);

    filterhost::TextureSettings settings;
    settings.pattern = 3;
    // The texture gets its own two entries here, so a command that wrote them into the scene's
    // default map instead would change that map's count.
    settings.colormap = filterhost::parseColormap("0:#000000,1:#ffffff");
    settings.width = 8;
    settings.height = 8;
    runAndDecode(settings);
    EXPECT_EQ(rt_foreach_material(library, nullptr, nullptr), materials);
    EXPECT_EQ(rt_foreach_colormap(library, nullptr, nullptr), colormaps);
    EXPECT_EQ(rt_colormap_count(library->default_colormap), 2) << "the default map is untouched";
}

TEST_F(HostLibrary, ConfigureSetsEveryFieldAndTheColourMap) {
    rt_texture2d *texture = rt_texture2d_new(library);
    ASSERT_NE(texture, nullptr);
    filterhost::TextureSettings settings;
    settings.pattern = 17;
    // The fractions used here are exact in binary, so the floats read back below can be compared
    // for equality.
    settings.scale = 2.5;
    settings.turbulence = 0.125;
    settings.detail = 7;
    settings.bias = 0.25;
    settings.gain = 0.75;
    // The entries are given in descending order and are expected back in ascending order. The
    // first one leaves out its interpolation and must come back as linear.
    settings.colormap = filterhost::parseColormap("1:#ffffff:0.5,0:#ff0000:1:hold");
    filterhost::configureTexture(texture, settings);

    int32_t pattern = 0;
    float scale = 0, turbulence = 0, detail = 0, bias = 0, gain = 0;
    // Each RT_GET token is followed by the address that receives its value. The argument list is
    // variadic, so the compiler cannot check these types: the pattern needs an int32_t and the
    // others a float.
    EXPECT_EQ(
        rt_texture2d_interface(
            texture, RT_GET | RT_TEXTURE2D_PATTERN, &pattern, RT_GET | RT_TEXTURE2D_PATTERN_SCALE,
            &scale, RT_GET | RT_TEXTURE2D_TURBULENCE, &turbulence, RT_GET | RT_TEXTURE2D_DETAIL,
            &detail, RT_GET | RT_TEXTURE2D_BIAS, &bias, RT_GET | RT_TEXTURE2D_GAIN, &gain, RT_END),
        0);
    EXPECT_EQ(pattern, 17);
    EXPECT_EQ(scale, 2.5f);
    EXPECT_EQ(turbulence, 0.125f);
    EXPECT_EQ(detail, 7.0f);
    EXPECT_EQ(bias, 0.25f);
    EXPECT_EQ(gain, 0.75f);

    rt_colormap *map = rt_texture2d_colormap(texture);
    // A new texture starts with a copy of the scene's default entries. A count of 2 shows they
    // were replaced, not added to, and guards the two reads by index below.
    ASSERT_EQ(rt_colormap_count(map), 2) << "the copied default entries are gone";
    float entry[5];
    int interpolation = 0;
    ASSERT_EQ(rt_colormap_get_entry(map, 0, entry, &interpolation), 0);
    EXPECT_THAT(entry, ::testing::ElementsAre(0.0f, 1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(interpolation, RT_INTERP_HOLD);
    ASSERT_EQ(rt_colormap_get_entry(map, 1, entry, &interpolation), 0);
    EXPECT_THAT(entry, ::testing::ElementsAre(1.0f, 1.0f, 1.0f, 1.0f, 0.5f));
    EXPECT_EQ(interpolation, RT_INTERP_LINEAR);
    rt_texture2d_free(&texture);
}

// Refuses the one allocation the size of a 64 x 64 image.
void *refuseImages(size_t count, size_t size) {
    // The product is compared, so it does not matter how the 16384 bytes are split between count
    // and size. Other requests go to calloc as usual.
    return count * size == 64 * 64 * 4 ? nullptr : calloc(count, size);
}

TEST_F(HostLibrary, ImageTheLibraryCannotAllocateFailsWithOne) {
    filterhost::TextureSettings settings;
    settings.width = 64;
    settings.height = 64;
    settings.output = dir.file("out.png");
    // The hook applies to the library as a whole, so it goes in just before the call under test
    // and comes out right after it.
    rt_set_memory_hooks(refuseImages, nullptr, nullptr);
    try {
        filterhost::runTexture(settings);
        ADD_FAILURE() << "no failure";
    } catch (const filterhost::CommandFailure &failure) {
        EXPECT_EQ(failure.status, filterhost::kExitFailed);
        EXPECT_EQ(failure.message, "texture: no memory for a 64x64 image");
    }
    // Reached both after a normal return and after the caught failure, so later tests and TearDown
    // do not run with the refusing allocator.
    standin::installLibraryHooks();
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

TEST(TextureEncode, MismatchedPixelCountFails) {
    try {
        // A 2 x 2 image with four bytes per pixel needs 16 bytes; this buffer is one short.
        filterhost::encodePng(std::vector<unsigned char>(15), 2, 2);
        ADD_FAILURE() << "no failure";
    } catch (const filterhost::CommandFailure &failure) {
        EXPECT_EQ(failure.status, filterhost::kExitFailed);
        EXPECT_THAT(failure.message, HasSubstr("cannot encode"));
    }
}

}  // namespace
