// A tiny filter plug-in for the loader tests.
//   "open" <path>: adds one triangle shape named after the path.
//   "save" <path>: writes the dialog text and the transformed vector (1, 2, 3)
//                  to <path>, one a line.
//   anything else: error 13827, result 2.
// TEST_PLUGIN_VARIANT: 0 a good filter, 1 no resource table, 2 a bad
// registration, 3 a second good filter (import only).  On Windows the
// resources are in test_plugin.rc instead of the table.
#include <cstdio>
#include <cstring>

#include "host/plugin.h"
#include "host/rizodova.h"
#include "test_plugin_text.h"

namespace {

[[maybe_unused]] const char kSpec[] = TEST_PLUGIN_SPEC;

struct State {
    int commands;
};

void importOne(const char *path) {
    HostShape *shape = Init_GEN3D(8192, 0);
    shape->vertexCount = 3;
    shape->faceCount = 1;
    shape->faceListLength = 4;
    shape->vertices = static_cast<float *>(Alloc(3, 12));
    shape->faceList = static_cast<int32_t *>(Alloc(4, 4));
    const float vertices[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const int32_t faces[4] = {3, 0, 1, 2};
    std::memcpy(shape->vertices, vertices, sizeof vertices);
    std::memcpy(shape->faceList, faces, sizeof faces);
    Free(shape->shapeName);
    const std::size_t length = std::strlen(path);
    shape->shapeName = static_cast<char *>(Alloc(static_cast<int32_t>(length + 1), 1));
    std::memcpy(shape->shapeName, path, length);
    Cree_aretes_forme(shape);
    shape->vertexRecords = Alloc(3, 20);
    Project_GEN3D(shape);
    HostShape **array = static_cast<HostShape **>(arrayAddEntry(nullptr, shape));
    _TRUN_CheckInQuiet_Array(array);
    Free(array);
}

void saveProbe(const char *path) {
    const char *text =
        _TRUN_extFindRealNameById(gTargetContext->identifier, 1, arraySize(winGetScene()), 0);
    float vector[3] = {1, 2, 3};
    _TRUN_ctxtTransformIO(vector, 1);
    FILE *file = std::fopen(path, "wb");
    if (file == nullptr) {
        _ARUN_alrtAlert(5635);
        return;
    }
    std::fprintf(file, "%s\n%g %g %g\n", text, vector[0], vector[1], vector[2]);
    std::fclose(file);
}

int32_t runOne(void **slot, HostArgList *args) {
    auto *state = static_cast<State *>(Alloc(1, sizeof(State)));
    *slot = state;
    HostProtoResult *result = _TRUN_protoGetResult(args);
    char *path = nullptr;
    if (_TRUN_protoMatch(result, "open", HOST_ARG_TEXT, &path)) {
        importOne(path);
        Free(path);
        _TRUN_protoReturn();
        return 0;
    }
    if (!_TRUN_protoMatch(result, "save", HOST_ARG_TEXT, &path)) {
        errSetError(13827);
        return 2;
    }
    saveProbe(path);
    Free(path);
    _TRUN_protoReturn();
    return 0;
}

}  // namespace

PLUGIN_EXPORT int32_t toolSHL(int32_t selector, void **slot, HostArgList *args) {
    if (selector == HOST_SELECTOR_EXIT) {
        Free(*slot);
        *slot = nullptr;
        return 0;
    }
    if (selector == HOST_SELECTOR_OPEN) return runOne(slot, args);
    return 0;
}

#if TEST_PLUGIN_VARIANT != 1
namespace {
const HostResource kResources[] = {
    {"PELO", "OTHER", 1036, reinterpret_cast<const unsigned char *>(TEST_PLUGIN_OTHER),
     sizeof TEST_PLUGIN_OTHER - 1},
    {"PELO", "MESSAGES", 1036, reinterpret_cast<const unsigned char *>(kSpec), sizeof kSpec - 1},
};
}  // namespace
PLUGIN_EXPORT const HostResourceTable hostResourceTable = {HOST_RESOURCE_MAGIC, 2, kResources};
#endif
