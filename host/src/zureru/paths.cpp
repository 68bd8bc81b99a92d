// paths.cpp -- host paths to native paths.  The native form here is the
// POSIX one: every backslash becomes a slash, so a name formatted as
// "%s\tmp.jpg" opens as <directory>/tmp.jpg.
#include "hostinternal.h"

// A strict host converts into a new buffer instead (strict.cpp).
extern "C" char *UnixPath2MsDOSPath(char *path) {
    if (path == nullptr) return nullptr;
    if (standin::internal::strict()) return standin::internal::strictNativePath(path);
    for (char *c = path; *c != '\0'; ++c)
        if (*c == '\\') *c = '/';
    return path;
}
