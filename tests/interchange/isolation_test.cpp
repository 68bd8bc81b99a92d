// isolation_test.cpp -- files that crash, exhaust or hang Assimp's readers
// (kept mutants of the test models) end in filterhost's own message and
// exit status 1 with nothing written; the limits' options.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

#include "interchange_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kKept = std::string(FILTERHOST_SOURCE_DIR) + "/tests/robustness/inputs/interchange";

std::vector<fs::path> keptInputs()
{
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(kKept))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> entriesOf(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

class KeptModel : public ::testing::TestWithParam<fs::path> {};

// crash-*: a segmentation fault in the reader; memory-*: it takes more than
// its 2 GiB; slow-*: it runs for minutes (here cut at one second).
TEST_P(KeptModel, EndsInItsMessageAndWritesNothing)
{
    const fs::path input = GetParam();
    const std::string name = input.filename().string();
    const std::string kind = name.substr(0, name.find('-'));
    if (kind == "crash" && underValgrind())
        GTEST_SKIP() << "the reader's invalid access shows as valgrind's error in the child";
    TemporaryDirectory dir;
    const std::string output = dir.file("out.v3d");
    ProgramResult run =
        filterhost({"convert", "--quiet", "--time-limit", "1", input.string(), output});
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string extension = input.extension().string();
    std::string reason = kind == "crash"    ? "crashed with signal 11"
                         : kind == "memory" ? "ran out of its 2 GiB"
                                            : "took longer than 1 s";
    const std::string expected =
        "filterhost: " + input.string() + ": the " + extension + " reader failed (";
    if (underMemoryChecker() && kind == "memory")
        EXPECT_EQ(run.err.rfind(expected, 0), 0u) << run.err;
    else
        EXPECT_EQ(run.err, expected + reason + ")\n");
    EXPECT_TRUE(entriesOf(dir.path).empty());
}

std::string inputName(const ::testing::TestParamInfo<fs::path> &info)
{
    std::string name = info.param.filename().string();
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Kept, KeptModel, ::testing::ValuesIn(keptInputs()), inputName);

TEST(Isolation, AReaderThatWaitsForeverIsCutAtTheTimeLimit)
{
    // A pipe named like a model: the reader blocks opening it, with no
    // processor time spent, until the wall-clock limit ends it.
    TemporaryDirectory dir;
    const std::string fifo = dir.file("model.obj");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ProgramResult run = filterhost({"info", "--quiet", "--time-limit", "0.3", fifo});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "filterhost: " + fifo + ": the .obj reader failed (took longer than 0.3 s)\n");
}

TEST(Isolation, TheMemoryLimitIsAnOption)
{
    const std::string model = std::string(FILTERHOST_MODELS_DIR) + "/invalid/OutOfMemory.off";
    if (!fs::exists(model))
        GTEST_SKIP() << model << " is not installed";
    ProgramResult run = filterhost({"info", "--quiet", "--memory", "256M", model});
    EXPECT_EQ(run.status, 1);
    if (!underMemoryChecker()) {
        EXPECT_EQ(run.err,
                  "filterhost: " + model + ": the .off reader failed (ran out of its 256 MiB)\n");
    }
    // A model well within the limit reads as ever.
    const std::string spider = std::string(FILTERHOST_MODELS_DIR) + "/OBJ/spider.obj";
    run = filterhost({"info", "--quiet", "--memory", "64M", "--time-limit", "30", spider});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("19 shapes"), std::string::npos);
}

TEST(Isolation, MalformedLimitsAreUsageErrors)
{
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--memory", "lots"},
         "filterhost: --memory: \"lots\" is not a size of 16M or more (such as 512M, 2G, 1.5GiB)\n"},
        {{"--memory", "1M"},
         "filterhost: --memory: \"1M\" is not a size of 16M or more (such as 512M, 2G, 1.5GiB)\n"},
        {{"--time-limit", "0"}, "filterhost: --time-limit: \"0\" is not a number of seconds above 0\n"},
        {{"--time-limit", "5s"}, "filterhost: --time-limit: \"5s\" is not a number of seconds above 0\n"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> arguments = {"info", "x.obj"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        ProgramResult run = filterhost(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.message);
    }
}

} // namespace
