// load_bounds.cpp -- makes the room a VOR import leaves after its loaded data
// out of bounds for AddressSanitizer.
//
// The import loads a file into a block with room to spare after the data,
// so a reader stepping past the data would not leave its block.  This
// gzread stands in for zlib's (references from the program and from a
// module loaded into it resolve to the program's definition first) and,
// under AddressSanitizer, marks what a read left unfilled as poisoned, so
// that such a step is caught like one past the block.  Without the
// sanitizer it only forwards to zlib.
#include <dlfcn.h>
#include <zlib.h>

#if defined(__SANITIZE_ADDRESS__)
#define LOAD_BOUNDS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LOAD_BOUNDS_ASAN 1
#endif
#endif
#ifdef LOAD_BOUNDS_ASAN
#include <sanitizer/asan_interface.h>
#endif

extern "C" int gzread(gzFile file, voidp buffer, unsigned length) {
    using Read = int (*)(gzFile, voidp, unsigned);
    // zlib itself (already loaded by whoever calls this).
    static void *const zlib = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
    static const Read zlibRead = zlib ? reinterpret_cast<Read>(dlsym(zlib, "gzread")) : nullptr;
    if (!zlibRead) return -1;
#ifdef LOAD_BOUNDS_ASAN
    ASAN_UNPOISON_MEMORY_REGION(buffer, length);
#endif
    const int count = zlibRead(file, buffer, length);
#ifdef LOAD_BOUNDS_ASAN
    if (count >= 0 && unsigned(count) < length)
        ASAN_POISON_MEMORY_REGION(static_cast<char *>(buffer) + count, length - unsigned(count));
#endif
    return count;
}
