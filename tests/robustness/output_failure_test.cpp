// output_failure_test.cpp -- exports whose output cannot be written: a full
// device, a file-size limit, and a temporary folder for the texture images
// that cannot take a file.
#include "robustness_support.h"

#include "output_guard.h"

#include <cstdlib>

#include <sys/stat.h>

namespace robustness {
namespace {

class OutputFailure : public FilterFixture, public ::testing::WithParamInterface<const char *> {};

std::string extensionName(const ::testing::TestParamInfo<const char *> &info) {
    return info.param + 1;
}

TEST_P(OutputFailure, ExportToAFullDeviceIsReported) {
    struct stat device {};
    if (stat("/dev/full", &device) != 0) GTEST_SKIP() << "no /dev/full here";
    loadExample();
    ASSERT_EQ(run(GetParam(), "save", "/dev/full"), 0);
    EXPECT_TRUE(hasAlert(kExportFailedAlert));
    struct stat info {};
    ASSERT_EQ(stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device was replaced";
}

// What a child that exported under a file-size limit saw, as its exit code
// (bits clear of the small codes a checker such as valgrind exits with).
constexpr int kAlerted = 8;
constexpr int kFileLeft = 16;

TEST_P(OutputFailure, ExportPastAFileSizeLimitIsReportedAndLeavesNoFile) {
    SKIP_WITHOUT_POSIX("a file-size limit (setrlimit) in a child process (fork)");
    const std::string reference = dir_.file(std::string("whole") + GetParam());
    loadExample();
    ASSERT_EQ(run(GetParam(), "save", reference), 0);
    const long whole = long(readFileBytes(reference).size());
    ASSERT_GT(whole, 8);

    for (long limit : {0L, 1L, 7L, whole / 2, whole - 1}) {
        SCOPED_TRACE("limit " + std::to_string(limit) + " of " + std::to_string(whole));
        const std::string out = dir_.file("limited" + std::to_string(limit) + GetParam());
        const int status = testplatform::runInChild(
            [&] {
                // The signal dispositions filterhost gives itself (a write
                // past the limit is then a write error, not the end of the
                // program).
                filterhost::guardSignals();
                run(GetParam(), "save", out);
                return (hasAlert(kExportFailedAlert) ? kAlerted : 0) |
                       (fs::exists(out) ? kFileLeft : 0);
            },
            limit);
        ASSERT_GE(status, 0) << "the export did not end normally";
        EXPECT_EQ(status, kAlerted) << "8: alerted; 16: a partial file stayed";
    }
}

INSTANTIATE_TEST_SUITE_P(Filters, OutputFailure, ::testing::Values(".v3d", ".c4d"), extensionName);

// Sets an environment variable for the length of a test.
class ScopedVariable {
   public:
    ScopedVariable(const char *name, const char *value) : name_(name) {
        if (const char *old = std::getenv(name)) old_ = old, hadOld_ = true;
        testplatform::setEnvironment(name, value);
    }
    ~ScopedVariable() { testplatform::setEnvironment(name_, hadOld_ ? old_.c_str() : nullptr); }

   private:
    const char *name_;
    std::string old_;
    bool hadOld_ = false;
};

// A temporary folder that cannot take a file (root ignores permissions, so
// the folders here fail for other reasons).
struct UnusableFolder {
    const char *name;
    std::string (*make)(const ScratchDir &dir);
};

const UnusableFolder kUnusableFolders[] = {
    {"RegularFile",
     [](const ScratchDir &dir) {
         const std::string path = dir.file("not-a-folder");
         writeFileBytes(path, Bytes{1, 2, 3}, 3);
         return path;
     }},
    {"MissingFolder", [](const ScratchDir &dir) { return dir.file("missing/deeper"); }},
};

void PrintTo(const UnusableFolder &folder, std::ostream *out) { *out << folder.name; }

class UnusableTemporaryFolder : public FilterFixture,
                                public ::testing::WithParamInterface<UnusableFolder> {};

TEST_P(UnusableTemporaryFolder, ExportSaysSoAndWritesAReadableFile) {
    const std::string whole = dir_.file("whole.v3d");
    loadExample();
    ASSERT_EQ(run(".v3d", "save", whole), 0);
    standin::reset();
    ASSERT_EQ(run(".v3d", "open", whole), 0);
    const std::vector<ShapeSummary> reference = summariseScene();
    ASSERT_FALSE(reference.empty());

    const std::string out = dir_.file("without-images.v3d");
    loadExample();
    std::string messages;
    {
        // Capturing makes its file in the temporary folder: start it while
        // the folder is still the real one.
        ::testing::internal::CaptureStderr();
        ScopedVariable temp("TEMP", GetParam().make(dir_).c_str());
        ScopedVariable tmp("TMP", nullptr);
        run(".v3d", "save", out);
        messages = ::testing::internal::GetCapturedStderr();
    }
    EXPECT_NE(messages.find("can't open "), std::string::npos) << messages;
    EXPECT_FALSE(hasAlert(kExportFailedAlert));

    standin::reset();
    ASSERT_EQ(run(".v3d", "open", out), 0);
    EXPECT_TRUE(standin::alerts().empty());
    EXPECT_EQ(summariseScene(), reference) << "the file without images does not read back whole";
}

INSTANTIATE_TEST_SUITE_P(Folders, UnusableTemporaryFolder, ::testing::ValuesIn(kUnusableFolders),
                         [](const ::testing::TestParamInfo<UnusableFolder> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace robustness
