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
    nlohmann::json throughHost(const std::string &text) {
        // Goes the whole way from text to parsed scene to host shapes and back to JSON. A test
        // that calls this twice resets the host in between, so that the second capture holds only
        // the second scene.
        SceneData scene;
        EXPECT_EQ(readSceneDocumentText(text, ".", scene), "");
        buildHostScene(scene);
        return writeSceneDocument(captureHostScene());
    }
};

TEST_F(DocumentRoundTrip, ExampleSurvivesWriteAndRead) {
    std::string example = readFileBytes(FILTERHOST_EXAMPLE);
    ASSERT_FALSE(example.empty());
    nlohmann::json first = throughHost(example);
    standin::reset();
    std::string written = formatDocument(first);
    nlohmann::json second = throughHost(written);
    // Equal values show that nothing changed on the second pass; equal text below shows that the
    // formatting is stable too.
    EXPECT_EQ(first, second);
    EXPECT_EQ(written, formatDocument(second));

    // And the written form says what the example says.
    nlohmann::json original = nlohmann::json::parse(example);
    // A field lost on the first pass would be missing from both results and go unnoticed above, so
    // a few are compared with the example itself.
    EXPECT_EQ(first["shapes"].size(), original["shapes"].size());
    EXPECT_EQ(first["shapes"][1]["children"][1]["children"][0]["hidden"], true);
    EXPECT_EQ(first["shapes"][0]["faces"], original["shapes"][0]["faces"]);
    EXPECT_EQ(first["shapes"][2]["patch"]["params"], original["shapes"][2]["patch"]["params"]);
}

TEST_F(DocumentRoundTrip, DefaultsAreLeftOutButNameAndKindStay) {
    nlohmann::json document = throughHost(R"({"shapes": [{}]})");
    nlohmann::json expected = {{"name", ""}, {"kind", "mesh"}};
    EXPECT_EQ(document["shapes"][0], expected);
}

// 12292 is 0x3004, the mesh and hidden bits plus 0x1000, which no kind and flags express together,
// so the number is kept. 8196 is 0x2004, exactly a hidden mesh, and is written by its keys
// instead.
TEST_F(DocumentRoundTrip, OddStatusIsWrittenRaw) {
    nlohmann::json document = throughHost(R"({"shapes": [{"status": 12292}, {"status": 8196}]})");
    EXPECT_EQ(document["shapes"][0]["kind"], "mesh");
    EXPECT_EQ(document["shapes"][0]["status"], 12292);
    EXPECT_FALSE(document["shapes"][1].contains("status"));
    EXPECT_EQ(document["shapes"][1]["hidden"], true);
    standin::reset();
    EXPECT_EQ(throughHost(document.dump()), document);
}

TEST_F(DocumentRoundTrip, FloatsKeepTheirShortestForm) {
    // As a double, the float nearest 0.1 would print as 0.10000000149011612; the writer must pick
    // the shortest digits that give the same float.
    nlohmann::json document = throughHost(R"({"shapes": [{"vertices": [[0.1, -2.5, 1e-7]]}]})");
    EXPECT_EQ(document["shapes"][0]["vertices"][0].dump(), "[0.1,-2.5,1e-07]");
}

// Non-finite numbers are written by their names, and everything the host
// holds reads back the same.
TEST_F(DocumentRoundTrip, HostOnlyValuesAreWrittenSoTheyReadBack) {
    const std::string text = R"({"shapes": [
        {"vertices": [[0,"NaN",0],["Infinity",0,"-Infinity"],[3.4028234663852886e38,-1e-45,0]],
         "faces": [[], [1], [0,1]]},
        {"kind": "patch", "patch": {"nu": 1, "nv": 1, "u_knots": [1,"-Infinity"], "v_knots": [0,0],
         "points": [[0,0,0,"NaN"]], "params": [0, -3]}},
        {"kind": "patch", "patch": {"nu": 2, "nv": 0, "u_knots": [0,1,2], "v_knots": [5],
         "points": []}}]})";
    nlohmann::json first = throughHost(text);
    EXPECT_EQ(first["shapes"][0]["vertices"][0][1], "NaN");
    EXPECT_EQ(first["shapes"][0]["vertices"][1][0], "Infinity");
    EXPECT_EQ(first["shapes"][0]["vertices"][1][2], "-Infinity");
    // 3.4028235e+38 is slightly above the largest float but rounds back to it, so the reader's
    // range check has to apply after rounding. -1e-45 likewise rounds to the smallest subnormal.
    EXPECT_EQ(first["shapes"][0]["vertices"][2].dump(), "[3.4028235e+38,-1e-45,0.0]")
        << "the largest float's shortest form lies past it, and still reads back";
    EXPECT_EQ(first["shapes"][0]["faces"], nlohmann::json::parse("[[], [1], [0, 1]]"));
    EXPECT_EQ(first["shapes"][1]["patch"]["u_knots"][1], "-Infinity");
    EXPECT_EQ(first["shapes"][1]["patch"]["points"][0][3], "NaN");
    // A direction without points is written as 0, not left out as a default, because the reader
    // requires the count.
    EXPECT_EQ(first["shapes"][2]["patch"]["nv"], 0);
    const std::string written = formatDocument(first);
    standin::reset();
    EXPECT_EQ(formatDocument(throughHost(written)), written);
}

}  // namespace
}  // namespace filterhost
