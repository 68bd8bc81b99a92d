// Tests that writing a scene and reading it back gives the same scene.
#include <gtest/gtest.h>

#include "document_reader.h"
#include "document_writer.h"
#include "host/standin.h"
#include "run_program.h"
#include "scene_host.h"

namespace filterhost {
namespace {

class DocumentRoundTrip : public ::testing::Test {
protected:
    void SetUp() override { standin::reset(); }
    void TearDown() override { standin::reset(); }

    // Reads `text`, builds the host scene, and writes the scene back.
    nlohmann::json throughHost(const std::string &text)
    {
        SceneData scene;
        EXPECT_EQ(readSceneDocumentText(text, ".", scene), "");
        buildHostScene(scene);
        return writeSceneDocument(captureHostScene());
    }
};

TEST_F(DocumentRoundTrip, ExampleSurvivesWriteAndRead)
{
    std::string example = readFileBytes(FILTERHOST_EXAMPLE);
    ASSERT_FALSE(example.empty());
    nlohmann::json first = throughHost(example);
    standin::reset();
    std::string written = formatDocument(first);
    nlohmann::json second = throughHost(written);
    EXPECT_EQ(first, second);
    EXPECT_EQ(written, formatDocument(second));

    // And the written form says what the example says.
    nlohmann::json original = nlohmann::json::parse(example);
    EXPECT_EQ(first["shapes"].size(), original["shapes"].size());
    EXPECT_EQ(first["shapes"][1]["children"][1]["children"][0]["hidden"], true);
    EXPECT_EQ(first["shapes"][0]["faces"], original["shapes"][0]["faces"]);
    EXPECT_EQ(first["shapes"][2]["patch"]["params"], original["shapes"][2]["patch"]["params"]);
}

TEST_F(DocumentRoundTrip, DefaultsAreLeftOutButNameAndKindStay)
{
    nlohmann::json document = throughHost(R"({"shapes": [{}]})");
    nlohmann::json expected = {{"name", ""}, {"kind", "mesh"}};
    EXPECT_EQ(document["shapes"][0], expected);
}

TEST_F(DocumentRoundTrip, OddStatusIsWrittenRaw)
{
    nlohmann::json document = throughHost(R"({"shapes": [{"status": 12292}, {"status": 8196}]})");
    EXPECT_EQ(document["shapes"][0]["kind"], "mesh");
    EXPECT_EQ(document["shapes"][0]["status"], 12292);
    EXPECT_FALSE(document["shapes"][1].contains("status"));
    EXPECT_EQ(document["shapes"][1]["hidden"], true);
    standin::reset();
    EXPECT_EQ(throughHost(document.dump()), document);
}

TEST_F(DocumentRoundTrip, FloatsKeepTheirShortestForm)
{
    nlohmann::json document =
        throughHost(R"({"shapes": [{"vertices": [[0.1, -2.5, 1e-7]]}]})");
    EXPECT_EQ(document["shapes"][0]["vertices"][0].dump(), "[0.1,-2.5,1e-07]");
}

} // namespace
} // namespace filterhost
