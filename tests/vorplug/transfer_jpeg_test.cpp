// JPEG embedding of texture images: the compression settings as another
// decoder sees them, the image length in front of the stream, the
// temporary file's directory, uniqueness and removal, and every failure
// ending in an image length of 0 without ending the process.
#include <gtest/gtest.h>

#include <fstream>

#include "host/standin.h"
#include "shell/filter_state.h"
#include "transfer/jpeg_embed.h"
#include "transfer_support.h"
#include "test_platform.h"

using namespace transfer_test;

namespace {

// ---- compressJpeg ----------------------------------------------------------

struct ColourCase {
    int components;
    bool jfif;
    J_COLOR_SPACE stored;
    int tolerance;  // largest per-byte difference after decoding
};

class CompressColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(CompressColours, StoresTheComponentsWithTheirMarkers) {
    const ColourCase &c = GetParam();
    const Bytes pixels = rampImage(9, 7, c.components);
    std::FILE *file = testplatform::scratchFile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(compressJpeg(file, pixels.data(), 9, 7, c.components, 100.0), 1);
    const Bytes stream = readWholeFile(file);
    std::fclose(file);

    EXPECT_TRUE(hasBaselineFrame(stream));
    auto decoded = decodeJpeg(stream);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 9);
    EXPECT_EQ(decoded->height, 7);
    EXPECT_EQ(decoded->components, c.components);
    EXPECT_EQ(decoded->jfif, c.jfif);
    EXPECT_FALSE(decoded->adobe);
    EXPECT_FALSE(decoded->progressive);
    EXPECT_EQ(decoded->colourSpace, c.stored);
    EXPECT_TRUE(decoded->allQuantisationOne);
    ASSERT_EQ(decoded->pixels.size(), pixels.size());
    int worst = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        worst = std::max(worst, std::abs(int(pixels[i]) - int(decoded->pixels[i])));
    EXPECT_LE(worst, c.tolerance);
}

// Four components come back as four raw channels, which a decoder without
// markers takes for CMYK: the bytes are stored without conversion.
INSTANTIATE_TEST_SUITE_P(Components, CompressColours,
                         ::testing::Values(ColourCase{3, true, JCS_YCbCr, 6},
                                           ColourCase{1, true, JCS_GRAYSCALE, 1},
                                           ColourCase{4, false, JCS_CMYK, 1}));

TEST(CompressJpeg, RefusesWhatItCannotCompress) {
    const Bytes pixels = rampImage(4, 4, 4);
    std::FILE *file = testplatform::scratchFile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(compressJpeg(file, pixels.data(), 4, 4, 2, 100.0), 0);
    EXPECT_EQ(compressJpeg(file, nullptr, 4, 4, 3, 100.0), 0);
    EXPECT_EQ(compressJpeg(file, pixels.data(), 0, 4, 3, 100.0), 0);
    EXPECT_EQ(compressJpeg(nullptr, pixels.data(), 4, 4, 3, 100.0), 0);
    std::fclose(file);
}

