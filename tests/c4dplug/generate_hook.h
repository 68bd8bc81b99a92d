// generate_hook.h -- lets a test make the host's Generate_New yield no mesh
// for chosen shapes, as a real host may.  The hook wraps the stand-in's own
// Generate_New (in this test program only) and forwards every other call.
#ifndef C4DPLUG_TESTS_GENERATE_HOOK_H
#define C4DPLUG_TESTS_GENERATE_HOOK_H

#include <string>
#include <vector>

namespace generatehook {

// Shapes with this name get no mesh from Generate_New; "" turns it off.
void refuseShapesNamed(const std::string &name);
// Option words Generate_New was called with since the last refuseShapesNamed.
const std::vector<int> &optionsSeen();

} // namespace generatehook

#endif // C4DPLUG_TESTS_GENERATE_HOOK_H
