// paths.cpp -- host paths to native paths.  The native form here is the
// POSIX one: every backslash becomes a slash, so a name formatted as
// "%s\tmp.jpg" opens as <directory>/tmp.jpg.
#include "host/zureru.h"

extern "C" char *UnixPath2MsDOSPath(char *path) {
    if (path == nullptr) return nullptr;
    for (char *c = path; *c != '\0'; ++c)
        if (*c == '\\') *c = '/';
    return path;
}
