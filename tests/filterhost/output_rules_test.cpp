// output_rules_test.cpp -- which outputs are refused before anything is
// read (a link whose target holds a backslash, a link planted in a shared
// sticky folder, a file the user may not write) and outputs whose names
// are as long as the system allows.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>

#include "run_program.h"
#include "test_platform.h"

namespace {

namespace fs = std::filesystem;

// A directory_iterator hands out entries in no fixed order, so the names are sorted to let a test
// compare them with a literal list. Subfolders are not entered, and a link is listed under its own
// name even when it points nowhere.
std::vector<std::string> namesIn(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class OutputRules : public ::testing::Test {
   protected:
    TemporaryDirectory dir;
};

TEST_F(OutputRules, ALinkWhoseTargetHoldsABackslashIsRefused) {
    SKIP_WITHOUT_POSIX("symbolic links");
    const std::string link = dir.file("out.json");
    // The target need not exist for the link to be made. The doubled backslash is one character in
    // the link, and the expected message below holds one as well.
    fs::create_symlink("sub\\scene.json", link);
    ProgramResult run = runFilterhostProgram({"convert", FILTERHOST_EXAMPLE, link});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "filterhost: " + link +
                           ": the link's target \"sub\\scene.json\" holds a backslash, which "
                           "the host takes for a folder separator\n");
    // The listing shows that the refusal left no file beside the link, neither a partial output
    // nor a created target.
    EXPECT_EQ(namesIn(dir.path), std::vector<std::string>{"out.json"});
}

TEST_F(OutputRules, ALinkOfAnotherUserInAStickyFolderIsNotFollowed) {
    SKIP_WITHOUT_POSIX("symbolic links and file owners");
    const std::string shared = dir.file("shared");
    fs::create_directory(shared);
    // All permissions plus the sticky bit give mode 1777, the mode usual for /tmp.
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const std::string victim = dir.file("victim.json");
    writeFileBytes(victim, "kept");
    const std::string link = shared + "/out.json";
    if (!testplatform::plantLinkOfAnotherUser(victim, link))
        GTEST_SKIP() << "planting a link owned by another user needs the superuser";
    ProgramResult run = runFilterhostProgram({"convert", FILTERHOST_EXAMPLE, link});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "filterhost: " + link +
                           ": a link in a shared sticky folder that another user owns is not "
                           "followed\n");
    // Following the link would have replaced these four bytes, so this check covers the file and
    // not just the message.
    EXPECT_EQ(readFileBytes(victim), "kept");
    // The same link owned by the one who runs the program is followed.
    ASSERT_TRUE(testplatform::takeLinkBack(link));
    // The command is repeated unchanged. Only the link's owner differs, so success here pins the
    // earlier refusal on ownership.
    run = runFilterhostProgram({"convert", FILTERHOST_EXAMPLE, link});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(readFileBytes(victim), "kept");
}

TEST_F(OutputRules, AReadOnlyOutputIsRefusedAsCpRefusesIt) {
    SKIP_WITHOUT_POSIX("permission bits and a child process");
    if (underValgrind())
        GTEST_SKIP() << "the program run as another user cannot write the checker's logs";
    // The folder is opened to everyone so that the child can create err.txt after giving up its
    // rights, and so that the refusal can only come from the output's own mode.
    fs::permissions(dir.path, fs::perms::all);
    const std::string out = dir.file("out.json");
    writeFileBytes(out, "kept");
    fs::permissions(out, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string err = dir.file("err.txt");
    // The superuser may write a file of mode 0444, so the rights are dropped in a child and the
    // test process keeps its own. The value 99 keeps a failed drop apart from the expected 1.
    const int status = testplatform::runInChild([&] {
        if (!testplatform::dropSuperuser()) return 99;
        return testplatform::runProgram({FILTERHOST_EXE, "convert", FILTERHOST_EXAMPLE, out},
                                        "/dev/null", err);
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(readFileBytes(err), "filterhost: cannot write " + out + ": Permission denied\n");
    EXPECT_EQ(readFileBytes(out), "kept");
    // err.txt is the child's redirected error stream; a leftover temporary file would show up as a
    // third name.
    EXPECT_EQ(namesIn(dir.path), (std::vector<std::string>{"err.txt", "out.json"}));
}

TEST_F(OutputRules, NamesAsLongAsTheSystemAllowsAreWritten) {
    SKIP_WITHOUT_POSIX("names of 255 bytes (Windows limits a whole path to 260)");
    for (size_t length : {249u, 250u, 254u, 255u}) {
        // The five characters of ".json" count towards the length: 255 gives 250 times "n" plus
        // the ending.
        const std::string name = std::string(length - 5, 'n') + ".json";
        const std::string out = dir.file(name);
        for (int time = 0; time < 2; ++time) {  // made, then replaced
            ProgramResult run = runFilterhostProgram({"convert", FILTERHOST_EXAMPLE, out});
            EXPECT_EQ(run.status, 0) << length << ": " << run.err;
        }
        // Exactly one name may remain after both runs. Removing the output afterwards lets the
        // next length start from an empty folder.
        EXPECT_EQ(namesIn(dir.path), std::vector<std::string>{name}) << length;
        fs::remove(out);
    }
}

// A group of many members is built a step per member (appending each by a
// walk of the list took minutes for a few hundred thousand).
TEST_F(OutputRules, AGroupOfAHundredThousandMembersReadsWhole) {
    constexpr int kMembers = 100000;
    std::string document = R"({"shapes":[{"name":"G","kind":"group","children":[)";
    for (int i = 0; i < kMembers; ++i)
        document += std::string(i ? "," : "") + R"({"name":"m)" + std::to_string(i) +
                    R"(","vertices":[[0,0,0],[1,0,0],[0,1,0]],"faces":[[0,1,2]]})";
    document += "]}]}";
    // The document now holds one group of 100000 single triangles, with a comma before each member
    // but the first.
    const std::string in = dir.file("group.json"), out = dir.file("copy.json");
    writeFileBytes(in, document);
    ProgramResult info = runFilterhostProgram({"info", in});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\"G\" group, 100000 children"), std::string::npos);
    ProgramResult copy = runFilterhostProgram({"convert", in, out});
    ASSERT_EQ(copy.status, 0) << copy.err;
    const std::string written = readFileBytes(out);
    // The closing quote is part of the search, so "m0" cannot match a longer name. Finding the
    // first and last members shows that neither end was cut off.
    EXPECT_NE(written.find("\"m0\""), std::string::npos);
    EXPECT_NE(written.find("\"m99999\""), std::string::npos);
    EXPECT_LT(written.find("\"m99998\""), written.find("\"m99999\"")) << "members out of order";
}

}  // namespace
