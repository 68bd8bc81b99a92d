// strict.cpp -- the stand-in's strict mode: the host does only what the
// host interface promises, and otherwise the least favourable thing it is
// allowed to do, so that a plug-in leaning on more fails a test (host/README.md
// lists each difference).  This file holds the parts that are the strict
// mode's alone: the switch, the path conversion into a new buffer, the scene
// context of exactly its listed fields behind a guard, the window record
// moved between calls and the second copy of the material library acting
// on the scene between calls.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostinternal.h"
#include "rtlib/rtlib.h"

#if defined(__SANITIZE_ADDRESS__)
#define STANDIN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STANDIN_ASAN 1
#endif
#endif
#if defined(STANDIN_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace standin::internal {
namespace {

bool strictFromEnvironment() {
    const char *value = std::getenv("FILTERHOST_STRICT_HOST");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

bool gStrict = strictFromEnvironment();

// ---- path conversion ----------------------------------------------------

char *gNativePath = nullptr;  // the last conversion's buffer, freed by the next

// ---- the scene context --------------------------------------------------

// The listed fields end with image_bytes; nothing of the record lies past it.
constexpr std::size_t kListedSceneBytes = offsetof(rt_scene, image_bytes) + sizeof(uint32_t);
constexpr std::size_t kGuardBytes = 64;
constexpr unsigned char kGuardByte = 0xA5;

const rt_scene *gGuardedScene = nullptr;  // the strict context whose guard is checked

unsigned char *guardOf(const rt_scene *scene) {
    return const_cast<unsigned char *>(reinterpret_cast<const unsigned char *>(scene)) +
           kListedSceneBytes;
}

// ---- the window record --------------------------------------------------

HostWindow *gMovedWindow = nullptr;  // the record gWindow points at once moved

unsigned gHostActs = 0;

}  // namespace

bool strict() { return gStrict; }

char *strictNativePath(const char *path) {
    // The native form here is the one of the normal mode (backslashes made
    // slashes) behind a prefix that names the same file: after a drive
    // letter ("C:"), if any, "/." before an absolute path and "./" before a
    // relative one.
    const std::size_t length = std::strlen(path);
    const bool drive = length >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    const char *rest = drive ? path + 2 : path;
    const bool absolute = rest[0] == '/' || rest[0] == '\\';
    const char *prefix = absolute ? "/." : "./";
    auto *native = static_cast<char *>(std::malloc(length + 3));
    if (native == nullptr) return nullptr;
    char *out = native;
    if (drive) {
        *out++ = path[0];
        *out++ = ':';
    }
    *out++ = prefix[0];
    *out++ = prefix[1];
    for (const char *in = rest;; ++in) {
        *out++ = *in == '\\' ? '/' : *in;
        if (*in == '\0') break;
    }
    std::free(gNativePath);  // a caller still holding the last one reads freed memory
    gNativePath = native;
    return native;
}

rt_scene *strictSceneFrom(rt_scene *made) {
    if (made == nullptr) return nullptr;
    auto *scene = static_cast<rt_scene *>(rt_allocate(1, kListedSceneBytes + kGuardBytes));
    if (scene == nullptr) {
        rt_scene_free(&made);
        return nullptr;
    }
    std::memcpy(static_cast<void *>(scene), made, kListedSceneBytes);
    rt_release(made);  // the records it held now belong to the copy
    // The records point back at their scene.
    for (rt_material *m = scene->materials; m; m = m->next) m->scene = scene;
    for (rt_colormap *c = scene->colormaps; c; c = c->next) c->scene = scene;
    if (scene->default_material) scene->default_material->scene = scene;
    if (scene->default_colormap) scene->default_colormap->scene = scene;
    std::memset(guardOf(scene), kGuardByte, kGuardBytes);
#if defined(STANDIN_ASAN)
    ASAN_POISON_MEMORY_REGION(guardOf(scene), kGuardBytes);
#endif
    gGuardedScene = scene;
    return scene;
}

void releaseStrictScene(const rt_scene *scene) {
    if (scene == nullptr || scene != gGuardedScene) return;
#if defined(STANDIN_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(guardOf(scene), kGuardBytes);
#endif
    gGuardedScene = nullptr;
}

void checkSceneGuard() {
    if (gGuardedScene == nullptr) return;
    const unsigned char *guard = guardOf(gGuardedScene);
#if defined(STANDIN_ASAN)
    (void)guard;  // a write there was caught when it happened
#else
    for (std::size_t i = 0; i < kGuardBytes; ++i)
        if (guard[i] != kGuardByte) {
            std::fprintf(stderr,
                         "host (strict): a write past the end of the scene context "
                         "(byte %zu after its last listed field)\n",
                         i);
            std::abort();
        }
#endif
}

void strictBetweenCalls() {
    if (!gStrict) return;
    checkSceneGuard();
    // The window record is fetched anew: the old one is gone.
    auto *moved = static_cast<HostWindow *>(std::malloc(sizeof(HostWindow)));
    if (moved != nullptr) {
        *moved = *gWindow;
        HostWindow *old = gMovedWindow;
        gWindow = moved;
        gMovedWindow = moved;
        std::free(old);
    }
    // A second copy of the material library acts on the scene: it adds a
    // record of each kind, renames it in place to the name of the record
    // before it (as a copy that knows nothing of this one's state would),
    // and removes it again.  The registries end as they were; what a copy
    // of the library kept about them across the call is out of date.
    rt_scene *scene = gWindow->materialLibrary;
    if (scene == nullptr) return;
    char name[RT_NAME_SIZE];
    std::snprintf(name, sizeof name, "host copy %u", ++gHostActs);
    if (rt_material *m = rt_material_add(scene, name)) {
        if (m->next) std::memcpy(m->name, m->next->name, RT_NAME_SIZE);
        rt_material_remove(scene, &m);
    }
    if (rt_colormap *c = rt_colormap_add(scene, name)) {
        if (c->next) std::memcpy(c->name, c->next->name, RT_NAME_SIZE);
        rt_colormap_remove(scene, &c);
    }
}

void resetStrict() {
    std::free(gNativePath);
    gNativePath = nullptr;
}

}  // namespace standin::internal

namespace standin {

void setStrictHost(bool strictMode) { internal::gStrict = strictMode; }
bool strictHost() { return internal::gStrict; }

}  // namespace standin