// Wider than the format allows: the library reports a fatal error, which
// comes back as a result instead of ending the process.
TEST(CompressJpeg, LibraryErrorReturnsInsteadOfExiting) {
    const int32_t width = 70000;
    const Bytes pixels(size_t(width), 0x80);
    std::FILE *file = testplatform::scratchFile();
    ASSERT_NE(file, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(compressJpeg(file, pixels.data(), width, 1, 1, 100.0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The next compression works as usual.
    std::rewind(file);
    EXPECT_EQ(compressJpeg(file, pixels.data(), 8, 8, 1, 100.0), 1);
    std::fclose(file);
}

// ---- embedJpegImage --------------------------------------------------------

class EmbedJpeg : public ::testing::Test {
   protected:
    void SetUp() override {
        standin::reset();
        startBlocks_ = standin::liveBlocks();
        ASSERT_NE(output_.stream(), nullptr);
        state_.outFile = output_.stream();
        gFilterState = &state_;
    }
    void TearDown() override {
        gFilterState = nullptr;
        EXPECT_EQ(standin::liveBlocks(), startBlocks_);
    }

    // Embeds and returns (result, what reached the output).
    std::pair<int, Bytes> embed(const uint8_t *pixels, int32_t width, int32_t height,
                                int32_t components) {
        const int result = embedJpegImage(pixels, width, height, components);
        return {result, output_.bytes()};
    }

    FilterState state_{};
    ScratchOutput output_;
    long startBlocks_ = 0;
};

TEST_F(EmbedJpeg, WritesTheLengthThenTheStreamAndRemovesTheFile) {
    ScratchDirectory temp;
    EnvironmentOverride t("TEMP", temp.path());
    const Bytes pixels = rampImage(2, 2, 3);
    auto [result, bytes] = embed(pixels.data(), 2, 2, 3);
    EXPECT_EQ(result, 1);
    ItemReader reader(bytes);
    const int32_t length = reader.i32();
    ASSERT_GT(length, 0);
    EXPECT_EQ(bytes.size(), 4u + size_t(length));
    auto decoded = decodeJpeg(reader.take(size_t(length)));
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->jfif);
    EXPECT_EQ(decoded->width, 2);
    EXPECT_EQ(decoded->components, 3);
    EXPECT_TRUE(temp.entries().empty());
}

// Larger than one copy block, so the copy goes round more than once.
TEST_F(EmbedJpeg, CopiesLongStreamsWhole) {
    ScratchDirectory temp;
    EnvironmentOverride t("TEMP", temp.path());
    Bytes pixels(size_t(512) * 512 * 3);
    uint32_t seed = 12345;
    for (auto &p : pixels) {
        seed = seed * 1103515245u + 12345u;
        p = uint8_t(seed >> 16);
    }
    auto [result, bytes] = embed(pixels.data(), 512, 512, 3);
    EXPECT_EQ(result, 1);
    ItemReader reader(bytes);
    const int32_t length = reader.i32();
    ASSERT_GT(length, 64 * 1024);
    EXPECT_EQ(bytes.size(), 4u + size_t(length));
    EXPECT_TRUE(decodeJpeg(reader.take(size_t(length))));
}

// A name already present in the directory (here a link to another file,
// as someone else could plant) is neither followed nor overwritten.
TEST_F(EmbedJpeg, LeavesExistingNamesAlone) {
    SKIP_WITHOUT_POSIX("symbolic links");
    ScratchDirectory temp;
    ScratchDirectory elsewhere;
    const std::string victim = elsewhere.path() + "/victim";
    { std::ofstream(victim) << "keep"; }
    std::error_code linked;
    std::filesystem::create_symlink(victim, temp.path() + "/tmp.jpg", linked);
    ASSERT_FALSE(linked) << linked.message();
    EnvironmentOverride t("TEMP", temp.path());
    const Bytes pixels = rampImage(4, 4, 1);
    auto [result, bytes] = embed(pixels.data(), 4, 4, 1);
    EXPECT_EQ(result, 1);
    std::ifstream in(victim);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(temp.entries(), std::vector<std::string>{"tmp.jpg"});
}

struct DirectoryCase {
    const char *name;
    std::optional<std::string> temp;  // "@a" / "@b": a missing directory a or b
    std::optional<std::string> tmp;
    std::string expectedPrefix;  // of the path in the message
};

class EmbedDirectory : public EmbedJpeg, public ::testing::WithParamInterface<DirectoryCase> {};

// Directories that do not exist make the choice visible in the message,
// and the chunk still ends with a length of 0 and no image bytes.
TEST_P(EmbedDirectory, ChoosesTempThenTmpThenCurrent) {
    const DirectoryCase &c = GetParam();
    if (c.expectedPrefix == "tmp") SKIP_WITHOUT_POSIX("removing the current directory");
    const std::string missing = "/nonexistent-transfer-test";
    auto resolve = [&](const std::optional<std::string> &v) -> std::optional<std::string> {
        if (!v || v->empty() || (*v)[0] != '@') return v;
        return missing + "/" + v->substr(1);
    };
    // Capturing makes its file in the temporary folder: start it while the
    // folder is still the real one.
    testing::internal::CaptureStderr();
    EnvironmentOverride t("TEMP", resolve(c.temp));
    EnvironmentOverride u("TMP", resolve(c.tmp));
    ScratchDirectory gone;
    std::optional<WorkingDirectory> here;
    if (c.expectedPrefix == "tmp") {
        // The current directory, removed under our feet: creating fails.
        here.emplace(gone.path());
        std::filesystem::remove(gone.path());
    }
    const Bytes pixels = rampImage(2, 2, 3);
    auto [result, bytes] = embed(pixels.data(), 2, 2, 3);
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(bytes, (Bytes{0, 0, 0, 0}));
    const std::string expected =
        "can't open " +
        nativeForm(c.expectedPrefix == "tmp"
                       ? "tmpXXXXXX.jpg"
                       : missing + "/" + c.expectedPrefix + "\\tmpXXXXXX.jpg") +
        "\n";
    EXPECT_EQ(message, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Variables, EmbedDirectory,
    ::testing::Values(DirectoryCase{"TempWins", "@a", "@b", "a"},
                      DirectoryCase{"TmpWhenTempUnset", std::nullopt, "@b", "b"},
                      DirectoryCase{"TmpWhenTempEmpty", "", "@b", "b"},
                      DirectoryCase{"CurrentWhenNeither", std::nullopt, std::nullopt, "tmp"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EmbedJpeg, CurrentDirectoryWhenNoVariableIsSet) {
    EnvironmentOverride t("TEMP", std::nullopt);
    EnvironmentOverride u("TMP", std::nullopt);
    ScratchDirectory here;
    WorkingDirectory cd(here.path());
    const Bytes pixels = rampImage(3, 3, 3);
    auto [result, bytes] = embed(pixels.data(), 3, 3, 3);
    EXPECT_EQ(result, 1);
    ItemReader reader(bytes);
    const int32_t length = reader.i32();
    EXPECT_EQ(bytes.size(), 4u + size_t(length));
    EXPECT_TRUE(here.entries().empty());
}

struct EmptyCase {
    const char *name;
    bool pixels;
    int32_t width, height, components;
};

class EmbedNothing : public EmbedJpeg, public ::testing::WithParamInterface<EmptyCase> {};

// No pixels, no size, or a stream the library refuses: length 0, no
// bytes after it, no temporary file left and nothing printed.
TEST_P(EmbedNothing, WritesLengthZero) {
    const EmptyCase &c = GetParam();
    ScratchDirectory temp;
    EnvironmentOverride t("TEMP", temp.path());
    const Bytes pixels(size_t(70000) * 4, 0x40);
    testing::internal::CaptureStderr();
    auto [result, bytes] =
        embed(c.pixels ? pixels.data() : nullptr, c.width, c.height, c.components);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(bytes, (Bytes{0, 0, 0, 0}));
    EXPECT_TRUE(temp.entries().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, EmbedNothing,
                         ::testing::Values(EmptyCase{"NoPixels", false, 4, 4, 3},
                                           EmptyCase{"ZeroWidth", true, 0, 4, 3},
                                           EmptyCase{"NegativeHeight", true, 4, -1, 3},
                                           EmptyCase{"TwoComponents", true, 4, 4, 2},
                                           EmptyCase{"TooWideForJpeg", true, 70000, 1, 3}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
