// gltf_write.h -- a built scene as glTF 2.0 (.glb or .gltf), written in
// this process through tinygltf.
#ifndef FILTERHOST_GLTF_WRITE_H
#define FILTERHOST_GLTF_WRITE_H

#include <string>
#include <utility>
#include <vector>

struct aiScene;

namespace filterhost {

// Writes `scene` as glTF at `path`:
//   - binary (.glb): one file, the buffer and every embedded image inside,
//     streamed into place through a temporary file;
//   - text (.gltf): the buffer as a .bin beside it, named after `name`
//     (the output's name with the format's extension); it, `sideFiles`
//     (the images beside the output) and the output are written all or
//     nothing, the output last.
// The scene is the one the interchange writer builds: triangles with a
// normal at every vertex, first texture coordinates and colours where
// present, materials with a diffuse colour and maybe a diffuse texture
// ("*N": the scene's embedded image N, else the name of a file beside the
// output), nodes with names and transforms.  Nothing here reads a file or
// decodes an image.  Fails the command on a problem, having written nothing.
void writeGltf(const aiScene &scene, const std::string &path, const std::string &name, bool binary,
               std::vector<std::pair<std::string, std::string>> sideFiles);

}  // namespace filterhost

#endif  // FILTERHOST_GLTF_WRITE_H
