// interchange.h -- the 3D formats filterhost reads and writes through the
// Assimp library besides scene documents and the filters' own formats.
//
// A build without Assimp links a stand-in (interchange_none.cpp) that has
// no formats and says so in `filters`.
#ifndef FILTERHOST_INTERCHANGE_H
#define FILTERHOST_INTERCHANGE_H

#include <optional>
#include <string>
#include <vector>

#include "host/types.h"

namespace filterhost {

// The sides of the images procedural textures are baked into when
// `convert --bake-size` is not given.
inline constexpr int32_t kDefaultBakeSize = 512;

struct InterchangeFormat {
    std::string extension;    // ".obj", lower case
    std::string description;  // the library's name for it
    bool reads = false;
    bool writes = false;
};

// "" when the formats are available, else why they are not.
std::string interchangeUnavailable();

// The library's version ("5.2.5"), or "not in this build".
std::string interchangeVersion();

// Every format, by extension.
std::vector<InterchangeFormat> interchangeFormats();

// Whether an extension (".obj", any case) can be read or written.
bool interchangeReads(const std::string &extension);
bool interchangeWrites(const std::string &extension);

// Reads a file in the format of `extension` into the host scene (meshes as
// mesh shapes, nodes as groups, materials and textures into the material
// library).  Fails with the library's own message.  `quiet`: no progress.
void readInterchangeFile(const std::string &path, const std::string &extension, bool quiet);

// Writes the top-level shapes (or, without `shapes`, the whole scene) to
// `path` in the format of `extension`; files that go beside it (materials,
// buffers, texture images) are written next to it.  Every file is written
// whole or not at all.  Procedural 2D textures are baked into images of
// `bakeSize` x `bakeSize` pixels.
void writeInterchangeFile(const std::string &path, const std::string &extension,
                          const std::optional<std::vector<HostShape *>> &shapes, bool quiet,
                          int32_t bakeSize = kDefaultBakeSize);

}  // namespace filterhost

#endif  // FILTERHOST_INTERCHANGE_H
