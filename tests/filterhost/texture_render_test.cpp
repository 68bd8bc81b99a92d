// Tests of `filterhost texture` through the executable: the PNG it writes
// decodes to exactly the pixels the library's render token gives for the
// same texture, and failures leave no file behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

#include <stb_image.h>

#include "rtlib/rtlib.h"
#include "run_program.h"
#include "test_platform.h"

namespace {

using ::testing::HasSubstr;

// A decoded PNG, four channels per pixel whatever the file holds.
struct DecodedImage {
    int width = 0;
    int height = 0;
    int channels = 0;  // as stored in the file
    std::vector<unsigned char> pixels;
};

// On a file that does not decode, the test is marked as failed and an image without pixels is
// returned, so callers compare the size before they index.
DecodedImage decodePng(const std::string &path) {
    DecodedImage image;
    // The pixels are always delivered with four channels, while image.channels receives the number
    // stored in the file. That lets a test check the file's own format separately.
    unsigned char *data = stbi_load(path.c_str(), &image.width, &image.height, &image.channels, 4);
    if (!data) {
        ADD_FAILURE() << path << " does not decode: " << stbi_failure_reason();
        return image;
    }
    // Widening each side to size_t first keeps the multiplication out of int arithmetic.
    image.pixels.assign(data, data + size_t(image.width) * size_t(image.height) * 4);
    stbi_image_free(data);
    return image;
}

// The tables fill this in by position, so the order of the members matters: position, colour,
// alpha, then interpolation, where 1 is linear and 2 is hold.
struct Entry {
    float position, red, green, blue, alpha;
    int interpolation;
};

// A texture described as the library sees it, with the command line that
// asks for the same texture.
struct RenderCase {
    const char *label;
    std::vector<std::string> options;
    // These repeat what the options ask for, because referencePixels never reads the options. A
    // row whose two halves differ compares two different textures.
    int width, height, mode;
    // A double holds every value here, including the pattern number, which referencePixels turns
    // back into an integer before passing it on.
    std::vector<std::pair<int, double>> fields;  // token, value (the pattern as an integer)
    std::optional<std::vector<Entry>> colormap;  // none: the scene's default map
};

void PrintTo(const RenderCase &c, std::ostream *os) { *os << c.label; }

struct SceneDeleter {
    // rt_scene_free wants the address of the pointer, so it is given that of this function's own
    // copy.
    void operator()(rt_scene *scene) const { rt_scene_free(&scene); }
};

// What the render token gives for the case's texture in a fresh scene.
std::vector<unsigned char> referencePixels(const RenderCase &c) {
    // The scene is declared first and therefore destroyed last, after the texture made in it has
    // been freed at the end of the function.
    std::unique_ptr<rt_scene, SceneDeleter> scene(rt_scene_new());
    rt_texture2d *texture = rt_texture2d_new(scene.get());
    for (auto [token, value] : c.fields) {
        // The interface call is variadic and cannot convert what it receives, so the type must be
        // right at the call: int32_t for the pattern, double for the other fields.
        int unknown =
            token == RT_TEXTURE2D_PATTERN
                ? rt_texture2d_interface(texture, RT_TEXTURE2D_PATTERN, int32_t(value), RT_END)
                : rt_texture2d_interface(texture, token, value, RT_END);
        EXPECT_EQ(unknown, 0) << "token " << token;
    }
    // Without a map the texture keeps the entries it copied from the scene. An empty vector would
    // be different: it clears the map and adds nothing.
    if (c.colormap) {
        rt_colormap *colormap = rt_texture2d_colormap(texture);
        // The copied default entries have to go first, or the case's own would be added to them.
        rt_colormap_clear(colormap);
        for (const Entry &e : *c.colormap) {
            const float values[5]{e.position, e.red, e.green, e.blue, e.alpha};
            EXPECT_EQ(rt_colormap_append(colormap, values, e.interpolation), 0);
        }
    }
    unsigned char *pixels = nullptr;
    // The sizes and the mode are cast to the exact type that the token reads from the variable
    // arguments, and the address of pixels receives the rendered buffer.
    EXPECT_EQ(rt_texture2d_interface(texture, RT_TEXTURE2D_RENDER, int32_t(c.width),
                                     int32_t(c.height), int32_t(c.mode), &pixels, RT_END),
              0);
    std::vector<unsigned char> result;
    // The bytes are copied out while the buffer still exists; the RELEASE token on the next line
    // gives it back, and only then is the texture freed.
    if (pixels) result.assign(pixels, pixels + size_t(c.width) * size_t(c.height) * 4);
    rt_texture2d_interface(texture, RT_TEXTURE2D_RELEASE, &pixels, RT_END);
    rt_texture2d_free(&texture);
    return result;
}

class TextureRender : public ::testing::TestWithParam<RenderCase> {};

TEST_P(TextureRender, PngHoldsTheRenderedPixels) {
    const RenderCase &c = GetParam();
    TemporaryDirectory dir;
    std::string output = dir.file("texture.png");
    std::vector<std::string> arguments{"texture", output};
    // The output path comes first as a plain argument and the case's options follow it.
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ProgramResult result = runFilterhostProgram(arguments);
    // With a failed run there is no picture to compare, so the test ends here and shows what the
    // program wrote to its error stream.
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");

    DecodedImage image = decodePng(output);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    // The file must store four channels in both modes, even in mode 2, where the alpha is 0.
    EXPECT_EQ(image.channels, 4);
    std::vector<unsigned char> expected = referencePixels(c);
    // This form of std::equal takes no end for the second range, so the sizes have to match before
    // the rows are compared.
    ASSERT_EQ(image.pixels.size(), expected.size());
    // Compare whole rows so that a mismatch names where it is.
    for (int y = 0; y < c.height; ++y) {
        // The offset in bytes of the row's first pixel: in a picture 64 wide, row 3 starts at 3 *
        // 64 * 4 = 768.
        size_t row = size_t(y) * size_t(c.width) * 4;
        ASSERT_TRUE(std::equal(expected.begin() + row, expected.begin() + row + c.width * 4,
                               image.pixels.begin() + row))
            << "row " << y;
    }
    EXPECT_EQ(std::filesystem::directory_iterator(dir.path)->path(), output)
        << "only the output is left";
}

// The same map as in the --colormap text of the two cases that use it: the 80 in #000080 is 128 /
// 255, and the hold entry has interpolation 2. RingsEveryField gives its entries in another order
// on the command line, yet must render the same pixels.
const std::vector<Entry> kThreeColours{{0.0f, 0.0f, 0.0f, 128 / 255.0f, 1.0f, 1},
                                       {0.5f, 1.0f, 1.0f, 0.0f, 0.5f, 2},
                                       {1.0f, 1.0f, 0.0f, 0.0f, 0.25f, 1}};

// Each row states its texture twice, as options for the program and as tokens for the library, and
// both must be edited together. Defaults gives no options, so its 256, 256 and 1 pin the program's
// own defaults. BricksTurbulenceOff passes a turbulence of 0 on both sides, so a program that
// treated 0 as not given would render with the texture's initial value instead.
INSTANTIATE_TEST_SUITE_P(
    Texture, TextureRender,
    ::testing::Values(
        RenderCase{"Defaults", {}, 256, 256, 1, {}, std::nullopt},
        RenderCase{"CheckerWithColourMap",
                   {"--pattern", "3", "--scale", "40", "--size", "64x32", "--colormap",
                    "0:#000080,0.5:#ffff00:0.5:hold,1:#ff0000:0.25"},
                   64,
                   32,
                   1,
                   {{RT_TEXTURE2D_PATTERN, 3}, {RT_TEXTURE2D_PATTERN_SCALE, 40}},
                   kThreeColours},
        RenderCase{"RingsEveryField",
                   {"--pattern", "1", "--scale", "25", "--turbulence", "0.6", "--detail", "6",
                    "--bias", "0.3", "--gain", "0.7", "--size", "48x40", "--colormap",
                    "1:#ff0000:0.25,0:#000080,0.5:#ffff00:0.5:hold"},
                   48,
                   40,
                   1,
                   {{RT_TEXTURE2D_PATTERN, 1},
                    {RT_TEXTURE2D_PATTERN_SCALE, 25},
                    {RT_TEXTURE2D_TURBULENCE, 0.6},
                    {RT_TEXTURE2D_DETAIL, 6},
                    {RT_TEXTURE2D_BIAS, 0.3},
                    {RT_TEXTURE2D_GAIN, 0.7}},
                   kThreeColours},
        RenderCase{"ModeTwoHasNoAlpha",
                   {"--pattern", "9", "--mode", "2", "--size", "20x30", "--colormap",
                    "0:#102030:0.5,1:#f0e0d0:0.75"},
                   20,
                   30,
                   2,
                   {{RT_TEXTURE2D_PATTERN, 9}},
                   std::vector<Entry>{{0.0f, 16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 0.5f, 1},
                                      {1.0f, 240 / 255.0f, 224 / 255.0f, 208 / 255.0f, 0.75f, 1}}},
        RenderCase{"SineColourPerChannel",
                   {"--pattern", "15", "--scale", "12", "--size", "2x2"},
                   2,
                   2,
                   1,
                   {{RT_TEXTURE2D_PATTERN, 15}, {RT_TEXTURE2D_PATTERN_SCALE, 12}},
                   std::nullopt},
        RenderCase{"BricksTurbulenceOff",
                   {"--pattern", "18", "--turbulence", "0", "--scale", "8", "--size", "33x17"},
                   33,
                   17,
                   1,
                   {{RT_TEXTURE2D_PATTERN, 18},
                    {RT_TEXTURE2D_TURBULENCE, 0},
                    {RT_TEXTURE2D_PATTERN_SCALE, 8}},
                   std::nullopt}),
    [](const ::testing::TestParamInfo<RenderCase> &info) { return std::string(info.param.label); });

TEST(TextureRender, DefaultColourMapIsTheScenesGreyRamp) {
    // Without --colormap the texture keeps its copy of the scene's default
    // map, a black-to-white ramp: every pixel is an opaque grey.
    TemporaryDirectory dir;
    std::string output = dir.file("grey.png");
    ASSERT_EQ(runFilterhostProgram({"texture", output, "--pattern", "2", "--size", "40x40"}).status,
              0);
    DecodedImage image = decodePng(output);
    // 40 * 40 pixels of four bytes make 6400; the loop reads i + 3 and relies on this size.
    ASSERT_EQ(image.pixels.size(), 40u * 40u * 4u);
    std::set<int> greys;
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        ASSERT_EQ(image.pixels[i], image.pixels[i + 1]) << "pixel " << i / 4;
        ASSERT_EQ(image.pixels[i], image.pixels[i + 2]) << "pixel " << i / 4;
        ASSERT_EQ(image.pixels[i + 3], 255) << "pixel " << i / 4;
        // Red, green and blue have just been found equal, so one channel stands for the grey
        // level.
        greys.insert(image.pixels[i]);
    }
    // The loop alone would also accept a picture of one flat grey; the number of distinct levels
    // shows that the ramp is really used.
    EXPECT_GT(greys.size(), 10u) << "bands run through many greys";
}

