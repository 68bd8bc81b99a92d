// test_platform.h -- what the tests ask of the system where POSIX and
// Windows differ.  test_platform_posix.cpp and test_platform_windows.cpp
// implement it; CMake builds one of them into the library test_platform.
//
// Tests of behaviour that only POSIX systems have (a child process made
// with fork, file-size limits, named pipes, symbolic links, interposed
// library calls) begin with SKIP_WITHOUT_POSIX("what they need"), which on
// Windows skips them with that reason.
#ifndef TESTS_SUPPORT_TEST_PLATFORM_H
#define TESTS_SUPPORT_TEST_PLATFORM_H

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testplatform {

// True on POSIX systems.
extern const bool kPosix;

// The system's temporary folder as it was when the program started (tests
// change TEMP and TMP while they run).
const std::filesystem::path &temporaryFolder();

// Makes a new private directory from `pattern`, whose last six characters
// ("XXXXXX") are replaced; the path made, or "" on failure.
std::string makeTemporaryDirectory(std::string pattern);

// A new scratch file open for update in binary mode, removed when it is
// closed (or the program ends), or null.  std::tmpfile on POSIX systems; on
// Windows a file of a unique name in the temporary folder (the C runtime's
// tmpfile makes names that programs running side by side can share).
std::FILE *scratchFile();

// Sets the environment variable, or removes it when `value` is null.
void setEnvironment(const char *name, const char *value);

// Runs the program words[0] with the other words as its arguments, standard
// input empty, standard output and error into the files outPath and
// errPath; returns its exit status, or -1 when it did not run or end.
int runProgram(const std::vector<std::string> &words, const std::string &outPath,
               const std::string &errPath);

// Runs `body` in a child process (fork) under a file-size limit of
// `limitBytes` (none when negative; SIGXFSZ at its default, so the body
// sets the disposition it needs) and returns the child's exit status, or
// -1.  POSIX only: -1 on Windows.
int runInChild(const std::function<int()> &body, long long limitBytes = -1);

// In a child of runInChild: gives up the superuser's identity (whom file
// permissions do not bind) for an ordinary user's; true when that is done
// or not needed.
bool dropSuperuser();

// Makes `link`, a symbolic link to `target`, owned by another user (nobody);
// false when that cannot be done (not the superuser, or Windows).
bool plantLinkOfAnotherUser(const std::string &target, const std::string &link);
// Gives the link back to the user running the tests.
bool takeLinkBack(const std::string &link);

// Lowers this process's file-size limit while it lives, writes past it
// failing as on a full disk (POSIX only; on Windows `active()` is false).
class FileSizeLimit {
   public:
    explicit FileSizeLimit(long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool active() const { return active_; }

   private:
    bool active_ = false;
    unsigned long long saved_[2] = {0, 0};
    void (*previousHandler_)(int) = nullptr;
};

// Makes a named pipe (POSIX only; false on Windows).
bool makeFifo(const std::string &path);

// Bytes the C runtime's heap holds for the program now (every module of
// the process allocates there), or -1 when it cannot say exactly (with
// glibc: unless GLIBC_TUNABLES turns its per-thread cache off, as the
// test registration does).
long long heapBytesInUse();

// The signals that end filterhost, by name, that a test can send it (on
// Windows only their names stand: nothing is sent).
struct SignalCase {
    const char *name;
    int number;
};
std::vector<SignalCase> endingSignals();
// SIGPIPE, or -1 where there is none.
extern const int kBrokenPipeSignal;

// Sends `signal` to the process `pid`; false when it cannot (always on
// Windows).
bool sendSignal(int pid, int signal);

// Stops a child process and waits until it has stopped (so that its state
// holds still while a test looks at it), and lets it go on; false when it
// cannot (always on Windows).  A signal sent while it is stopped is taken
// before it runs any further.
bool holdProgram(int pid);
bool releaseProgram(int pid);

// A pipe: ends[0] to read, ends[1] to write; false when none is made.
bool makePipe(int ends[2]);

// A pseudo-terminal: `master` reads what is written to `terminal`; false
// when none can be had (always on Windows).
bool openPseudoTerminal(int &master, int &terminal);

// Reads a child's bytes: runs `body` in a child process and returns what it
// wrote to the descriptor it is given (empty on failure).  POSIX only.
std::string outputOfChild(const std::function<void(int fd)> &body);

}  // namespace testplatform

#define SKIP_WITHOUT_POSIX(what)                                                     \
    do {                                                                             \
        if (!testplatform::kPosix)                                                   \
            GTEST_SKIP() << "needs " << (what) << ", which only POSIX systems have"; \
    } while (0)

#endif  // TESTS_SUPPORT_TEST_PLATFORM_H
