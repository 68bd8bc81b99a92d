// Plug-in loading, resources and running commands through toolSHL.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "host_fixture.h"

namespace {

const std::string kGood = std::string(HOST_TEST_PLUGIN_DIR) + "/probe_filter" TEST_MODULE_SUFFIX;
const std::string kBadDir = HOST_TEST_BAD_PLUGIN_DIR;

// Binary mode keeps line ends as they are in the file. A file that cannot be opened reads as an
// empty string.
std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

using LoaderTest = HostTest;

TEST_F(LoaderTest, LoadsTheFilterWithItsExactResourceAndRegistration) {
    std::string error;
    std::unique_ptr<standin::Filter> filter = standin::loadFilter(kGood, error);
    ASSERT_TRUE(filter) << error;
    EXPECT_NE(filter->entry, nullptr);
    const std::string tail = "''X''\r\n\r\n@@%000@@US@@???@@";
    // Compares the very end of the resource, so a byte added or lost there, such as a null or a
    // line end, would fail.
    EXPECT_EQ(filter->resource.substr(filter->resource.size() - tail.size()), tail);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(filter->resource.rfind("#SPEC -name", 0), 0u);
    EXPECT_EQ(filter->registration.name, "ProbeFilter");
    EXPECT_EQ(filter->registration.realName, "Probe");
    EXPECT_EQ(filter->registration.scale, 2.0);
    EXPECT_EQ(standin::readResource(filter->library, "PELO", "OTHER", 1036), std::string("other"));
    // The lookup needs type, name and language to match: here the language differs, and in the
    // next check the type.
    EXPECT_FALSE(standin::readResource(filter->library, "PELO", "MESSAGES", 1033).has_value());
    EXPECT_FALSE(standin::readResource(filter->library, "TEXT", "MESSAGES", 1036).has_value());
    standin::unloadFilter(*filter);
}

struct LoadFailure {
    const char *file;
    const char *expected;
};

class LoadFailureTest : public HostTest, public ::testing::WithParamInterface<LoadFailure> {};

TEST_P(LoadFailureTest, ReportsWhy) {
    std::string path = kBadDir + "/" + GetParam().file;
    // This module is made on the spot and removed afterwards, so the directory is left as it was
    // found. The "missing" case is not created, and both must give the same reason.
    if (std::string(GetParam().file) == "text" TEST_MODULE_SUFFIX) {
        std::ofstream(path) << "not a library";
    }
    std::string error;
    EXPECT_FALSE(standin::loadFilter(path, error));
    EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
    if (std::string(GetParam().file) == "text" TEST_MODULE_SUFFIX) std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Plugins, LoadFailureTest,
                         ::testing::Values(LoadFailure{"missing" TEST_MODULE_SUFFIX,
                                                       "not a plug-in"},
                                           LoadFailure{"text" TEST_MODULE_SUFFIX, "not a plug-in"},
                                           LoadFailure{"no_resource_filter" TEST_MODULE_SUFFIX,
                                                       "no registration resource"},
                                           LoadFailure{"bad_registration_filter" TEST_MODULE_SUFFIX,
                                                       "bad registration"}));

TEST_F(LoaderTest, LoadsEveryPluginOfADirectoryInNameOrder) {
    std::string error;
    auto filters = standin::loadFilters(HOST_TEST_PLUGIN_DIR, error);
    ASSERT_EQ(filters.size(), 2u) << error;
    EXPECT_EQ(filters[0]->registration.name, "ProbeFilter");
    EXPECT_EQ(filters[1]->registration.name, "QuietFilter");
    EXPECT_TRUE(error.empty()) << error;
    for (auto &filter : filters) standin::unloadFilter(*filter);

    // One error text gathers the reasons for several modules, so both must be found in it although
    // no filter was loaded.
    auto bad = standin::loadFilters(kBadDir, error);
    EXPECT_TRUE(bad.empty());
    EXPECT_NE(error.find("bad registration"), std::string::npos);
    EXPECT_NE(error.find("no registration resource"), std::string::npos);
    EXPECT_TRUE(standin::loadFilters("/nonexistent/plugins", error).empty());
    EXPECT_FALSE(error.empty());
}

TEST_F(LoaderTest, RunCommandOpensThenExitsWithTheFiltersTransform) {
    std::string error;
    auto filter = standin::loadFilter(kGood, error);
    ASSERT_TRUE(filter) << error;
    standin::appendTopLevel(standin::newShape(HOST_STATUS_MESH, "one"));
    const std::string out = ::testing::TempDir() + "host_probe_save.txt";
    // The file shows (1, 2, 3) after the transform: X is 2 * 2 = 4, Y is -(2 * 3) = -6 and Z is 2
    // * 1 = 2.
    EXPECT_EQ(standin::runCommand(*filter, {{"save", HOST_ARG_TEXT, out, {}}}), 0);
    EXPECT_EQ(filter->stateSlot, nullptr) << "'EXIT' released the state";
    // -scale 2.0 -X 'Y' -Y '-Z' -Z 'X' takes (1, 2, 3) to (4, -6, 2).
    EXPECT_EQ(readFile(out), "Exporting 1 shape to Probe\n4 -6 2\n");
    unlink(out.c_str());
    EXPECT_EQ(standin::protoReturns(), 1);

    float vector[3] = {1, 2, 3};
    _TRUN_ctxtTransformIO(vector, 1);
    EXPECT_EQ(vector[0], 1.0f) << "no filter runs after the command";

    EXPECT_EQ(standin::runCommand(*filter, {{"open", HOST_ARG_TEXT, "in.prb", {}}}), 0);
    // The shape added before the save is still in the scene, so the opened one comes second.
    ASSERT_EQ(standin::topLevel().size(), 2u);
    EXPECT_STREQ(standin::topLevel()[1]->shapeName, "in.prb");
    EXPECT_EQ(standin::edgeCount(standin::topLevel()[1]), 3);

    EXPECT_EQ(standin::runCommand(*filter, {{"other", HOST_ARG_TEXT, "x", {}}}), 2);
    EXPECT_EQ(standin::errors(), std::vector<int32_t>{13827});
    standin::unloadFilter(*filter);
    // The Filter object outlives its unloading, and running a command on it then gives -1 instead
    // of calling into the module.
    EXPECT_EQ(standin::runCommand(*filter, {}), -1);
}
