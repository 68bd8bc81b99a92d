// platform_process_posix.cpp -- child processes on POSIX systems (Linux):
// fork and execv with setrlimit(RLIMIT_AS), each child the leader of a
// process group of its own that is signalled whole, waitpid, and a pipe that
// the SIGCHLD and ending-signal handlers write to so that poll() wakes when
// a child ends.
#include "platform_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace filterhost::platform {
namespace {

// The handlers, the saved dispositions in gSaved and the reset in the child all walk this list by
// index, so entry i here belongs to gSaved[i].
constexpr int kWatchedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Read end, then write end, of the wake pipe; both are -1 when no watch lives or the pipe could
// not be made.
int gWake[2] = {-1, -1};
volatile sig_atomic_t gInterruption = 0;
struct sigaction gSaved[sizeof kWatchedSignals / sizeof kWatchedSignals[0]];
struct sigaction gSavedChild;

// Runs inside signal handlers, so it uses only write() and puts errno back for the code it
// interrupted. A full pipe drops the byte, which loses nothing: the pipe is readable already.
void wake() {
    const int saved = errno;
    const char byte = 0;
    if (gWake[1] >= 0) (void)!::write(gWake[1], &byte, 1);
    errno = saved;
}

extern "C" void noteChild(int) { wake(); }

// Only the first signal is kept: SIGINT followed by SIGTERM leaves interruption() at SIGINT.
extern "C" void noteEnding(int signal) {
    if (gInterruption == 0) gInterruption = signal;
    wake();
}

// Reads until the non-blocking pipe is empty; a byte left behind would make the next poll() return
// at once.
void drainWake() {
    char bytes[64];
    while (::read(gWake[0], bytes, sizeof bytes) > 0) {
    }
}

const char *signalName(int signal) {
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGKILL: return "SIGKILL";
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    case SIGPIPE: return "SIGPIPE";
    case SIGXCPU: return "SIGXCPU";
    case SIGTRAP: return "SIGTRAP";
    case SIGSYS: return "SIGSYS";
    default: return nullptr;
    }
}

}  // namespace

ChildWatch::ChildWatch() {
    gInterruption = 0;
    // O_NONBLOCK keeps a handler from hanging on a full pipe and lets drainWake() stop; O_CLOEXEC
    // keeps the pipe out of the children. Without a pipe, wait() looks at each child once and
    // returns without sleeping.
    if (::pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) gWake[0] = gWake[1] = -1;
    struct sigaction action {};
    action.sa_handler = noteEnding;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof kWatchedSignals / sizeof kWatchedSignals[0]; ++i) {
        ::sigaction(kWatchedSignals[i], nullptr, &gSaved[i]);
        // A hang-up or interrupt that the caller ignores stays ignored.
        if (kWatchedSignals[i] != SIGPIPE && gSaved[i].sa_handler == SIG_IGN) continue;
        ::sigaction(kWatchedSignals[i], &action, nullptr);
    }
    struct sigaction child {};
    child.sa_handler = noteChild;
    // SA_NOCLDSTOP: a child that is merely stopped causes no wake-up. SA_RESTART resumes many
    // system calls elsewhere in the program, but poll() still returns.
    child.sa_flags = SA_NOCLDSTOP | SA_RESTART;
    sigemptyset(&child.sa_mask);
    ::sigaction(SIGCHLD, &child, &gSavedChild);
}

