// image_bytes.h -- the bytes an image of the material library leaves in:
// the stream its pixels were decoded from (a "MAPP" chunk's JPEG), or the
// JPEG or PNG file it came from, as it came, while they still stand for the
// image's pixels; else a PNG made from the pixels.
#ifndef FILTERHOST_IMAGE_BYTES_H
#define FILTERHOST_IMAGE_BYTES_H

#include <string>

struct rt_image;

namespace filterhost {

struct EncodedImage {
    std::string bytes;      // "" when the image has no pixels to give
    std::string extension;  // "jpg" or "png"
};

EncodedImage encodedImageOf(rt_image *image);

// The PNG file of the image's pixels ("" without pixels, or past
// kMaxImageBytes); indexed images through their palette.
std::string pngOf(rt_image *image);

}  // namespace filterhost

#endif  // FILTERHOST_IMAGE_BYTES_H
