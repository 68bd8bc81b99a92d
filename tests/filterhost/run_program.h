// run_program.h -- runs the filterhost executable for the tests and keeps
// what it printed.
#ifndef FILTERHOST_TESTS_RUN_PROGRAM_H
#define FILTERHOST_TESTS_RUN_PROGRAM_H

#include <string>
#include <vector>

struct ProgramResult {
    int status = -1;  // exit status, -1 when it did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs FILTERHOST_EXE with `arguments` (standard input from /dev/null).
ProgramResult runFilterhostProgram(const std::vector<std::string> &arguments);

// How the program is started for the tests of limits and signals.
struct ProgramLimits {
    long long addressSpace = -1;  // RLIMIT_AS in bytes, -1: as inherited
    long long fileSize = -1;      // RLIMIT_FSIZE in bytes, -1: as inherited
    int standardOutput = -1;      // a descriptor for standard output, -1: captured
    int standardError = -1;       // a descriptor for standard error, -1: captured
};

// Like runFilterhostProgram, in a child with the limits set and every signal
// at its default disposition (so the program sets what it needs itself).
// `status` is 128 + the signal's number when a signal ended it.
ProgramResult runFilterhostLimited(const std::vector<std::string> &arguments,
                                   const ProgramLimits &limits);

// Starts the program (as runFilterhostLimited, output to /dev/null) and
// returns its process id; finishProgram waits for it and gives the status
// as above.
int startFilterhostProgram(const std::vector<std::string> &arguments);
int finishProgram(int pid);

// True when the tests run under valgrind or a sanitizer, where an
// address-space limit measures the checker rather than the program.
bool underMemoryChecker();
// True under valgrind, whose logs a file-size limit would cut.
bool underValgrind();

// Under AddressSanitizer: the programs this test starts from now on run
// without the leak check at their exit.  For the renderer, whose driver's
// threads the leak checker's tracer cannot always stop (it then fails the
// program with its own fatal error, not a leak).
void withoutLeakCheckInChildren();

// A fresh directory that is removed with the object.
struct TemporaryDirectory {
    TemporaryDirectory();
    ~TemporaryDirectory();
    std::string path;
    std::string file(const std::string &name) const { return path + "/" + name; }
};

std::string readFileBytes(const std::string &path);
void writeFileBytes(const std::string &path, const std::string &bytes);

#endif  // FILTERHOST_TESTS_RUN_PROGRAM_H
