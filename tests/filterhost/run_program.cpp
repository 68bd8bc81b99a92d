// run_program.cpp -- process running for the command-line tests.
#include "run_program.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

extern char **environ;

ProgramResult runFilterhostProgram(const std::vector<std::string> &arguments)
{
    TemporaryDirectory capture;
    std::string outPath = capture.file("out"), errPath = capture.file("err");
    std::vector<std::string> words{FILTERHOST_EXE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ProgramResult result;
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            result.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = readFileBytes(outPath);
    result.err = readFileBytes(errPath);
    return result;
}

namespace {

std::vector<char *> argumentVector(std::vector<std::string> &words)
{
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}

// In the child: default signal dispositions, the limits, the descriptors,
// then the program.  Never returns.
[[noreturn]] void becomeProgram(std::vector<std::string> words, const ProgramLimits &limits,
                                int out, int err)
{
    for (int signal = 1; signal < NSIG; ++signal)
        std::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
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
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char *> argv = argumentVector(words);
    execv(argv[0], argv.data());
    _exit(127);
}

int statusOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

ProgramResult runFilterhostLimited(const std::vector<std::string> &arguments,
                                   const ProgramLimits &limits)
{
    TemporaryDirectory capture;
    std::string outPath = capture.file("out"), errPath = capture.file("err");
    std::vector<std::string> words{FILTERHOST_EXE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    int out = limits.standardOutput >= 0
                  ? limits.standardOutput
                  : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ProgramResult result;
    pid_t pid = fork();
    if (pid == 0)
        becomeProgram(words, limits, out, err);
    if (limits.standardOutput < 0)
        close(out);
    close(err);
    result.status = pid > 0 ? finishProgram(pid) : -1;
    result.out = readFileBytes(outPath);
    result.err = readFileBytes(errPath);
    return result;
}

int startFilterhostProgram(const std::vector<std::string> &arguments)
{
    std::vector<std::string> words{FILTERHOST_EXE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_t pid = fork();
    if (pid == 0)
        becomeProgram(words, ProgramLimits{}, null, null);
    close(null);
    return pid;
}

int finishProgram(int pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return statusOf(status);
}

bool underMemoryChecker()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return underValgrind();
}

bool underValgrind()
{
    const char *preload = std::getenv("LD_PRELOAD");
    return preload && std::string(preload).find("vgpreload") != std::string::npos;
}

TemporaryDirectory::TemporaryDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "filterhost-test-XXXXXX").string();
    if (mkdtemp(pattern.data()))
        path = pattern;
}

TemporaryDirectory::~TemporaryDirectory()
{
    std::error_code ignored;
    if (!path.empty())
        std::filesystem::remove_all(path, ignored);
}

std::string readFileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}
