// test_hooks_none.cpp -- the program without test hooks.
#include "test_hooks.h"

namespace filterhost {

void testFault(TestFaultPoint, const std::vector<std::string> &) {}

}  // namespace filterhost
