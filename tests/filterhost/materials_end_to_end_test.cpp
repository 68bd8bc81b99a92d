// The textured example through the VOR filter and back: what the format
// carries of its materials and what it does not.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "run_program.h"

#ifdef FILTERHOST_HAVE_PLUGINS

namespace {

using nlohmann::json;

const std::string kTexturedExample =
    (std::filesystem::path(FILTERHOST_EXAMPLE).parent_path() / "textured.json").string();

ProgramResult run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--plugins", FILTERHOST_PLUGIN_DIR});
    return runFilterhostProgram(arguments);
}

class TexturedEndToEnd : public ::testing::Test {
   protected:
    TemporaryDirectory dir;
};

TEST_F(TexturedEndToEnd, ReadsBackAsItWasWritten) {
    ProgramResult result = run({"info", "--json", kTexturedExample});
    ASSERT_EQ(result.status, 0) << result.err;
    json document = json::parse(result.out);
    ASSERT_EQ(document["materials"].size(), 2u);
    EXPECT_EQ(document["materials"][0]["name"], "Checker tiles");
    EXPECT_EQ(document["images"][0]["file"], "checker.png");
    EXPECT_EQ(document["shapes"][1]["material"], "Marble");
}

// Both textures come back as new materials named after the imported shape:
// the image texture with the decoded pixels, the procedural texture with
// its colour map following the default map's entries.
TEST_F(TexturedEndToEnd, VorCarriesTheImageAndTheProceduralTexture) {
    const std::string vor = dir.file("textured.v3d");
    ProgramResult result = run({"--quiet", "convert", kTexturedExample, vor});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string bytes = readFileBytes(vor);
    const size_t mapp = bytes.find("MAPP");
    ASSERT_NE(mapp, std::string::npos);
    EXPECT_EQ(bytes.compare(mapp + 4 + 84 + 6, 4, "JFIF"), 0) << "a JPEG stream follows";
    EXPECT_NE(bytes.find("TX2D", mapp), std::string::npos);

    result = run({"info", "--json", vor});
    ASSERT_EQ(result.status, 0) << result.err;
    json back = json::parse(result.out);
    ASSERT_EQ(back["shapes"].size(), 2u);
    ASSERT_EQ(back["materials"].size(), 2u);
    // The image texture: a material named after the shape, holding the
    // mapping's values and an image of the decoded pixels (no file).
    const json &tiles = back["materials"][0];
    EXPECT_EQ(back["shapes"][0]["material"], tiles["name"]);
    ASSERT_EQ(tiles["textures"].size(), 1u);
    const json &image = tiles["textures"][0]["mapping"];
    EXPECT_EQ(image["projection"], 1);
    EXPECT_EQ(image["repeat_u"], 2);
    ASSERT_EQ(back["images"].size(), 1u);
    EXPECT_EQ(image["image_name"], back["images"][0]["name"]);
    EXPECT_EQ(back["images"][0]["file"], "");

    const json &material = back["materials"][1];
    EXPECT_EQ(back["shapes"][1]["material"], material["name"]);
    EXPECT_EQ(material["diffuse_colour"], json::parse("[1, 0, 0]")) << "library default";
    ASSERT_EQ(material["textures"].size(), 1u);
    const json &mapping = material["textures"][0]["mapping"];
    EXPECT_EQ(mapping["projection"], 2);
    EXPECT_EQ(mapping["uv_scale"], json::parse("[2, 2]"));
    const json &pattern = mapping["texture2d"];
    EXPECT_EQ(pattern["pattern"], 3);
    EXPECT_EQ(pattern["pattern_scale"], 10);
    EXPECT_EQ(pattern["turbulence"], 0.6);
    EXPECT_EQ(pattern["detail"], 5);

    json original = json::parse(readFileBytes(kTexturedExample));
    const json &given = original["materials"][1]["textures"][0]["mapping"]["texture2d"]["colormap"];
    EXPECT_EQ(pattern["colormap"].size(), 2 + given.size());
}

}  // namespace

#endif  // FILTERHOST_HAVE_PLUGINS
