// The JPEG embedding's unique temporary files, as the platform layer makes
// them on this system: new files under distinct names from one pattern,
// never a name that is taken, and a pattern without its six X's refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "platform/temporary_file.h"
#include "transfer_support.h"

using namespace transfer_test;

namespace {

TEST(TemporaryFile, EachCallMakesANewFileUnderADistinctName) {
    ScratchDirectory folder;
    const std::string pattern = folder.path() + "/tmpXXXXXX.jpg";
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
        std::string path = pattern;
        std::FILE *file = createUniqueFile(path.data(), 4);
        ASSERT_NE(file, nullptr) << path;
        EXPECT_EQ(path.size(), pattern.size());
        EXPECT_EQ(path.compare(path.size() - 4, 4, ".jpg"), 0) << path;
        EXPECT_EQ(path.find("XXXXXX"), std::string::npos) << path;
        ASSERT_GE(std::fputs("written", file), 0);
        std::fclose(file);
        EXPECT_TRUE(names.insert(path).second) << "the name " << path << " came twice";
    }
    EXPECT_EQ(folder.entries().size(), 20u);
}

TEST(TemporaryFile, AFileMadeIsReadableAndWritableAndRemovedWhole) {
    ScratchDirectory folder;
    std::string path = folder.path() + "/tmpXXXXXX.jpg";
    std::FILE *file = createUniqueFile(path.data(), 4);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite("abc", 1, 3, file), 3u);
    std::rewind(file);
    char back[4] = {};
    ASSERT_EQ(std::fread(back, 1, 3, file), 3u);
    EXPECT_STREQ(back, "abc");
    closeAndRemove(file, path.c_str());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TemporaryFile, APatternWithoutItsSixXsIsRefused) {
    ScratchDirectory folder;
    std::string path = folder.path() + "/tmpXXXXX.jpg";
    EXPECT_EQ(createUniqueFile(path.data(), 4), nullptr);
    EXPECT_TRUE(folder.entries().empty());
}

TEST(TemporaryFile, AMissingFolderGivesNoFile) {
    std::string path = "/nonexistent-temporary-file-test/tmpXXXXXX.jpg";
    EXPECT_EQ(createUniqueFile(path.data(), 4), nullptr);
}

}  // namespace
