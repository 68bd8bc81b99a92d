// run_program.h -- runs the filterhost executable for the tests and keeps
// what it printed.
#ifndef FILTERHOST_TESTS_RUN_PROGRAM_H
#define FILTERHOST_TESTS_RUN_PROGRAM_H

#include <string>
#include <vector>

struct ProgramResult {
    int status = -1;     // exit status, -1 when it did not exit normally
    std::string out;     // standard output
    std::string err;     // standard error
};

// Runs FILTERHOST_EXE with `arguments` (standard input from /dev/null).
ProgramResult runFilterhostProgram(const std::vector<std::string> &arguments);

// A fresh directory that is removed with the object.
struct TemporaryDirectory {
    TemporaryDirectory();
    ~TemporaryDirectory();
    std::string path;
    std::string file(const std::string &name) const { return path + "/" + name; }
};

std::string readFileBytes(const std::string &path);
void writeFileBytes(const std::string &path, const std::string &bytes);

#endif // FILTERHOST_TESTS_RUN_PROGRAM_H
