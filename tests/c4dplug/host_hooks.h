// host_hooks.h -- lets a test make host calls fail as a real host may: the
// hooks wrap the stand-in's own Generate_New and arrayCopy (in this test
// program only, for the code linked into it) and forward every other call.
#ifndef C4DPLUG_TESTS_HOST_HOOKS_H
#define C4DPLUG_TESTS_HOST_HOOKS_H

#include <string>
#include <vector>

namespace hosthooks {

// Shapes with this name get no mesh from Generate_New; "" turns it off.
// Also clears the record of option words.
void refuseShapesNamed(const std::string &name);
// Option words Generate_New was called with since the last refuseShapesNamed.
const std::vector<int> &optionsSeen();

// While set, arrayCopy yields null.
void refuseArrayCopy(bool refuse);

}  // namespace hosthooks

#endif  // C4DPLUG_TESTS_HOST_HOOKS_H
