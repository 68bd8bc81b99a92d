// interchange_isolated.h -- Assimp's reading and writing run apart from the
// program (sandbox.h), and what crosses between them: a compact form of our
// own for the parts of a read scene that filterhost takes, and the files a
// writer made.
#ifndef FILTERHOST_INTERCHANGE_ISOLATED_H
#define FILTERHOST_INTERCHANGE_ISOLATED_H

#include <map>
#include <memory>
#include <string>

#include <assimp/scene.h>

#include "sandbox.h"

namespace filterhost {

// Reads `name` (the file `path`, under a name ending in `extension` when the
// format is forced) with Assimp apart from the program and returns the
// scene rebuilt here: nodes (names, transforms, meshes, children), meshes
// (name, material, positions, normals, the first texture coordinates,
// faces), materials (name, diffuse and base colours, the first diffuse and
// base-colour textures) and embedded textures.  Fails with Assimp's message
// ("FILE: MESSAGE") or with how the reader ended ("FILE: the .ply reader
// failed (...)").
std::shared_ptr<const aiScene> readSceneApart(const std::string &path, const std::string &name,
                                              const std::string &extension, bool quiet);

// A read scene in the compact form, as the child writes it, and the scene
// rebuilt from it, whose meshes' arrays lie in `bytes` (held by the scene);
// bytes that are not such a scene fail with "PATH: the reader's result is
// damaged at byte N".
void encodeReadScene(sandbox::Result &result, const aiScene &scene);
std::shared_ptr<const aiScene> decodeReadScene(const sandbox::Bytes &bytes,
                                               const std::string &path);

// What an exporter made.
struct ExportedFiles {
    bool done = false;
    std::string problem;                       // the exporter's message when not done
    std::map<std::string, std::string> files;  // name -> bytes, when done
};

// Exports `scene` with the exporter `id` to `name` apart from the program;
// the files are captured in memory (an exporter that opens its own files
// writes them in a private temporary folder).  `path` and `extension` name
// the output in messages.
ExportedFiles exportSceneApart(const aiScene &scene, const std::string &id, const std::string &path,
                               const std::string &name, const std::string &extension, bool quiet);

}  // namespace filterhost

#endif  // FILTERHOST_INTERCHANGE_ISOLATED_H