ChildWatch::~ChildWatch() {
    ::sigaction(SIGCHLD, &gSavedChild, nullptr);
    for (size_t i = 0; i < sizeof kWatchedSignals / sizeof kWatchedSignals[0]; ++i)
        ::sigaction(kWatchedSignals[i], &gSaved[i], nullptr);
    // Closed after the old handlers are back, so that no handler can write to a closed descriptor
    // or to one whose number was reused.
    for (int &fd : gWake) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

int ChildWatch::interruption() const { return gInterruption; }

long ChildWatch::start(const ChildRequest &request, std::string &problem) {
    // Everything the child needs is made before the fork: between fork and
    // exec only async-signal-safe calls are made.
    std::vector<std::string> words = request.arguments;
    // These pointers lead into `words`, which must not change or go away before execv.
    std::vector<char *> argv;
    for (std::string &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int err =
        ::open(request.errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (err < 0) {
        problem = "cannot make " + request.errorPath + ": " + std::strerror(errno);
        return -1;
    }
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) {
        problem = std::string("cannot open /dev/null: ") + std::strerror(errno);
        ::close(err);
        return -1;
    }
    sigset_t none;
    sigemptyset(&none);
    // Soft and hard limit are equal, so the child cannot raise its own cap again. With
    // addressSpace 0 this value is built but not applied.
    const rlimit cap{rlim_t(request.addressSpace), rlim_t(request.addressSpace)};
    // Taken before the fork: if this process ends before the child's prctl takes effect, no death
    // signal comes, and the child sees the change in getppid() instead.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A process group of its own, so that stopping the child stops what
        // it started too; and it ends with this process, should this one
        // be ended outright.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        // The signals this process notes go back to their defaults (those
        // ignored stay ignored across exec).
        ::signal(SIGCHLD, SIG_DFL);
        for (size_t i = 0; i < sizeof kWatchedSignals / sizeof kWatchedSignals[0]; ++i)
            if (gSaved[i].sa_handler != SIG_IGN) ::signal(kWatchedSignals[i], SIG_DFL);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (request.addressSpace > 0) ::setrlimit(RLIMIT_AS, &cap);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(err, 2);
        ::execv(argv[0], argv.data());
        // start() has already succeeded by now, so a failed execv shows only as this line in the
        // error file and exit status 127 from wait().
        static const char message[] = "filterhost: cannot run the program for a file\n";
        (void)!::write(2, message, sizeof message - 1);
        ::_exit(127);
    }
    // Kept at once, since the close calls below may overwrite errno.
    const int forkError = errno;
    // Set on both sides of the fork, because either process may run first; a stop() right after
    // start() then finds the group.
    if (pid > 0) ::setpgid(pid, pid);
    ::close(err);
    ::close(null);
    if (pid < 0) {
        problem = std::string("cannot start a process: ") + std::strerror(forkError);
        return -1;
    }
    return long(pid);
}

long ChildWatch::wait(const std::vector<long> &running, int milliseconds, ChildEnding &ending) {
    // Look, sleep, look once more. A child that ends between the first look and poll() has left a
    // byte in the pipe, so poll() does not sleep through it.
    for (int round = 0; round < 2; ++round) {
        for (long id : running) {
            int status = 0;
            // Asks for each id by itself, so children that are not in `running` are not reaped
            // here. 0 (still running) and -1 (an error) both move on to the next id.
            const pid_t got = ::waitpid(pid_t(id), &status, WNOHANG);
            if (got != pid_t(id)) continue;
            ending = {};
            if (WIFSIGNALED(status)) {
                ending.signalled = true;
                ending.code = WTERMSIG(status);
                const char *name = signalName(ending.code);
                ending.signalName = name ? name : "signal " + std::to_string(ending.code);
            } else {
                ending.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            return id;
        }
        // Checked after the children, so one that has already ended is still reported once an
        // ending signal was noted.
        if (round == 1 || gInterruption != 0 || gWake[0] < 0) break;
        pollfd wakeUp{gWake[0], POLLIN, 0};
        ::poll(&wakeUp, 1, milliseconds);
        drainWake();
    }
    return -1;
}

// The negated id names the whole process group, so `id` must be one that start() returned for a
// child.
void ChildWatch::stop(long id, bool force) { ::kill(-pid_t(id), force ? SIGKILL : SIGTERM); }

unsigned processorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts what this process may use: bound to 4 of 64 processors, it gives 4.
    // If the call fails, the number of processors online stands in.
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return unsigned(CPU_COUNT(&set));
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? unsigned(online) : 1u;
}

unsigned long long physicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGESIZE);
    // Widened before multiplying, as a 32-bit long would overflow: 4194304 pages of 4096 bytes are
    // 17179869184.
    return pages > 0 && size > 0 ? (unsigned long long)pages * (unsigned long long)size : 0;
}

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

std::string makeUniqueFolder(std::string pattern) {
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

}  // namespace filterhost::platform
