// Tests of the filterhost command line that need no filter plug-in: usage
// errors, unreadable inputs and invalid documents.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "run_program.h"
#include "test_platform.h"

namespace {

using ::testing::HasSubstr;

struct UsageCase {
    const char *label;
    std::vector<std::string> arguments;
    std::string message;  // part of standard error
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing case is shown by its
// label instead of a dump of the struct.
void PrintTo(const UsageCase &c, std::ostream *os) { *os << c.label; }

class UsageError : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageError, ExitsWithTwo) {
    std::vector<std::string> arguments{"--plugins", FILTERHOST_PLUGIN_DIR};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    ProgramResult result = runFilterhostProgram(arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr(GetParam().message));
    EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, UsageError,
    ::testing::Values(
        UsageCase{"NoCommand",
                  {},
                  "give a command: filters, convert, batch, info, texture, render or version"},
        UsageCase{"UnknownCommand", {"explode"}, "unknown command \"explode\""},
        UsageCase{"ConvertWithoutOutput",
                  {"convert", "in.json"},
                  "convert: give at least one input and the output"},
        UsageCase{"InfoWithoutInput", {"info"}, "inputs"},
        UsageCase{"UnknownOption", {"info", "--colour", "a.json"}, "--colour"},
        UsageCase{"UnknownOutputExtension",
                  {"convert", FILTERHOST_EXAMPLE, "out.xyz"},
                  "out.xyz: unknown file type"},
        UsageCase{"UnknownInputExtension", {"info", "scene.xyz"}, "scene.xyz: unknown file type"},
        UsageCase{"GzipOutput",
                  {"convert", FILTERHOST_EXAMPLE, "out.v3d.gz"},
                  "out.v3d.gz: unknown file type"}),
    [](const ::testing::TestParamInfo<UsageCase> &info) { return std::string(info.param.label); });

TEST(CommandLine, MissingInputFails) {
    TemporaryDirectory dir;
    ProgramResult result = runFilterhostProgram({"info", dir.file("absent.json")});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("cannot read " + dir.file("absent.json") +
                                      ": No such file or directory"));
}

TEST(CommandLine, InvalidDocumentNamesFileAndPlaceAndWritesNothing) {
    TemporaryDirectory dir;
    writeFileBytes(dir.file("bad.json"),
                   R"({"shapes": [{"vertices": [[0,0,0]], "faces": [[0,0,4]]}]})");
    ProgramResult result =
        runFilterhostProgram({"convert", dir.file("bad.json"), dir.file("out.json")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "filterhost: " + dir.file("bad.json") +
                              ": shapes[0].faces[0]: vertex index 4 out of range (1 vertices)\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.json")));
}

TEST(CommandLine, UnknownShapeNameFailsAndWritesNothing) {
    TemporaryDirectory dir;
    ProgramResult result = runFilterhostProgram(
        {"convert", FILTERHOST_EXAMPLE, dir.file("out.json"), "--shapes", "Cube,Teapot"});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("no top-level shape is named \"Teapot\""));
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.json")));
}

TEST(CommandLine, ShapesChoosesTopLevelShapesInSceneOrder) {
    TemporaryDirectory dir;
    ProgramResult result = runFilterhostProgram(
        {"convert", FILTERHOST_EXAMPLE, dir.file("out.json"), "--shapes", "Quarter cylinder,Cube"});
    ASSERT_EQ(result.status, 0) << result.err;
    nlohmann::json document = nlohmann::json::parse(readFileBytes(dir.file("out.json")));
    ASSERT_EQ(document["shapes"].size(), 2u);
    EXPECT_EQ(document["shapes"][0]["name"], "Quarter cylinder");
    EXPECT_EQ(document["shapes"][1]["name"], "Cube");

    result = runFilterhostProgram(
        {"convert", FILTERHOST_EXAMPLE, dir.file("none.json"), "--shapes", ""});
    ASSERT_EQ(result.status, 0) << result.err;
    document = nlohmann::json::parse(readFileBytes(dir.file("none.json")));
    EXPECT_TRUE(document["shapes"].empty());
}

TEST(CommandLine, ConvertJoinsInputsInOrder) {
    TemporaryDirectory dir;
    writeFileBytes(dir.file("extra.json"), R"({"shapes": [{"name": "Extra"}]})");
    ProgramResult result = runFilterhostProgram(
        {"convert", FILTERHOST_EXAMPLE, dir.file("extra.json"), dir.file("out.json")});
    ASSERT_EQ(result.status, 0) << result.err;
    nlohmann::json document = nlohmann::json::parse(readFileBytes(dir.file("out.json")));
    ASSERT_EQ(document["shapes"].size(), 4u);
    EXPECT_EQ(document["shapes"][3]["name"], "Extra");
    EXPECT_EQ(document["view"][0], (nlohmann::json{4.0, 3.0, 12.0}));
}

TEST(CommandLine, DocumentOutputReplacesTheFileWhole) {
    TemporaryDirectory dir;
    writeFileBytes(dir.file("out.json"), "old");
    ProgramResult result =
        runFilterhostProgram({"convert", FILTERHOST_EXAMPLE, dir.file("out.json")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    std::string written = readFileBytes(dir.file("out.json"));
    EXPECT_NO_THROW(nlohmann::json::parse(written));
    ProgramResult info = runFilterhostProgram({"info", "--json", FILTERHOST_EXAMPLE});
    EXPECT_EQ(info.out, written);
    size_t entries = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path))
        entries += entry.is_regular_file();
    EXPECT_EQ(entries, 1u);  // no temporary file left behind
}

TEST(CommandLine, UnwritableDocumentOutputFails) {
    SKIP_WITHOUT_POSIX("a link to /dev/full");
    TemporaryDirectory dir;
    std::filesystem::create_symlink("/dev/full", dir.file("full.json"));
    ProgramResult result =
        runFilterhostProgram({"convert", FILTERHOST_EXAMPLE, dir.file("full.json")});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err,
                HasSubstr("cannot write " + dir.file("full.json") + ": No space left on device"));
    result = runFilterhostProgram({"convert", FILTERHOST_EXAMPLE, dir.file("no/such/dir.json")});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("No such file or directory"));
}

TEST(CommandLine, InfoSummaryIndentsGroupMembers) {
    ProgramResult result = runFilterhostProgram({"info", FILTERHOST_EXAMPLE});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("view: eye (4, 3, 12), target (0, 0.5, 0), up (0, 1, 0)\n"
                                      "3 shapes:\n"));
    EXPECT_THAT(result.out, HasSubstr("\n  \"Models\" group, 2 children\n"
                                      "    \"Pyramid\" mesh, smoothed, 5 vertices, 6 faces, "
                                      "colour (240, 200, 40)\n"));
    EXPECT_THAT(result.out, HasSubstr("      \"Marker\" mesh, hidden, 3 vertices, 1 face"));
    EXPECT_THAT(result.out,
                HasSubstr("\"Quarter cylinder\" patch, patch 3 x 2 points, degree 2 x 1"));
    EXPECT_THAT(result.out,
                HasSubstr("render colour (200, 40, 40) angle 30, material \"Red plastic\""));
}

TEST(CommandLine, MissingPluginDirectoryFailsOnlyWhenAFilterIsNeeded) {
    TemporaryDirectory dir;
    ProgramResult result = runFilterhostProgram({"--plugins", dir.file("none"), "filters"});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("cannot open the plug-in directory"));
    result = runFilterhostProgram({"--plugins", dir.file("none"), "info", FILTERHOST_EXAMPLE});
    EXPECT_EQ(result.status, 0) << result.err;
}

}  // namespace
