// document_writer.h -- writes scene records as a scene document (JSON).
#ifndef FILTERHOST_DOCUMENT_WRITER_H
#define FILTERHOST_DOCUMENT_WRITER_H

#include <string>

#include <nlohmann/json.hpp>

#include "scene_data.h"

namespace filterhost {

// The document for `scene`: "view", "shapes" and the material sections.
// Every shape carries "name" and "kind"; other keys are left out when they
// hold their default.  Reading the result gives the same records back.
nlohmann::json writeSceneDocument(const SceneData &scene);

// The document as text: two-space indentation, arrays of plain values on
// one line, and a shape's keys in a reading order ("name", "kind" first).
std::string formatDocument(const nlohmann::json &document);

// One shape (with its children) as a document object.
nlohmann::json writeShape(const ShapeData &shape);

// The kind word of a status ("mesh", "patch", "group", "generated",
// "none"), ignoring the hidden and smoothed bits; sets `exact` to whether
// the kind and those two bits give the status back.
const char *kindOfStatus(uint32_t status, bool &exact);

} // namespace filterhost

#endif // FILTERHOST_DOCUMENT_WRITER_H
