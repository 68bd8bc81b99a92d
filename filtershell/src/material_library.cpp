// material_library.cpp -- the current window's material library.
#include "filtershell/material_library.h"

#include "host/rizodova.h"
#include "host/zureru.h"

namespace filtershell {

rt_scene *currentMaterialLibrary() { return gWindow ? gWindow->materialLibrary : nullptr; }

}  // namespace filtershell
