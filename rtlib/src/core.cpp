// The library's floor: memory hooks, error text, strings and automatic
// names.  Every kind calls down into it; it calls nothing of the kinds.
#include "rt_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace rtlib;

// ---- memory hooks ----------------------------------------------------

namespace {

// Routes allocation through three replaceable hooks, formats the error text kept in each scene,
// and builds names that fit fixed buffers. The hooks and name counters are process-wide, shared by
// every scene. Set the hooks before the first allocation, because a block is released through
// whichever hook is current at that time.
rt_allocate_hook gAllocate = std::calloc;
rt_resize_hook gResize = std::realloc;
rt_release_hook gRelease = std::free;

}  // namespace

void rt_set_memory_hooks(rt_allocate_hook allocate, rt_resize_hook resize,
                         rt_release_hook release) {
    // Each null argument restores its own C library default, independently of the other two.
    gAllocate = allocate ? allocate : std::calloc;
    gResize = resize ? resize : std::realloc;
    gRelease = release ? release : std::free;
}

// A host hook must return zeroed memory as calloc does: rt_image_new, for one, sets only the
// scene.
void *rt_allocate(size_t count, size_t size) { return gAllocate(count, size); }

void *rt_resize(void *block, size_t size) { return gResize(block, size); }

void rt_release(void *block) {
    if (block) gRelease(block);
}

// ---- messages --------------------------------------------------------

const char *rt_last_error(const rt_scene *scene) { return scene ? scene->error_text : ""; }

void rt_set_error(rt_scene *scene, const char *format, ...) {
    if (!scene || !format) return;
    va_list args;
    va_start(args, format);
    // Text longer than the buffer is cut, and still terminated.
    std::vsnprintf(scene->error_text, sizeof scene->error_text, format, args);
    va_end(args);
}

void rtlib::reportUnknownToken(rt_scene *scene, const char *interfaceName, int token) {
    rt_set_error(scene, "%s: unknown token %d\n", interfaceName, token);
}

// ---- strings and automatic names -----------------------------------------------------------

size_t rtlib::boundedLength(const char *text, size_t limit) {
    size_t length = 0;
    while (length < limit && text[length] != '\0') ++length;
    return length;
}

void rtlib::copyString(char *dst, size_t capacity, const char *src) {
    if (!dst || capacity == 0) return;
    if (!src) src = "";
    // One byte is kept for the terminator: capacity 4 turns "steel" into "ste".
    size_t length = boundedLength(src, capacity - 1);
    std::memmove(dst, src, length);
    dst[length] = '\0';
}

namespace {

unsigned gMaterialCounter;
unsigned gColormapCounter;

}  // namespace

void rtlib::nextMaterialName(char *name) {
    // The counter rises before use, so the first name is Untitled1.
    std::snprintf(name, RT_NAME_SIZE, "Untitled%u", ++gMaterialCounter);
}

void rtlib::nextColormapName(char *name) {
    std::snprintf(name, RT_NAME_SIZE, "Untitled%u", ++gColormapCounter);
}
