// run_program_windows.cpp -- Windows has neither the limits nor the
// signals of the POSIX child: the tests that need them are skipped there,
// and these say the program did not run.
#include "run_program.h"

ProgramResult runFilterhostLimited(const std::vector<std::string> &, const ProgramLimits &) {
    return {};
}

int startFilterhostProgram(const std::vector<std::string> &) { return -1; }

int finishProgram(int) { return -1; }
