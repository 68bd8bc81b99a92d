// generate_hook.cpp -- wraps the host's Generate_New for the tests (see
// generate_hook.h).
#include "generate_hook.h"

#include <dlfcn.h>

#include <cstdlib>

#include "host/zureru.h"

namespace generatehook {
namespace {

// Puts a Generate_New of the test program in front of the host's. A call is recorded in gOptions
// first, then gets null if the shape's name matches gRefusedName, or goes on to the host's
// definition, which hostGenerate looks up once and keeps.
std::string gRefusedName;
std::vector<int> gOptions;

using GenerateFn = GeneratedMesh *(*)(HostShape *, int32_t, HostTransformFn);

GenerateFn hostGenerate() {
    static GenerateFn next = reinterpret_cast<GenerateFn>(dlsym(RTLD_NEXT, "Generate_New"));
    // Without a next definition there is nothing to forward to, so the run stops.
    if (next == nullptr) std::abort();
    return next;
}

} // namespace

void refuseShapesNamed(const std::string &name) {
    gRefusedName = name;
    gOptions.clear();
}

const std::vector<int> &optionsSeen() { return gOptions; }

} // namespace generatehook

extern "C" GeneratedMesh *Generate_New(HostShape *shape, int32_t options, HostTransformFn transform) {
    generatehook::gOptions.push_back(options);
    if (shape != nullptr && shape->shapeName != nullptr && !generatehook::gRefusedName.empty() &&
        generatehook::gRefusedName == shape->shapeName)
        return nullptr;
    return generatehook::hostGenerate()(shape, options, transform);
}