TEST(TextureRender, EmptyColourMapShowsThePatternValueAsGrey) {
    // An empty map shows the value itself; the flat pattern's value is 0.5.
    TemporaryDirectory dir;
    std::string output = dir.file("flat.png");
    // The empty text after --colormap asks for a map without entries. Leaving the option out would
    // keep the scene's default ramp.
    ASSERT_EQ(runFilterhostProgram(
                  {"texture", output, "--pattern", "4", "--colormap", "", "--size", "8x8"})
                  .status,
              0);
    DecodedImage image = decodePng(output);
    ASSERT_EQ(image.pixels.size(), 8u * 8u * 4u);
    // The value 0.5 becomes 0.5 * 255 = 127.5, stored as 128 in all three colour channels, and the
    // pixel is opaque.
    for (size_t i = 0; i < image.pixels.size(); i += 4)
        ASSERT_EQ(
            std::vector<unsigned char>(image.pixels.begin() + i, image.pixels.begin() + i + 4),
            (std::vector<unsigned char>{128, 128, 128, 255}))
            << "pixel " << i / 4;
}

TEST(TextureRender, ReplacesAnExistingOutput) {
    TemporaryDirectory dir;
    std::string output = dir.file("old.png");
    // These bytes are not a PNG, so the decoding below succeeds only if the new picture has taken
    // their place.
    writeFileBytes(output, "not a picture");
    ASSERT_EQ(runFilterhostProgram({"texture", output, "--size", "4x3"}).status, 0);
    DecodedImage image = decodePng(output);
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.height, 3);
}

