// sandbox_test.cpp -- work run apart in a child process: its result, how
// each way of ending becomes a failure, its limits, and what its seccomp
// filter refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "sandbox.h"
#include "session.h"

namespace {

namespace sandbox = filterhost::sandbox;

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro, Clang through __has_feature. The second test is nested
// because a compiler without __has_feature could not parse its call in the same condition.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Valgrind puts its own vgpreload libraries into the LD_PRELOAD of the program it runs. The
// variable may be unset, hence the null check.
bool underValgrind() {
    const char *preload = std::getenv("LD_PRELOAD");
    return preload && std::string(preload).find("vgpreload") != std::string::npos;
}

// The failure of the run, or "" when it gave a result.
std::string failureOf(const std::function<void(sandbox::Result &)> &work,
                      sandbox::Access access = sandbox::Access::ReadOnly) {
    // Only CommandFailure is turned into text; any other exception leaves the function and fails
    // the test that called it.
    try {
        sandbox::run("model.ply", "the .ply reader", access, work);
    } catch (const filterhost::CommandFailure &failure) {
        EXPECT_EQ(failure.status, filterhost::kExitFailed);
        return failure.message;
    }
    return "";
}

// The limits are shared by the whole program and the tests change them in place. They are saved
// before and put back after each test, even one that stops at a failed ASSERT, so the order of
// tests does not matter.
class Sandbox : public ::testing::Test {
   protected:
    void SetUp() override { saved_ = sandbox::limits(); }
    void TearDown() override { sandbox::limits() = saved_; }
    sandbox::Limits saved_;
};

TEST_F(Sandbox, HandsBackTheWholeResult) {
    ASSERT_TRUE(sandbox::isolates());
    // Grown a piece at a time past its first room, and in one step.
    const sandbox::Bytes result =
        sandbox::run("m", "w", sandbox::Access::ReadOnly, [](sandbox::Result &out) {
            // Nine MiB, one byte per call. The term i * 7 repeats every 256 bytes and i / 4096
            // adds one per 4096-byte block, so block k starts with the value k: a block lost or
            // swapped with a neighbour shows up.
            for (std::size_t i = 0; i < (std::size_t(9) << 20); ++i)
                *out.extend(1) = char(i * 7 + i / 4096);
            // Reserving makes room without changing the size, which is why exactly 9 MiB + 3 bytes
            // are expected below.
            out.reserve(out.size() + (std::size_t(5) << 20));
            out.append(std::string_view("end"));
        });
    ASSERT_EQ(result.size(), (std::size_t(9) << 20) + 3);
    // A step just under 4096 leaves out no block of that size and moves three bytes back within
    // each, without checking all nine million bytes.
    for (std::size_t i = 0; i < (std::size_t(9) << 20); i += 4093)
        ASSERT_EQ(result.data()[i], char(i * 7 + i / 4096)) << i;
    EXPECT_EQ(result.view().substr(std::size_t(9) << 20), "end");
    // An empty result is still a result and not a failure.
    EXPECT_EQ(sandbox::run("m", "w", sandbox::Access::ReadOnly, [](sandbox::Result &) {}).view(),
              "");
    // A child that keeps a way to change its result after handing it back
    // (a writable mapping of it) has it refused: the bytes read are sealed.
    EXPECT_EQ(failureOf([](sandbox::Result &out) {
                  // The mapping is left in place when the work returns. Linux does not let a
                  // memory file be sealed against writing while a shared writable mapping of it
                  // exists.
                  out.append(std::string_view("kept"));
                  ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, 4, 0);
              }),
              "model.ply: the .ply reader failed (sent a damaged result)");
}

