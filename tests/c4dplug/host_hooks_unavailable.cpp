// host_hooks_unavailable.cpp -- where the test program cannot wrap the host
// library's calls (a DLL's imports are bound to the DLL), the hooks do
// nothing; the tests that need them are skipped there.
#include "host_hooks.h"

namespace hosthooks {

void refuseShapesNamed(const std::string &) {}

const std::vector<int> &optionsSeen() {
    static const std::vector<int> none;
    return none;
}

void refuseArrayCopy(bool) {}

}  // namespace hosthooks
