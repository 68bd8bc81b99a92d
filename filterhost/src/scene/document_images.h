// document_images.h -- the image files a scene document names.
//
// A document names its images by file.  Written into a folder of its own it
// names them by paths that reach the same files from there, and an image
// that holds pixels but no file (decoded from a VOR file's JPEG stream, or
// embedded in a model) is written beside it: DOCUMENT.images/IMAGE.jpg with
// the JPEG stream the pixels came from, else DOCUMENT.images/IMAGE.png.
#ifndef FILTERHOST_DOCUMENT_IMAGES_H
#define FILTERHOST_DOCUMENT_IMAGES_H

#include <string>

#include <nlohmann/json.hpp>

#include "rtlib/rtlib.h"

namespace filterhost {

// Rewrites the "file" of each entry of the document's "images" for a
// document written to `output`: a relative name is made relative to the
// document's folder (absolute when no relative path reaches it), an
// absolute one is kept; an image without a file but with pixels is written
// beside the document (whole or not at all) and named.  Fails the command
// when such a file cannot be written.  A document written to a device or
// pipe names its images as they are and writes none.
void placeDocumentImages(nlohmann::json &document, const std::string &output);

// The image's pixels as a file: the JPEG stream they were decoded from
// (extension ".jpg") while they are unchanged, else PNG (".png"); "" when
// the image has no pixels or they cannot be encoded.
std::string imageFileBytes(rt_image *image, std::string &extension);

}  // namespace filterhost

#endif  // FILTERHOST_DOCUMENT_IMAGES_H