// ---------------------------------------------------------------------------
// Failures

std::set<std::string> listing(const std::string &directory) {
    // A set puts the paths in sorted order, so two listings compare equal whatever order the file
    // system returns them in.
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(directory))
        names.insert(entry.path().string());
    return names;
}

struct UnwritableCase {
    const char *label;
    // The test joins this to the temporary directory, where folder.png is a directory and plain is
    // a file.
    std::string output;  // relative to the test directory
    // The system's own error text, expected directly after the path in the message.
    std::string problem;
};

void PrintTo(const UnwritableCase &c, std::ostream *os) { *os << c.label; }

class TextureUnwritable : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(TextureUnwritable, FailsWithOneAndLeavesNothing) {
    TemporaryDirectory dir;
    // Both obstacles are set up for every case, and before the first listing, so that the two
    // listings can differ only through what the program did.
    std::filesystem::create_directory(dir.file("folder.png"));
    writeFileBytes(dir.file("plain"), "x");
    std::set<std::string> before = listing(dir.path);
    std::string output = dir.file(GetParam().output);
    ProgramResult result = runFilterhostProgram({"texture", output, "--size", "16x16"});
    // Status 1 means that the arguments were fine but the work failed; malformed arguments give 2,
    // as in TextureUsage below.
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("cannot write " + output + ": " + GetParam().problem));
    EXPECT_EQ(listing(dir.path), before);
    // The listings compare names only, so the content of the existing file needs its own check.
    EXPECT_EQ(readFileBytes(dir.file("plain")), "x");
}

