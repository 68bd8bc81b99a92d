// platform_process.h -- child processes for `batch`: starting the program
// itself with an address-space limit and its standard error in a file,
// waiting for any of them with a time limit, stopping them, and the ending
// signals noted (rather than ending the program) while children run.
// platform_process_posix.cpp and platform_process_windows.cpp implement it;
// CMake builds one of them.
#ifndef FILTERHOST_PLATFORM_PROCESS_H
#define FILTERHOST_PLATFORM_PROCESS_H

#include <string>
#include <vector>

namespace filterhost::platform {

struct ChildRequest {
    std::vector<std::string> arguments;   // arguments[0] is the program's path
    std::string errorPath;                // standard error goes to this new file
    unsigned long long addressSpace = 0;  // bytes of address space (Windows: of committed
                                          // memory) at most; 0: no limit
};

struct ChildEnding {
    bool signalled = false;  // ended by a signal (Windows: an unhandled exception), else exited
    int code = 0;            // exit status, or the signal's number
    std::string signalName;  // "SIGSEGV", "exception 0xC0000005", ... when signalled
};

// While a watch lives, the ending signals (SIGINT, SIGTERM, SIGHUP, SIGPIPE;
// those the caller ignores stay ignored; on Windows Ctrl-C and Ctrl-Break)
// are noted instead of ending the program, and a child's ending wakes
// wait().  One watch at a time.
class ChildWatch {
   public:
    ChildWatch();
    ~ChildWatch();
    ChildWatch(const ChildWatch &) = delete;
    ChildWatch &operator=(const ChildWatch &) = delete;

    // The number of the first ending signal received, 0 when none.
    int interruption() const;

    // Starts a child; its id, or -1 with `problem` set.  Standard input and
    // output are the null device.
    long start(const ChildRequest &request, std::string &problem);

    // Waits at most `milliseconds` for one of `running` to end; its id
    // (with `ending` filled), or -1 when none ended in that time or an
    // ending signal came.
    long wait(const std::vector<long> &running, int milliseconds, ChildEnding &ending);

    // Asks a child and the processes it started to end (SIGTERM to its
    // process group), or ends them at once (`force`: SIGKILL; on Windows
    // always at once, the child alone).  A child also ends when this
    // process is ended outright (Linux).
    void stop(long id, bool force);
};

// The processors this process may run on (at least 1).
unsigned processorCount();

// The machine's physical memory in bytes, 0 when unknown.
unsigned long long physicalMemory();

// True when standard error is a terminal.
bool standardErrorIsTerminal();

// Makes a new private folder from `pattern`, whose last six characters
// ("XXXXXX") are made unique; "" (errno set) on failure.
std::string makeUniqueFolder(std::string pattern);

}  // namespace filterhost::platform

#endif  // FILTERHOST_PLATFORM_PROCESS_H
