// test_platform_posix.cpp -- the tests' platform layer on POSIX systems.
#include "test_platform.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs programs and forked test bodies, sends signals, and sets up limits, links, pipes and
// terminals for tests through direct POSIX calls. Failures come back as return values: -1 for a
// status or a count, false for a step, an empty string for a path or for collected output.
// runProgram, runInChild and outputOfChild wait for the child they start before they return.
// holdProgram and releaseProgram bracket the time a child is stopped, and a FileSizeLimit object
// keeps its limit for its own lifetime.
extern char **environ;

namespace testplatform {

std::FILE *scratchFile() { return std::tmpfile(); }

namespace {
const std::filesystem::path gTemporaryFolder = std::filesystem::temp_directory_path();
}  // namespace

const std::filesystem::path &temporaryFolder() { return gTemporaryFolder; }

const bool kPosix = true;

// mkdtemp writes the chosen name over the trailing XXXXXX in place, so the pattern is taken by
// value and is itself the result.
std::string makeTemporaryDirectory(std::string pattern) {
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

void setEnvironment(const char *name, const char *value) {
    // Null removes the variable, while an empty string sets it to an empty value.
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

int runProgram(const std::vector<std::string> &words, const std::string &outPath,
               const std::string &errPath) {
    // argv needs writable char pointers, so they point into this copy, which must stay unchanged
    // until the spawn is done.
    std::vector<std::string> copy = words;
    std::vector<char *> argv;
    for (std::string &word : copy) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A program that reads its input gets end of file at once instead of waiting on the test's own
    // terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    int result = -1;
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        // A program ended by a signal has no exit status and leaves result at -1.
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

// The body's result travels as an exit status, so just its low 8 bits come back: 256 is seen as 0.
// A negative limitBytes means no limit.
int runInChild(const std::function<int()> &body, long long limitBytes) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (limitBytes >= 0) {
            std::signal(SIGXFSZ, SIG_DFL);  // the body sets what it needs
            // The hard limit is lowered too, so an unprivileged body cannot raise it again.
            const rlimit cap{rlim_t(limitBytes), rlim_t(limitBytes)};
            if (setrlimit(RLIMIT_FSIZE, &cap) != 0) _exit(100);
        }
        // _exit skips the exit handlers and the stdio buffers copied from the parent, which would
        // otherwise be run and written twice.
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

FileSizeLimit::FileSizeLimit(long long bytes) {
    rlimit saved{};
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0) return;
    saved_[0] = saved.rlim_cur;
    saved_[1] = saved.rlim_max;
    rlimit lowered = saved;
    // The hard limit stays as it was, so the destructor may raise the soft one back.
    lowered.rlim_cur = rlim_t(bytes);
    // With the signal ignored, a write past the limit fails with EFBIG instead of ending the test
    // process. This comes before the limit so that no write meets the default action.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    active_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    if (!active_) std::signal(SIGXFSZ, previousHandler_);
}

FileSizeLimit::~FileSizeLimit() {
    if (active_) {
        const rlimit saved{rlim_t(saved_[0]), rlim_t(saved_[1])};
        // The limit goes first and the handler second, the reverse of the constructor.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler_);
    }
}

bool plantLinkOfAnotherUser(const std::string &target, const std::string &link) {
    if (geteuid() != 0 || symlink(target.c_str(), link.c_str()) != 0) return false;
    // lchown changes the owner of the link itself, not of its target.
    return lchown(link.c_str(), 65534, 65534) == 0;
}

bool takeLinkBack(const std::string &link) {
    return lchown(link.c_str(), geteuid(), getegid()) == 0;
}

// The group is changed first, since after setuid the process no longer has the right to do it.
bool dropSuperuser() { return geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0); }

long long heapBytesInUse() {
#if defined(__GLIBC__)
    // glibc's per-thread cache keeps freed blocks that the count takes for
    // used ones (up to 7 of each small size, filled in whatever order the
    // program frees them), so the count is exact only with the cache off.
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables == nullptr || std::strstr(tunables, "glibc.malloc.tcache_count=0") == nullptr)
        return -1;
    return static_cast<long long>(mallinfo2().uordblks);
#else
    return -1;
#endif
}

std::vector<SignalCase> endingSignals() {
    return {{"INT", SIGINT},       {"TERM", SIGTERM}, {"HUP", SIGHUP},   {"QUIT", SIGQUIT},
            {"ALRM", SIGALRM},     {"USR1", SIGUSR1}, {"USR2", SIGUSR2}, {"XCPU", SIGXCPU},
            {"VTALRM", SIGVTALRM}, {"PROF", SIGPROF}};
}

const int kBrokenPipeSignal = SIGPIPE;

bool sendSignal(int pid, int signal) { return ::kill(pid, signal) == 0; }

// kill returns before the stop has taken effect, so this waits until it is reported. The pid must
// be a child of the caller.
bool holdProgram(int pid) {
    if (::kill(pid, SIGSTOP) != 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, WUNTRACED) < 0)
        if (errno != EINTR) return false;
    // False when the child had ended before it could be stopped.
    return WIFSTOPPED(status);
}

bool releaseProgram(int pid) { return ::kill(pid, SIGCONT) == 0; }

bool makePipe(int ends[2]) { return ::pipe(ends) == 0; }

bool openPseudoTerminal(int &master, int &terminal) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) return false;
    // The terminal side can be opened only after grantpt and unlockpt. O_NOCTTY keeps it from
    // becoming the test's controlling terminal.
    if (grantpt(master) != 0 || unlockpt(master) != 0 ||
        (terminal = ::open(ptsname(master), O_RDWR | O_NOCTTY)) < 0) {
        ::close(master);
        master = -1;
        return false;
    }
    return true;
}

bool makeFifo(const std::string &path) { return ::mkfifo(path.c_str(), 0600) == 0; }

std::string outputOfChild(const std::function<void(int fd)> &body) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return {};
    }
    if (pid == 0) {
        close(fds[0]);
        body(fds[1]);
        _exit(0);
    }
    // While the parent holds a write end, read would never report end of file.
    close(fds[1]);
    std::string bytes;
    char buffer[4096];
    // Reading comes before waitpid, because a child that fills the pipe blocks until someone
    // empties it.
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        bytes.append(buffer, size_t(n));
    }
    close(fds[0]);
    int status = 0;
    // Output of a child that failed is dropped, so a partial result is not taken for a whole one.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return bytes;
}

}  // namespace testplatform