// The missing directory must be reported and not created, which the comparison of the listings
// confirms.
INSTANTIATE_TEST_SUITE_P(
    Texture, TextureUnwritable,
    ::testing::Values(
        UnwritableCase{"MissingDirectory", "absent/out.png", "No such file or directory"},
        UnwritableCase{"OutputIsADirectory", "folder.png", "Is a directory"},
        // Windows reports a file standing for a folder as missing.
        UnwritableCase{"ParentIsAFile", "plain/out.png",
                       testplatform::kPosix ? "Not a directory" : "No such file or directory"}),
    [](const ::testing::TestParamInfo<UnwritableCase> &info) {
        return std::string(info.param.label);
    });

TEST(TextureRender, FullDeviceFailsWithOne) {
    // On Linux every write to /dev/full fails for lack of space. Systems without that device skip
    // the test.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TemporaryDirectory dir;
    const std::string full = dir.file("full.png");
    // The link gives the device an ordinary .png path inside the temporary directory. The error
    // must name this path and not the device behind it.
    std::filesystem::create_symlink("/dev/full", full);
    ProgramResult result = runFilterhostProgram({"texture", full, "--size", "16x16"});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("cannot write " + full + ": No space left on device"));
}

// One row of malformed options, given as whole words of the command line, so that it can also hold
// an option without its value.
struct UsageCase {
    const char *label;
    std::vector<std::string> options;
    std::string message;
};

void PrintTo(const UsageCase &c, std::ostream *os) { *os << c.label; }

class TextureUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(TextureUsage, FailsWithTwoAndWritesNothing) {
    TemporaryDirectory dir;
    std::vector<std::string> arguments{"texture", dir.file("out.png")};
    // The output given before these options is valid, so only the options can be at fault.
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    ProgramResult result = runFilterhostProgram(arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr(GetParam().message));
    // The options have to be checked before anything is created, so not even an empty or temporary
    // file may be left.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

// The rows that start with the program's name also check the prefix put before the parser's
// message. The last two concern the command line itself, a missing value and an unknown option,
// and look only for the option's name.
INSTANTIATE_TEST_SUITE_P(
    Texture, TextureUsage,
    ::testing::Values(
        UsageCase{"MalformedColourMap",
                  {"--colormap", "0:#000000,0.5:#12345"},
                  "filterhost: --colormap: entry 2 \"0.5:#12345\": colour must be #RRGGBB"},
        UsageCase{"ZeroSize", {"--size", "0x0"}, "filterhost: --size: 0x0 is out of range"},
        UsageCase{"SizeAboveLimit", {"--size", "8192x8193"}, "--size: 8192x8193 is out of range"},
        UsageCase{"BadMode", {"--mode", "3"}, "--mode: \"3\""},
        UsageCase{"OptionWithoutValue", {"--scale"}, "--scale"},
        UsageCase{"UnknownOption", {"--colour", "#ffffff"}, "--colour"}),
    [](const ::testing::TestParamInfo<UsageCase> &info) { return std::string(info.param.label); });

TEST(TextureUsage, OutputIsRequired) {
    // The 3 is taken as the value of --pattern, so no word is left to serve as the output.
    ProgramResult result = runFilterhostProgram({"texture", "--pattern", "3"});
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr("output"));
}

}  // namespace
