// control_group_test.cpp -- the memory a control group leaves the process,
// read from a made-up group tree (cgroup v1 and v2).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/control_group.h"
#include "test_platform.h"

namespace {

namespace fs = std::filesystem;
using standin::platform::controlGroupHeadroom;

// Builds a throwaway directory tree in place of the control group file system and checks the
// headroom worked out from it: limit less usage, or no value where no limit applies. write takes a
// path below root with a leading slash, makes its folders and replaces any earlier text, so a test
// can change a limit and ask again.
class ControlGroup : public ::testing::Test {
   protected:
    void SetUp() override {
        root = testplatform::makeTemporaryDirectory(
            (testplatform::temporaryFolder() / "cgroup-test-XXXXXX").string());
        // With an empty root, write would work from the top of the real file system; a fatal
        // failure here keeps the test body from running.
        ASSERT_FALSE(root.empty());
    }
    void TearDown() override { fs::remove_all(root); }
    void write(const std::string &file, const std::string &text) {
        fs::create_directories(fs::path(root + file).parent_path());
        std::ofstream(root + file) << text << "\n";
    }
    std::string root;
};

TEST_F(ControlGroup, VersionTwoTakesTheLeastHeadroomOfTheGroupAndItsParents) {
    write("/user/job/memory.max", "max");
    write("/user/job/memory.current", "100");
    write("/user/memory.max", "1000");
    write("/user/memory.current", "400");
    // The job has no limit of its own, so its parent decides: 1000 - 400 = 600. Once the job is
    // limited to 300, its 300 - 100 = 200 is the lesser.
    EXPECT_EQ(controlGroupHeadroom(root, "0::/user/job\n"), 600u);
    write("/user/job/memory.max", "300");
    EXPECT_EQ(controlGroupHeadroom(root, "0::/user/job\n"), 200u);
    write("/user/job/memory.current", "500");  // over its limit: nothing left
    EXPECT_EQ(controlGroupHeadroom(root, "0::/user/job\n"), 0u);
}

TEST_F(ControlGroup, VersionOneReadsTheMemoryController) {
    write("/memory/box/memory.limit_in_bytes", "2147483648");
    write("/memory/box/memory.usage_in_bytes", "1073741824");
    write("/memory/memory.limit_in_bytes", "9223372036854771712");  // unlimited
    EXPECT_EQ(controlGroupHeadroom(root, "5:devices:/\n4:memory:/box\n1:cpu:/\n0::/\n"),
              1073741824u);
}

TEST_F(ControlGroup, NoLimitIsNone) {
    write("/memory.max", "max");
    // The last entry names a group that has no files in the tree.
    for (const char *membership : {"0::/\n", "", "garbage\n", "4:memory:/missing\n"})
        EXPECT_FALSE(controlGroupHeadroom(root, membership).has_value()) << membership;
}

}  // namespace
