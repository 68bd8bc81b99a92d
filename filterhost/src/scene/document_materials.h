// document_materials.h -- the material and image sections of a scene
// document ("materials", "images", "image_detail").
//
// The shape part of the document is read and written elsewhere; these two
// functions are its only link to the material sections.
#ifndef FILTERHOST_DOCUMENT_MATERIALS_H
#define FILTERHOST_DOCUMENT_MATERIALS_H

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace filterhost {

// Top-level keys that belong to the material sections.
bool isMaterialSectionKey(const std::string &key);

// Reads the material sections of a whole document; `folder` is the
// document's folder (image paths are relative to it).  Returns "" when they
// are valid, else a message that names the place of the fault.
std::string readDocumentMaterials(const nlohmann::json &document,
                                  const std::filesystem::path &folder);

// Adds the material sections of the current scene to `document`.
void writeDocumentMaterials(nlohmann::json &document);

}  // namespace filterhost

#endif  // FILTERHOST_DOCUMENT_MATERIALS_H
