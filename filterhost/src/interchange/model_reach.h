// model_reach.h -- the files a model may make filterhost read besides
// itself (material libraries, buffers, texture images): only regular files
// in the model's folder or below it, or below a folder given with
// --textures-from.  A model converted by a service that did not write it
// then cannot have filterhost read, embed or hang on anything else
// ("../../secret/photo.png", "/etc/passwd", a pipe, a device).
#ifndef FILTERHOST_MODEL_REACH_H
#define FILTERHOST_MODEL_REACH_H

#include <string>
#include <vector>

namespace filterhost {

// More folders whose files any model may name (--textures-from, repeatable).
std::vector<std::string> &extraModelFolders();

// Why `file`, named by the model `model`, is not read ("outside the model's
// folder", "not a regular file"), or "" when it may be read.  A file that
// does not exist may be "read" (the reader then says it is missing).  The
// check opens the file without blocking, so a pipe never holds it up.
std::string reachRefusal(const std::string &model, const std::string &file);

}  // namespace filterhost

#endif  // FILTERHOST_MODEL_REACH_H
