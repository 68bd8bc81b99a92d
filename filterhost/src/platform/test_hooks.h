// test_hooks.h -- faults that the test build of the program can be told to
// make, so that the tests of `batch` have a conversion that crashes and one
// that hangs.  The program built without tests has no such hooks: there
// the calls do nothing.
#ifndef FILTERHOST_TEST_HOOKS_H
#define FILTERHOST_TEST_HOOKS_H

#include <string>
#include <vector>

namespace filterhost {

// The places of a conversion where a fault can be made.
enum class TestFaultPoint {
    InputsRead,     // after the inputs are read: FILTERHOST_TEST_CRASH aborts
    OutputWritten,  // after the output is written: FILTERHOST_TEST_HANG waits for ever
};

// In the test build: makes the fault of `point` when the file name (the
// last part of its path) of one of `inputs` is the value of the point's
// environment variable.
void testFault(TestFaultPoint point, const std::vector<std::string> &inputs);

}  // namespace filterhost

#endif  // FILTERHOST_TEST_HOOKS_H
