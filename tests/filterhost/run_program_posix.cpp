// run_program_posix.cpp -- the program started in a child with limits and
// default signal dispositions (fork, setrlimit, execv), for the tests of
// limits and signals.
#include "run_program.h"

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Forks a child that becomes the program, and turns its wait status into a single number. One
// entry point captures output in temporary files and waits; the other returns the process id at
// once, and finishProgram must then be called to collect the child. Either way the child goes
// through becomeProgram and never returns to the test code. The argv pointers borrow the strings'
// storage, so the words must stay alive and unchanged until execv.
std::vector<char *> argumentVector(std::vector<std::string> &words) {
    std::vector<char *> argv;
    for (std::string &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}

// In the child: default signal dispositions, the limits, the descriptors,
// then the program.  Never returns.
[[noreturn]] void becomeProgram(std::vector<std::string> words, const ProgramLimits &limits,
                                int out, int err) {
    // Ignored signals stay ignored across execv, so they are reset here; SIGKILL and SIGSTOP
    // refuse the call, which does no harm.
    for (int signal = 1; signal < NSIG; ++signal) std::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    // The blocked-signal mask is inherited through execv too.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (limits.addressSpace >= 0) {
        rlimit cap{rlim_t(limits.addressSpace), rlim_t(limits.addressSpace)};
        setrlimit(RLIMIT_AS, &cap);
    }
    if (limits.fileSize >= 0) {
        rlimit cap{rlim_t(limits.fileSize), rlim_t(limits.fileSize)};
        setrlimit(RLIMIT_FSIZE, &cap);
    }
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    // The copies made by dup2 lack the close-on-exec flag, so 1 and 2 survive execv while the
    // originals opened with O_CLOEXEC close.
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char *> argv = argumentVector(words);
    execv(argv[0], argv.data());
    // Reached only if execv fails; _exit skips the exit handlers and stdio buffers copied from the
    // test process.
    _exit(127);
}

int statusOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

ProgramResult runFilterhostLimited(const std::vector<std::string> &arguments,
                                   const ProgramLimits &limits) {
    TemporaryDirectory capture;
    std::string outPath = capture.file("out"), errPath = capture.file("err");
    std::vector<std::string> words{FILTERHOST_EXE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    int out = limits.standardOutput >= 0
                  ? limits.standardOutput
                  : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int err = limits.standardError >= 0
                  ? limits.standardError
                  : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ProgramResult result;
    pid_t pid = fork();
    if (pid == 0) becomeProgram(words, limits, out, err);
    // Only descriptors opened here are closed; one passed in through the limits still belongs to
    // the caller.
    if (limits.standardOutput < 0) close(out);
    if (limits.standardError < 0) close(err);
    result.status = pid > 0 ? finishProgram(pid) : -1;
    // Empty when the caller supplied the descriptor, as no capture file was created.
    result.out = readFileBytes(outPath);
    result.err = readFileBytes(errPath);
    return result;
}

int startFilterhostProgram(const std::vector<std::string> &arguments) {
    std::vector<std::string> words{FILTERHOST_EXE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_t pid = fork();
    if (pid == 0) becomeProgram(words, ProgramLimits{}, null, null);
    close(null);
    return pid;
}

int finishProgram(int pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return statusOf(status);
}
