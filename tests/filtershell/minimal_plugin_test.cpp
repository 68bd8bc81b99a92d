// The smallest output plug-in (minimal_plugin/: its registration text, its
// commands, its writer and a CMakeLists.txt), loaded through the stand-in
// host: what a new output plug-in needs beside the shared shell is that
// much, and the shell's export (output file, wait dialog, stream, removal
// on failure) works for it as for the two filters.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/standin.h"
#include "test_platform.h"

namespace {

using standin::Argument;

class MinimalPlugin : public ::testing::Test {
   protected:
    void SetUp() override {
        standin::reset();
        standin::setQuiet(true);
        std::string error;
        filter_ = standin::loadFilter(MINIMAL_PLUGIN_PATH, error);
        ASSERT_NE(filter_, nullptr) << error;
        folder_ = testplatform::makeTemporaryDirectory("minimal-plugin-XXXXXX");
        liveAtStart_ = standin::liveBlocks();
    }
    void TearDown() override {
        if (filter_) standin::unloadFilter(*filter_);
        standin::reset();
        EXPECT_EQ(standin::liveBlocks(), liveAtStart_) << "host blocks leaked";
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    int32_t save(const std::string &path) {
        return standin::runCommand(*filter_, {Argument{"save", HOST_ARG_TEXT, path, {}}});
    }
    std::unique_ptr<standin::Filter> filter_;
    std::string folder_;
    long liveAtStart_ = 0;
};

TEST_F(MinimalPlugin, RegistersFromItsRegistrationText) {
    EXPECT_EQ(filter_->registration.name, "MINfilter");
    EXPECT_EQ(filter_->registration.realName, "Minimal");
    EXPECT_TRUE(filter_->registration.canExport);
    EXPECT_FALSE(filter_->registration.canImport);
    EXPECT_EQ(filter_->registration.extension, ".min");
    EXPECT_EQ(filter_->resource.substr(filter_->resource.size() - 2), "\r\n");
}

TEST_F(MinimalPlugin, WritesEveryShapeThroughTheSharedExport) {
    standin::appendTopLevel(standin::newShape(HOST_STATUS_MESH, "ab"));
    standin::appendTopLevel(standin::newShape(HOST_STATUS_MESH, "c"));
    const std::string path = folder_ + "/scene.min";
    EXPECT_EQ(save(path), 0);
    EXPECT_TRUE(standin::alerts().empty());
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // The count patched in at the end, the names in the array's order.
    std::string expected("MINI\0\0\0\2", 8);
    for (HostShape *shape : standin::topLevel())
        expected +=
            std::string("\0\0\0", 3) + char(std::strlen(shape->shapeName)) + shape->shapeName;
    expected += "END ";
    EXPECT_EQ(bytes, expected);
    // The wait dialog went up for two shapes and came down.
    EXPECT_FALSE(standin::waitEvents().empty());
}

TEST_F(MinimalPlugin, AnOutputThatCannotBeMadeRaisesTheExportAlert) {
    standin::appendTopLevel(standin::newShape(HOST_STATUS_MESH, "a"));
    EXPECT_EQ(save(folder_ + "/no/such/folder/scene.min"), 0);
    EXPECT_EQ(standin::alerts(), (std::vector<int32_t>{5635}));
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/no"));
}

}  // namespace
