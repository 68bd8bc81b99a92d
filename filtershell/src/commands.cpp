// commands.cpp -- the steps of the shared command protocol.
#include "filtershell/commands.h"

namespace filtershell {

int32_t endOpen(char *path) {
    Free(path);
    _TRUN_protoReturn();
    return kCommandHandled;
}

void takeShapes(HostProtoResult *result, HostShape ***shapeArray) {
    if (_TRUN_protoMatch(result, "shapes", HOST_ARG_ARRAY, shapeArray)) return;
    // Copied because endSave frees the array.
    HostShape **scene = winGetScene();
    *shapeArray = scene ? static_cast<HostShape **>(arrayCopy(scene)) : nullptr;
}

// The path, then the array; a null array (no shapes to save) is not
// handed to Free, which takes no null block.
void endSave(HostShape ***shapeArray, char **savePath) {
    Free(*savePath);
    *savePath = nullptr;
    if (*shapeArray) Free(*shapeArray);
    *shapeArray = nullptr;
    _TRUN_protoReturn();
}

}  // namespace filtershell
