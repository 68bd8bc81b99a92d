// view.cpp -- the current view, the running filter's scene-to-file
// transform and the wait dialog's text.
//
// Transform: file axis X takes the scene axis named by the registration's
// -X letter (likewise Y, Z), negated when the letter has a leading '-', then
// multiplied by the -scale value.  Mode 1 goes from scene to file space, mode 0 back;
// other modes leave the vector alone.  With no filter running it is the
// identity.
#include <string>

#include "hostinternal.h"
#include "rizodova/running.h"

namespace standin::internal {

namespace {

constexpr HostView kDefaultView{{0, 0, 10}, {0, 0, 0}, {0, 1, 0}, 45.0f};
HostView gView = kDefaultView;
std::optional<Registration> gActive;
const Registration *gRunning = nullptr;  // points into gActive
std::string gRealNameText;

struct AxisMap {
    int source[3];    // scene axis feeding each file axis
    float factor[3];  // sign times scale
};

// "X", "-y" and the like: the axis index, or -1.
int axisIndex(const std::string &letter, bool &negated) {
    negated = !letter.empty() && letter[0] == '-';
    const std::string name = negated ? letter.substr(1) : letter;
    if (name.size() != 1) return -1;
    switch (name[0]) {
    case 'X':
    case 'x': return 0;
    case 'Y':
    case 'y': return 1;
    case 'Z':
    case 'z': return 2;
    default: return -1;
    }
}

bool axisMap(const Registration &registration, AxisMap &map) {
    const std::string *letters[3] = {&registration.axisX, &registration.axisY, &registration.axisZ};
    for (int axis = 0; axis < 3; ++axis) {
        bool negated = false;
        map.source[axis] = axisIndex(*letters[axis], negated);
        if (map.source[axis] < 0) return false;
        map.factor[axis] = static_cast<float>(negated ? -registration.scale : registration.scale);
        if (map.factor[axis] == 0.0f) return false;
    }
    return true;
}

// The running registration's map, worked out once when it is set (the
// transform runs for every vertex of an export).
AxisMap gRunningMap{};
bool gRunningMapUsable = false;

void transformImpl(float *vector, int32_t mode);

bool mapIsIdentity(const AxisMap &map) {
    for (int axis = 0; axis < 3; ++axis)
        if (map.source[axis] != axis || map.factor[axis] != 1.0f) return false;
    return true;
}

void setRunning(const Registration *registration) {
    gRunning = registration;
    gRunningMapUsable = registration != nullptr && axisMap(*registration, gRunningMap);
    // Generate_New hands out a shape's own vertices while the transform
    // leaves them alone.
    setIdentityTransform(transformImpl, !gRunningMapUsable || mapIsIdentity(gRunningMap));
}

void transformImpl(float *vector, int32_t mode) {
    if (vector == nullptr || gRunning == nullptr || !gRunningMapUsable) return;
    const AxisMap &map = gRunningMap;
    const float in[3] = {vector[0], vector[1], vector[2]};
    if (mode == 1) {
        for (int axis = 0; axis < 3; ++axis) vector[axis] = in[map.source[axis]] * map.factor[axis];
    } else if (mode == 0) {
        for (int axis = 0; axis < 3; ++axis) vector[map.source[axis]] = in[axis] / map.factor[axis];
    }
}

void getViewImpl(HostView *view) {
    if (view != nullptr) *view = gView;
}

// "Exporting 3 shapes to VOR"; "1 shape" in the singular.
const char *realNameImpl(int32_t identifier, int32_t plural, int32_t count, int32_t flags) {
    (void)identifier;
    (void)plural;
    (void)flags;
    setWaitCount(count);
    try {
        std::string target = "file";
        if (gRunning != nullptr)
            target = !gRunning->realName.empty() ? gRunning->realName : gRunning->name;
        gRealNameText = "Exporting " + std::to_string(count) + (count == 1 ? " shape" : " shapes") +
                        " to " + target;
    } catch (...) {
        gRealNameText.clear();
    }
    return gRealNameText.c_str();
}

}  // namespace

const Registration *runningRegistration() { return gRunning; }

// True when the registration's letters name each scene axis once and the
// scale is usable.
bool transformIsSound(const Registration &registration) {
    AxisMap map{};
    if (!axisMap(registration, map)) return false;
    return map.source[0] != map.source[1] && map.source[1] != map.source[2] &&
           map.source[0] != map.source[2];
}

void resetView() {
    gView = kDefaultView;
    gActive.reset();
    setRunning(nullptr);
    gRealNameText.clear();
}

}  // namespace standin::internal

using namespace standin::internal;

extern "C" {
void (*_TRUN_Get_current_view)(HostView *) = getViewImpl;
HostTransformFn _TRUN_ctxtTransformIO = transformImpl;
const char *(*_TRUN_extFindRealNameById)(int32_t, int32_t, int32_t, int32_t) = realNameImpl;
}

namespace standin {

void setView(const HostView &view) { internal::gView = view; }

void setActiveRegistration(const std::optional<Registration> &registration) {
    internal::gActive = registration;
    internal::setRunning(internal::gActive ? &*internal::gActive : nullptr);
}
HostView view() { return internal::gView; }

}  // namespace standin
