// image_callback.h -- the host's material library: the scene context kept
// in the window record and the image callback installed in it.
#ifndef HOST_IMAGE_CALLBACK_H
#define HOST_IMAGE_CALLBACK_H

#include "host/zureru.h"

struct rt_scene;
struct rt_image;

namespace standin::internal {

// Frees the scene context of the window's material-library slot (with
// every material, image and colour map in it) and puts a fresh one there,
// with the image callback installed; the image folder becomes "".
HOST_API void resetMaterialLibrary();

}  // namespace standin::internal

extern "C" {

// The host's image callback (installed in the scene context).  Operation 10
// loads the image's file with pixels, width, height, format and the detail
// it was loaded at; operation 11 releases pixels this callback loaded.
// Returns 0 on success, -1 when the file cannot be read or the operation is
// unknown.
HOST_API int hostImageCallback(rt_scene *scene, rt_image *image, const char *fileName, float detail,
                               int operation, void *callbackData);
}

#endif  // HOST_IMAGE_CALLBACK_H
