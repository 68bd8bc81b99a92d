// interchange_none.cpp -- the stand-in for builds without Assimp: no
// interchange formats.
#include "interchange.h"

#include "session.h"

namespace filterhost {

// The reason without a path or final full stop, since both the reader and the writer below put
// "PATH: " in front of it.
std::string interchangeUnavailable() {
    return "this build of filterhost has no Assimp: formats other than .json and the "
           "filters' own are not available";
}

std::string interchangeVersion() { return "not in this build"; }

// Empty, in step with the two queries below, which answer false for every extension.
std::vector<InterchangeFormat> interchangeFormats() { return {}; }

bool interchangeReads(const std::string &) { return false; }

bool interchangeWrites(const std::string &) { return false; }

// Fails before touching the file or the scene, so "a.obj" gives "a.obj: this build of filterhost
// has no Assimp: ...".
void readInterchangeFile(const std::string &path, const std::string &, bool) {
    fail(path + ": " + interchangeUnavailable());
}

void writeInterchangeFile(const std::string &path, const std::string &,
                          const std::optional<std::vector<HostShape *>> &, bool, int32_t) {
    fail(path + ": " + interchangeUnavailable());
}

}  // namespace filterhost
