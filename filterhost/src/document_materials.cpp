// document_materials.cpp -- the material sections of a scene document.
//
// Materials travel with shapes only as their names (the "material" key of a
// shape); the sections themselves are accepted and not yet carried.
#include "document_materials.h"

namespace filterhost {

// These three keys also stand in readDocumentMaterials, which looks for them, and in readSections,
// which reads them; a new section has to be added in all three places.
bool isMaterialSectionKey(const std::string &key)
{
    return key == "materials" || key == "images" || key == "image_detail";
}

std::string readDocumentMaterials(const nlohmann::json &, const std::filesystem::path &)
{
    return {};
}

void writeDocumentMaterials(nlohmann::json &)
{
}

} // namespace filterhost