TEST_F(Sandbox, EachEndingIsAFailureNamingTheFileAndTheWork) {
    sandbox::limits().seconds = 0.5;
    struct Case {
        const char *name;
        std::function<void(sandbox::Result &)> work;
        std::string message;
    };
    // Most endings are wrapped in "the .ply reader failed (...)". The last case is not: a failure
    // raised with fail() already carries its own wording and arrives unchanged.
    const std::vector<Case> cases = {
        {"crash", [](sandbox::Result &) { std::raise(SIGSEGV); },
         "model.ply: the .ply reader failed (crashed with signal 11)"},
        {"abort", [](sandbox::Result &) { std::abort(); },
         "model.ply: the .ply reader failed (aborted (signal 6))"},
        {"busy",
         [](sandbox::Result &) {
             // The empty asm uses i, so the compiler cannot drop the endless loop. This case burns
             // processor time until it is cut.
             for (unsigned long i = 0;; ++i) asm volatile("" : "+r"(i));
         },
         "model.ply: the .ply reader failed (took longer than 0.5 s)"},
        {"blocked",
         [](sandbox::Result &) {
             // A sleeping child uses no processor time, so a limit on that alone would never end
             // it; elapsed time has to count too.
             for (;;) ::pause();
         },
         "model.ply: the .ply reader failed (took longer than 0.5 s)"},
        {"exception", [](sandbox::Result &) { throw std::length_error("basic_string::append"); },
         "model.ply: the .ply reader failed (stopped on the exception \"basic_string::append\")"},
        {"own failure", [](sandbox::Result &) { filterhost::fail("model.ply: OBJ: bad face"); },
         "model.ply: OBJ: bad face"},
    };
    for (const Case &c : cases) EXPECT_EQ(failureOf(c.work), c.message) << c.name;
}

TEST_F(Sandbox, MemoryBeyondTheLimitRunsOut) {
    if (kAddressSanitizer || underValgrind())
        GTEST_SKIP() << "a memory checker's allocator takes the address space its own way";
    sandbox::limits().memoryBytes = uint64_t{64} << 20;
    EXPECT_EQ(failureOf([](sandbox::Result &out) { out.extend(std::size_t(256) << 20); }),
              "model.ply: the .ply reader failed (ran out of its 64 MiB)");
    // Within the limit, memory the program already held does not count.
    std::vector<char> held(std::size_t(96) << 20, 'y');
    // The 96 MiB held here already exceed the limit of 64 MiB, yet 32 MiB more must succeed: the
    // limit counts what the work adds. Reading held[12345] in the child shows that the program's
    // memory is still there for it.
    EXPECT_EQ(failureOf([&](sandbox::Result &out) {
                  std::memset(out.extend(std::size_t(32) << 20), held[12345],
                              std::size_t(32) << 20);
              }),
              "");
}

