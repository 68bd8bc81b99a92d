// material_library.h -- the scene's material library as the host holds it.
#ifndef FILTERSHELL_MATERIAL_LIBRARY_H
#define FILTERSHELL_MATERIAL_LIBRARY_H

#include "host/zureru.h"

namespace filtershell {

// The material library of the host's current window, or null when there is
// no window or it has none.
inline rt_scene *currentMaterialLibrary() { return gWindow ? gWindow->materialLibrary : nullptr; }

}  // namespace filtershell

#endif  // FILTERSHELL_MATERIAL_LIBRARY_H
