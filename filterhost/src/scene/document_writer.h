// document_writer.h -- writes scene records as a scene document (JSON).
#ifndef FILTERHOST_DOCUMENT_WRITER_H
#define FILTERHOST_DOCUMENT_WRITER_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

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

// Writes `document` as formatDocument gives it, except that its "shapes"
// array holds `count` values made one at a time by `shape(i)`, so that a
// document of many shapes is never whole in memory.  The text goes to
// `write` in pieces of some 64 KiB; false from it stops the writing.
void streamDocument(const nlohmann::json &document, std::size_t count,
                    const std::function<nlohmann::json(std::size_t)> &shape,
                    const std::function<bool(std::string_view)> &write);

// The document of the host scene's view and material sections, its
// "shapes" empty: the shapes go through streamDocument.
nlohmann::json documentWithoutShapes();

// One shape (with its children) as a document object.
nlohmann::json writeShape(const ShapeData &shape);

// The kind word of a status ("mesh", "patch", "group", "generated",
// "none"), ignoring the hidden and smoothed bits; sets `exact` to whether
// the kind and those two bits give the status back.
const char *kindOfStatus(uint32_t status, bool &exact);

}  // namespace filterhost

#endif  // FILTERHOST_DOCUMENT_WRITER_H
