// shapes.cpp -- render parameters, material attachment, smoothing set-up
// and the check-in of imported shapes.
#include <cstring>

#include "hostinternal.h"

namespace standin::internal {

namespace {

constexpr int kParamWords = 20;
constexpr float kDefaultColour = 204.0f;  // light grey on the 0..255 scale
constexpr float kDefaultAngle = 30.0f;    // degrees

// Words 4..6: colour (0..255), word 19: angle in degrees, the rest zero.
// Only shapes given render parameters report them; every other shape gets
// the defaults and the result 0, so an exporter falls back to the shape's
// own colour.
int32_t basicParamsImpl(HostShape *shape, float *params) {
    if (params == nullptr) return 0;
    std::memset(params, 0, sizeof(float) * kParamWords);
    params[4] = params[5] = params[6] = kDefaultColour;
    params[19] = kDefaultAngle;
    if (shape == nullptr) return 0;
    if (shape->host != nullptr && shape->host->render) {
        const RenderParams &render = *shape->host->render;
        for (int c = 0; c < 3; ++c) params[4 + c] = render.colour[c];
        params[19] = render.angle;
        return 1;
    }
    return 0;
}

int32_t attachMaterialImpl(HostShape *shape, const char *material) {
    if (shape == nullptr) return 0;
    const std::string name = material == nullptr ? "" : material;
    try {
        std::vector<HostShape *> pending{shape};
        while (!pending.empty()) {
            HostShape *current = pending.back();
            pending.pop_back();
            privateOf(current).stamp = name;
            for (HostShape *child = current->firstChild; child != nullptr;
                 child = child->nextSibling)
                pending.push_back(child);
        }
    } catch (...) {
        return 0;
    }
    return 1;
}

void initSmoothedImpl(HostShape *shape) {
    if (shape == nullptr) return;
    shape->status |= HOST_STATUS_SMOOTHED;
    shape->smoothing.flags = HOST_SMOOTHING_HAS_VALUE;
    shape->smoothing.value = shape->shapeParam1;
}

// Shapes already in the scene, and null entries, are passed over.
void checkInArrayImpl(HostShape **shapes) {
    const int32_t count = arraySize(shapes);
    reserveSceneRoom(static_cast<std::size_t>(count));
    try {
        for (int32_t i = 0; i < count; ++i) checkIn(shapes[i]);
    } catch (...) {
    }
}

}  // namespace

}  // namespace standin::internal

using namespace standin::internal;

extern "C" {
int32_t (*_TRUN_rendu_get_basic_params)(HostShape *, float *) = basicParamsImpl;
int32_t (*_TRUN_AttacheMatiereRecurs)(HostShape *, const char *) = attachMaterialImpl;
void (*_TRUN_initSmoothedShape)(HostShape *) = initSmoothedImpl;
void (*_TRUN_CheckInQuiet_Array)(HostShape **) = checkInArrayImpl;
}
