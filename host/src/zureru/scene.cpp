// scene.cpp -- the host scene: top-level shapes in order, each owning its
// members (firstChild / nextSibling) and its host blocks.  Also the window
// and target context records, material stamps and the reset of everything
// zureru keeps.
#include <cstring>

#include "hostinternal.h"
#include "zureru/blocks.h"
#include "zureru/meshbuild.h"
#include "zureru/patch.h"

namespace standin::internal {
void resetMessages();
void resetByteOrder();
} // namespace standin::internal

namespace {

HostTargetContext gTargetRecord{1};
HostWindow gWindowRecord{1, nullptr};

std::vector<HostShape *> gScene;
HostShape **gSceneArray = nullptr;  // what winGetScene hands out
bool gSceneArrayStale = true;

constexpr int32_t kStampRender = 0x726e6420;  // 'rnd '
constexpr int32_t kStampShader = 0x73686164;  // 'shad'

void releasePatch(PatchRecord *patch) {
    if (patch == nullptr) return;
    Free(patch->uKnots);
    Free(patch->vKnots);
    if (patch->weights != nullptr) {
        Free(patch->weights[0]);
        Free(patch->weights);
    }
    if (patch->points != nullptr) {
        Free(patch->points[0]);
        Free(patch->points);
    }
    Free(patch);
}

// Releases one shape record with its blocks, not its members.
void releaseOne(HostShape *shape) {
    Free(shape->vertices);
    Free(shape->faceList);
    Free(shape->vertexRecords);
    Free(shape->shapeName);
    standin::internal::releasePatchOf(shape);
    delete shape->host;
    delete shape;
}

void freeTree(HostShape *shape);

void markInScene(HostShape *shape) {
    std::vector<HostShape *> pending{shape};
    while (!pending.empty()) {
        HostShape *current = pending.back();
        pending.pop_back();
        standin::internal::privateOf(current).inScene = true;
        for (HostShape *child = current->firstChild; child != nullptr; child = child->nextSibling)
            pending.push_back(child);
    }
}

} // namespace

extern "C" {
HostTargetContext *gTargetContext = &gTargetRecord;
HostWindow *gWindow = &gWindowRecord;
}

namespace standin::internal {

HostShapePrivate &privateOf(HostShape *shape) {
    if (shape->host == nullptr) shape->host = new HostShapePrivate;
    return *shape->host;
}

void releasePatchOf(HostShape *shape) {
    releasePatch(shape->patch);
    shape->patch = nullptr;
    if (shape->host != nullptr) shape->host->patchReady = false;
}

bool checkIn(HostShape *shape) {
    if (shape == nullptr || privateOf(shape).inScene) return false;
    markInScene(shape);
    gScene.push_back(shape);
    gSceneArrayStale = true;
    return true;
}

void resetZureru() {
    for (HostShape *shape : gScene) freeTree(shape);
    gScene.clear();
    Free(gSceneArray);
    gSceneArray = nullptr;
    gSceneArrayStale = true;
    resetMessages();
    resetByteOrder();
    resetFault();
    resetBuildThreading();
}

} // namespace standin::internal

using namespace standin::internal;

extern "C" {

// The array is rebuilt only when the scene has changed since the last call,
// so a handle stays valid while the scene stays as it is.  It belongs to the
// host and is not counted in liveBlocks().
HostShape **winGetScene(void) {
    if (gSceneArrayStale || gSceneArray == nullptr) {
        HostShape **fresh = standin::newArray(gScene);
        if (fresh == nullptr) return gSceneArray;
        uncount(fresh);
        Free(gSceneArray);
        gSceneArray = fresh;
        gSceneArrayStale = false;
    }
    return gSceneArray;
}

const char *stampGetData(HostShape *shape, int32_t code, int32_t subCode) {
    if (shape == nullptr || code != kStampRender || subCode != kStampShader) return nullptr;
    if (shape->host == nullptr || shape->host->stamp.empty()) return nullptr;
    return shape->host->stamp.c_str();
}

} // extern "C"

namespace standin {

HostShape *newShape(uint32_t status, const std::string &name) {
    auto *shape = new HostShape{};
    shape->status = status;
    shape->host = new HostShapePrivate;
    if (!name.empty()) shape->shapeName = newText(name);
    return shape;
}

void appendTopLevel(HostShape *shape) { checkIn(shape); }

void appendChild(HostShape *group, HostShape *child) {
    if (group == nullptr || child == nullptr) return;
    child->nextSibling = nullptr;
    if (group->firstChild == nullptr) {
        group->firstChild = child;
    } else {
        HostShape *last = group->firstChild;
        while (last->nextSibling != nullptr) last = last->nextSibling;
        last->nextSibling = child;
    }
    if (privateOf(group).inScene) markInScene(child);
}

std::vector<HostShape *> topLevel() { return gScene; }

// Shapes of the scene are released only by reset(); freeing one here would
// leave the scene pointing at freed memory.
void freeShape(HostShape *shape) {
    if (shape == nullptr || (shape->host != nullptr && shape->host->inScene)) return;
    freeTree(shape);
}

} // namespace standin

namespace {

// Releases the shape, all its members and their blocks.
void freeTree(HostShape *shape) {
    std::vector<HostShape *> pending;
    if (shape != nullptr) pending.push_back(shape);
    while (!pending.empty()) {
        HostShape *current = pending.back();
        pending.pop_back();
        for (HostShape *child = current->firstChild; child != nullptr; child = child->nextSibling)
            pending.push_back(child);
        releaseOne(current);
    }
}

} // namespace

namespace standin {

void setPairs(HostShape *shape, const std::vector<int32_t> &pairWords) {
    if (shape != nullptr) privateOf(shape).pairs = pairWords;
}

std::vector<int32_t> pairs(const HostShape *shape) {
    if (shape == nullptr || shape->host == nullptr) return {};
    return shape->host->pairs;
}

void setRender(HostShape *shape, float red, float green, float blue, float angle) {
    if (shape != nullptr) privateOf(shape).render = RenderParams{{red, green, blue}, angle};
}

void clearRender(HostShape *shape) {
    if (shape != nullptr) privateOf(shape).render.reset();
}

std::optional<RenderParams> render(const HostShape *shape) {
    if (shape == nullptr || shape->host == nullptr) return std::nullopt;
    return shape->host->render;
}

void setMaterialStamp(HostShape *shape, const std::string &material) {
    if (shape != nullptr) privateOf(shape).stamp = material;
}

std::string materialStamp(const HostShape *shape) {
    if (shape == nullptr || shape->host == nullptr) return "";
    return shape->host->stamp;
}

int32_t edgeCount(const HostShape *shape) {
    if (shape == nullptr || shape->host == nullptr) return 0;
    return static_cast<int32_t>(internal::edgesOf(const_cast<HostShape *>(shape)).size() / 2);
}

std::vector<int32_t> edges(const HostShape *shape) {
    if (shape == nullptr || shape->host == nullptr) return {};
    const EdgeList &list = internal::edgesOf(const_cast<HostShape *>(shape));
    return std::vector<int32_t>(list.data(), list.data() + list.size());
}

void setBuildThreads(int threads, int64_t fromFaceWords) {
    internal::setBuildThreading(threads, fromFaceWords);
}

} // namespace standin
