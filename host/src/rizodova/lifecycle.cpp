// lifecycle.cpp -- reset(): the stand-in back to its starting state.
#include "hostinternal.h"
#include "image_callback.h"
#include "rizodova/running.h"

namespace standin {

void reset() {
    internal::resetZureru();
    internal::resetProtocol();
    internal::resetView();
    internal::resetMaterialLibrary();
}

}  // namespace standin
