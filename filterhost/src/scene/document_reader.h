// document_reader.h -- reads a scene document (JSON) into scene records.
#ifndef FILTERHOST_DOCUMENT_READER_H
#define FILTERHOST_DOCUMENT_READER_H

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "scene_data.h"

namespace filterhost {

// Deepest JSON nesting that the parser accepts before it gives up.
inline constexpr int kMaxJsonDepth = 512;

// Checks a parsed document and fills `scene`.  Returns "" when the document
// is valid, else one message that starts with the place of the fault, e.g.
// "shapes[2].faces[5]: vertex index 9 out of range (8 vertices)".  `scene`
// is left unspecified on failure.
std::string readSceneDocument(const nlohmann::json &document, SceneData &scene);

// Parses document text and reads it as above; `folder` is the folder that
// the document's relative paths start from.  Parse errors carry the
// parser's line and byte position.
std::string readSceneDocumentText(const std::string &text, const std::filesystem::path &folder,
                                  SceneData &scene);

}  // namespace filterhost

#endif  // FILTERHOST_DOCUMENT_READER_H