TEST_F(Sandbox, AResultPastTheProgramsFileSizeLimitFailsTheWork) {
    // The result's memory file counts as a file: under a lower file-size
    // limit of the program's own (a shell's ulimit -f) a larger result
    // fails, and says why; one within it comes back.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit lower = saved;
    // Only the soft limit is lowered, to 1 MiB, so it can be raised again afterwards. The minimum
    // keeps a limit that was already lower.
    lower.rlim_cur = std::min<rlim_t>(saved.rlim_cur, rlim_t(1) << 20);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lower), 0);
    // Of the two results, 4 MiB is over the limit and 512 KiB is within it. Both outcomes are
    // stored first and compared only after the old limit is back, so a failing check does not
    // print under the lowered one.
    const std::string large =
        failureOf([](sandbox::Result &out) { std::memset(out.extend(4 << 20), 'x', 4 << 20); });
    const std::string small =
        failureOf([](sandbox::Result &out) { std::memset(out.extend(1 << 19), 'x', 1 << 19); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(large,
              "model.ply: the .ply reader failed (cannot hand back its result: File too large)");
    EXPECT_EQ(small, "");
}

// What the filter refuses: each call's errno in the child, 0 when allowed.
std::string refusals(sandbox::Access access, const std::string &folder) {
    const sandbox::Bytes result = sandbox::run("m", "w", access, [&](sandbox::Result &out) {
        // Reads errno, so it has to be called straight after the call it reports on.
        auto note = [&](const char *what, bool failed) {
            out.append(std::string(what) + "=" + (failed ? std::strerror(errno) : "allowed") + ";");
        };
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        note("socket", fd < 0);
        const pid_t child = ::fork();
        // Should fork be allowed, the new process leaves at once and does not run the rest of
        // these checks a second time.
        if (child == 0) ::_exit(0);
        note("fork", child < 0);
        if (child > 0) ::waitpid(child, nullptr, 0);
        // valgrind cannot go on in a process whose execve failed.
        if (!underValgrind()) {
            char *const argv[] = {const_cast<char *>("/bin/true"), nullptr};
            // A successful execv does not return: the child would be replaced and its notes lost,
            // so the comparison fails in that case as well.
            note("exec", ::execv("/bin/true", argv) != 0);
        }
        // Signal 0 only asks whether a signal could be sent. The parent is the test program
        // itself, which is unharmed even if the call is allowed.
        note("kill", ::kill(::getppid(), 0) != 0);
        fd = ::open((folder + "/made").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        note("create", fd < 0);
        if (fd >= 0) ::close(fd);
        fd = ::open((folder + "/present").c_str(), O_RDONLY | O_CLOEXEC);
        note("read", fd < 0);
        if (fd >= 0) ::close(fd);
    });
    return std::string(result.view());
}

TEST_F(Sandbox, NoNetworkNoProgramsNoProcessesAndReadingOnlyReads) {
    // A writable array, because mkdtemp puts the chosen name in place of the X's.
    char pattern[] = "/tmp/sandbox-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    ASSERT_EQ(std::system(("touch " + folder + "/present").c_str()), 0);
    // In the order in which refusals() makes its calls; the exec entry is left out where that call
    // is not made.
    const std::string common =
        std::string("socket=Permission denied;fork=Operation not permitted;") +
        (underValgrind() ? "" : "exec=Operation not permitted;") + "kill=Operation not permitted;";
    EXPECT_EQ(refusals(sandbox::Access::ReadOnly, folder),
              common + "create=Permission denied;read=allowed;");
    // Has to be checked before the second run, which is allowed to create the file.
    EXPECT_FALSE(std::filesystem::exists(folder + "/made"));
    EXPECT_EQ(refusals(sandbox::Access::ReadWrite, folder),
              common + "create=allowed;read=allowed;");
    EXPECT_TRUE(std::filesystem::exists(folder + "/made"));
    std::filesystem::remove_all(folder);
}

TEST(SandboxLimits, SizesParseAndRead) {
    // Units are powers of 1024, with or without "iB", and a bare number is in bytes: 1.5G is 3 <<
    // 29, and 33554432 is 32 MiB.
    EXPECT_EQ(sandbox::parseSize("2G"), uint64_t{2} << 30);
    EXPECT_EQ(sandbox::parseSize("2GiB"), uint64_t{2} << 30);
    EXPECT_EQ(sandbox::parseSize("512M"), uint64_t{512} << 20);
    EXPECT_EQ(sandbox::parseSize("1.5G"), uint64_t{3} << 29);
    EXPECT_EQ(sandbox::parseSize("33554432"), uint64_t{32} << 20);
    // Refused are text without a number, a negative one, an unknown unit, a size under the 16M
    // minimum, a space before the unit, "nan", and a value too large for 64 bits.
    for (const char *bad : {"", "G", "-1G", "1X", "1M", "2 G", "nanG", "1e300"})
        EXPECT_FALSE(sandbox::parseSize(bad).has_value()) << bad;
    EXPECT_EQ(sandbox::describeSize(uint64_t{2} << 30), "2 GiB");
    EXPECT_EQ(sandbox::describeSize(uint64_t{3} << 29), "1.5 GiB");
    EXPECT_EQ(sandbox::describeSize(uint64_t{64} << 20), "64 MiB");
    EXPECT_EQ(sandbox::describeSize(1000), "1000 bytes");
}

}  // namespace
