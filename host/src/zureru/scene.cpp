// scene.cpp -- the host scene: top-level shapes in order, each owning its
// members (firstChild / nextSibling) and its host blocks.  Also the window
// and target context records, material stamps and the reset of everything
// zureru keeps.
#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

#include "hostinternal.h"
#include "zureru/blocks.h"
#include "zureru/meshbuild.h"
#include "zureru/patch.h"

namespace standin::internal {
void resetMessages();
void resetByteOrder();
}  // namespace standin::internal

namespace {

HostTargetContext gTargetRecord{1};
HostWindow gWindowRecord{1, nullptr};

// The host's own memory, counted in liveBytes(); the scene's list is never
// held to the memory limit, so a shape made within it can always join.
template <typename T>
struct SceneAllocator {
    using value_type = T;
    SceneAllocator() = default;
    template <typename U>
    SceneAllocator(const SceneAllocator<U> &) {}
    T *allocate(std::size_t n) {
        void *memory =
            standin::internal::allocateRecord(n * sizeof(T), standin::internal::RecordUse::Always);
        if (memory == nullptr) throw std::bad_alloc();
        return static_cast<T *>(memory);
    }
    void deallocate(T *p, std::size_t n) { standin::internal::releaseRecord(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const SceneAllocator<U> &) const {
        return true;
    }
};

// A shape as the host allocates it: the public record, then what the host
// must know of every shape (the rest lives in the private part, made on
// first use, so an empty shape costs only this record and its name).
struct ShapeRecord {
    HostShape shape;
    bool inScene;  // owned by the scene (top level or member)
};
static_assert(std::is_standard_layout_v<ShapeRecord>);

ShapeRecord *recordOf(const HostShape *shape) {
    return reinterpret_cast<ShapeRecord *>(const_cast<HostShape *>(shape));
}

std::vector<HostShape *, SceneAllocator<HostShape *>> gScene;
HostShape **gSceneArray = nullptr;  // what winGetScene hands out
bool gSceneArrayStale = true;

constexpr int32_t kStampRender = 0x726e6420;  // 'rnd '
constexpr int32_t kStampShader = 0x73686164;  // 'shad'

void releasePatch(PatchRecord *patch) {
    if (patch == nullptr) return;
    standin::internal::releaseBlock(patch->uKnots);
    standin::internal::releaseBlock(patch->vKnots);
    if (patch->weights != nullptr) {
        standin::internal::releaseBlock(patch->weights[0]);
        standin::internal::releaseBlock(patch->weights);
    }
    if (patch->points != nullptr) {
        standin::internal::releaseBlock(patch->points[0]);
        standin::internal::releaseBlock(patch->points);
    }
    standin::internal::releaseBlock(patch);
}

// Releases one shape record with its blocks, not its members.
void releaseOne(HostShape *shape) {
    standin::internal::releaseBlock(shape->vertices);
    standin::internal::releaseBlock(shape->faceList);
    standin::internal::releaseBlock(shape->vertexRecords);
    standin::internal::releaseBlock(shape->shapeName);
    standin::internal::releasePatchOf(shape);
    if (shape->host != nullptr) {
        shape->host->~HostShapePrivate();
        standin::internal::releaseRecord(shape->host, sizeof(HostShapePrivate));
    }
    standin::internal::releaseRecord(recordOf(shape), sizeof(ShapeRecord));
}

void freeTree(HostShape *shape);

void markInScene(HostShape *shape) {
    std::vector<HostShape *> pending{shape};
    while (!pending.empty()) {
        HostShape *current = pending.back();
        pending.pop_back();
        recordOf(current)->inScene = true;
        for (HostShape *child = current->firstChild; child != nullptr; child = child->nextSibling)
            pending.push_back(child);
    }
}

}  // namespace

extern "C" {
HostTargetContext *gTargetContext = &gTargetRecord;
HostWindow *gWindow = &gWindowRecord;
}

namespace standin::internal {

HostShapePrivate &privateOf(HostShape *shape) {
    if (shape->host == nullptr) {
        void *memory = allocateRecord(sizeof(HostShapePrivate));
        if (memory == nullptr) throw std::bad_alloc();
        shape->host = new (memory) HostShapePrivate;
    }
    return *shape->host;
}

bool inScene(const HostShape *shape) { return shape != nullptr && recordOf(shape)->inScene; }

void releasePatchOf(HostShape *shape) {
    releasePatch(shape->patch);
    shape->patch = nullptr;
    if (shape->host != nullptr) shape->host->patchReady = false;
}

bool checkIn(HostShape *shape) {
    if (shape == nullptr || inScene(shape)) return false;
    gScene.push_back(shape);
    markInScene(shape);
    gSceneArrayStale = true;
    return true;
}

void reserveSceneRoom(std::size_t count) {
    try {
        gScene.reserve(gScene.size() + count);
    } catch (...) {
        // Shapes then join one by one, as far as memory goes.
    }
}

void resetZureru() {
    for (HostShape *shape : gScene) freeTree(shape);
    decltype(gScene)().swap(gScene);
    standin::internal::releaseBlock(gSceneArray);
    gSceneArray = nullptr;
    gSceneArrayStale = true;
    resetMessages();
    resetByteOrder();
    resetFault();
    resetReleases();
    resetBuildThreading();
    resetStrict();
    endSceneOutput();
}

}  // namespace standin::internal

using namespace standin::internal;

extern "C" {

// The array is rebuilt only when the scene has changed since the last call,
// so a handle stays valid while the scene stays as it is.  It belongs to the
// host and is not counted in liveBlocks().
HostShape **winGetScene(void) {
    if (gSceneArrayStale || gSceneArray == nullptr) {
        HostShape **fresh = allocateArray(gScene.size());
        if (fresh != nullptr) std::copy(gScene.begin(), gScene.end(), fresh);
        if (fresh == nullptr) return gSceneArray;
        uncount(fresh);
        standin::internal::releaseBlock(gSceneArray);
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

}  // extern "C"

namespace standin {

HostShape *newShape(uint32_t status, const std::string &name) {
    void *memory = internal::allocateRecord(sizeof(ShapeRecord));
    if (memory == nullptr) throw std::bad_alloc();
    HostShape *shape = &(new (memory) ShapeRecord{})->shape;
    shape->status = status;
    if (!name.empty()) {
        shape->shapeName = newText(name);
        if (shape->shapeName == nullptr) {
            internal::releaseRecord(memory, sizeof(ShapeRecord));
            throw std::bad_alloc();
        }
    }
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
    if (internal::inScene(group)) markInScene(child);
}

std::vector<HostShape *> topLevel() { return {gScene.begin(), gScene.end()}; }

// Shapes of the scene are released only by reset(); freeing one here would
// leave the scene pointing at freed memory.
void freeShape(HostShape *shape) {
    if (shape == nullptr || internal::inScene(shape)) return;
    freeTree(shape);
}

}  // namespace standin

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

}  // namespace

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

}  // namespace standin
