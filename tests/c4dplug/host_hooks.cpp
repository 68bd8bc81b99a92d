// host_hooks.cpp -- wraps host calls for the tests (see host_hooks.h).
#include "host_hooks.h"

#include <dlfcn.h>

#include <cstdlib>

#include "host/zureru.h"

namespace hosthooks {
namespace {

std::string gRefusedName;
std::vector<int> gOptions;
bool gRefuseArrayCopy = false;

// The stand-in's own definition of a host call.
template <class Fn>
Fn hostCall(const char *name) {
    // RTLD_NEXT searches the objects after this one; a plain lookup of the name could find the
    // wrapper itself and recurse without end.
    Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
    if (next == nullptr) std::abort();
    return next;
}

bool refused(const HostShape *shape) {
    return shape != nullptr && shape->shapeName != nullptr && !gRefusedName.empty() &&
           gRefusedName == shape->shapeName;
}

}  // namespace

// Also restarts the option record, even when an empty name turns the refusal off.
void refuseShapesNamed(const std::string &name) {
    gRefusedName = name;
    gOptions.clear();
}

const std::vector<int> &optionsSeen() { return gOptions; }

void refuseArrayCopy(bool refuse) { gRefuseArrayCopy = refuse; }

}  // namespace hosthooks

extern "C" GeneratedMesh *Generate_New(HostShape *shape, int32_t options,
                                       HostTransformFn transform) {
    using Fn = GeneratedMesh *(*)(HostShape *, int32_t, HostTransformFn);
    static const Fn host = hosthooks::hostCall<Fn>("Generate_New");
    // Recorded before the refusal check, so refused calls are listed too.
    hosthooks::gOptions.push_back(options);
    if (hosthooks::refused(shape)) return nullptr;
    return host(shape, options, transform);
}

extern "C" void *arrayCopy(void *array) {
    using Fn = void *(*)(void *);
    static const Fn host = hosthooks::hostCall<Fn>("arrayCopy");
    if (hosthooks::gRefuseArrayCopy) return nullptr;
    return host(array);
}
