// document_materials.cpp -- the material sections of a scene document.
//
//   "image_detail": number
//   "images":    [{"name", "file", "reload_on_detail"}]
//   "materials": [{"name", the material's values under their field names,
//                  "textures": [texture, ...]}]
//   texture:     {"target", "operation", "amount", "enabled",
//                  and either "mapping": {..., "texture2d": {...}}
//                  or "texture3d": {...}}
//
// Everything is built through the material library's own operations and
// token interfaces, in the scene context of the host's current window, and
// written back from them, so a document shows what the library holds.
//
// Reading runs twice over the sections: first checking every value (the
// first fault ends it with a message naming its place), then building.  A
// document at fault leaves the library as it was.
#include "document_materials.h"
#include "document_values.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "filtershell/material_library.h"
#include "host/standin.h"
#include "rtlib/rtlib.h"

namespace filterhost {
namespace {

using nlohmann::json;

template <size_t N>
json floatsValue(const float *values) {
    json array = json::array();
    for (size_t i = 0; i < N; ++i) array.push_back(floatValue(values[i]));
    return array;
}

// ---- the fields of each kind, by token -------------------------------------

enum class Form { Number, Integer, Flag, Pair, Triple, Name };

struct Field {
    const char *key;
    int token;
    Form form;
};

constexpr Field kMaterialFields[] = {
    {"diffuse_colour", RT_MATERIAL_DIFFUSE_COLOUR, Form::Triple},
    {"aux_colour", RT_MATERIAL_AUX_COLOUR, Form::Triple},
    {"ambient_colour", RT_MATERIAL_AMBIENT_COLOUR, Form::Triple},
    {"ambient", RT_MATERIAL_AMBIENT, Form::Number},
    {"diffuse", RT_MATERIAL_DIFFUSE, Form::Number},
    {"specular", RT_MATERIAL_SPECULAR, Form::Number},
    {"specular_exponent", RT_MATERIAL_SPECULAR_EXPONENT, Form::Number},
    {"specular_colour", RT_MATERIAL_SPECULAR_COLOUR, Form::Triple},
    {"specular_mix", RT_MATERIAL_SPECULAR_MIX, Form::Number},
    {"specular_threshold", RT_MATERIAL_SPECULAR_THRESHOLD, Form::Number},
    {"shading_flags", RT_MATERIAL_SHADING_FLAGS, Form::Integer},
    {"transmission_colour", RT_MATERIAL_TRANSMISSION_COLOUR, Form::Triple},
    {"shading_model", RT_MATERIAL_SHADING_MODEL, Form::Integer},
    {"shadow_cast", RT_MATERIAL_SHADOW_CAST, Form::Number},
    {"shadow_receive", RT_MATERIAL_SHADOW_RECEIVE, Form::Number},
    {"reflection_colour", RT_MATERIAL_REFLECTION_COLOUR, Form::Triple},
    {"refraction_index", RT_MATERIAL_REFRACTION_INDEX, Form::Number},
};

constexpr Field kTextureFields[] = {
    {"target", RT_TEXTURE_TARGET, Form::Integer},
    {"operation", RT_TEXTURE_OPERATION, Form::Integer},
    {"amount", RT_TEXTURE_AMOUNT, Form::Number},
    {"enabled", RT_TEXTURE_ENABLED, Form::Flag},
};

constexpr Field kMappingFields[] = {
    {"projection", RT_MAPPING_PROJECTION, Form::Integer},
    {"origin", RT_MAPPING_ORIGIN, Form::Triple},
    {"axis_u", RT_MAPPING_AXIS_U, Form::Triple},
    {"axis_v", RT_MAPPING_AXIS_V, Form::Triple},
    {"axis_w", RT_MAPPING_AXIS_W, Form::Triple},
    {"image_name", RT_MAPPING_IMAGE_NAME, Form::Name},
    {"sample_flags", RT_MAPPING_SAMPLE_FLAGS, Form::Integer},
    {"repeat_u", RT_MAPPING_REPEAT_U, Form::Number},
    {"repeat_v", RT_MAPPING_REPEAT_V, Form::Number},
    {"uv_scale", RT_MAPPING_UV_SCALE, Form::Pair},
    {"uv_offset", RT_MAPPING_UV_OFFSET, Form::Pair},
    {"uv_rotation", RT_MAPPING_UV_ROTATION, Form::Number},
};

// 2D and 3D textures share the pattern tokens and their numbers.
constexpr Field kPatternFields[] = {
    {"pattern", RT_TEXTURE2D_PATTERN, Form::Integer},
    {"pattern_scale", RT_TEXTURE2D_PATTERN_SCALE, Form::Number},
    {"turbulence", RT_TEXTURE2D_TURBULENCE, Form::Number},
    {"detail", RT_TEXTURE2D_DETAIL, Form::Number},
    {"bias", RT_TEXTURE2D_BIAS, Form::Number},
    {"gain", RT_TEXTURE2D_GAIN, Form::Number},
};

constexpr Field kSolidFields[] = {
    {"solid_scale", RT_TEXTURE3D_SOLID_SCALE, Form::Triple},
    {"solid_offset", RT_TEXTURE3D_SOLID_OFFSET, Form::Triple},
    {"solid_rotation", RT_TEXTURE3D_SOLID_ROTATION, Form::Triple},
};

constexpr size_t kLongestName = RT_NAME_SIZE - 1;
// Material names are cut to this many characters when made unique.
constexpr size_t kLongestMaterialName = RT_UNIQUE_BASE_MAX;
constexpr size_t kLongestFileName = RT_FILE_NAME_SIZE - 1;
// Texture-list and image operations walk their lists, so a document is
// held to sizes they handle quickly.  Materials are checked against a set
// of names, and an import makes one for every procedural texture, so their
// bound is far higher: a document holding that many, written in full, is
// already past the document's size limit.
constexpr size_t kMostMaterials = 1000000;
constexpr size_t kMostImages = 10000;
constexpr size_t kMostTextures = 1000;  // in one material

template <class Record>
using Interface = int (*)(Record *, int, ...);

// Checks one field's value and, with a record, sets it through `set`.
template <class Record>
void readField(Interface<Record> set, Record *record, const Field &field, const json &value,
               const std::string &place) {
    switch (field.form) {
    case Form::Number: {
        const double number = floatAt(value, place);
        if (record) set(record, field.token, number, RT_END);
        break;
    }
    case Form::Integer: {
        const int32_t number = static_cast<int32_t>(integerAt(value, place, INT32_MIN, INT32_MAX));
        if (record) set(record, field.token, number, RT_END);
        break;
    }
    case Form::Flag: {
        const int32_t flag = booleanAt(value, place) ? 1 : 0;
        if (record) set(record, field.token, flag, RT_END);
        break;
    }
    case Form::Pair: {
        const auto pair = floatsAt<2>(value, place);
        if (record) set(record, field.token, pair.data(), RT_END);
        break;
    }
    case Form::Triple: {
        const auto triple = floatsAt<3>(value, place);
        if (record) set(record, field.token, triple.data(), RT_END);
        break;
    }
    case Form::Name: {
        const std::string text = textAt(value, place, kLongestName);
        if (record) set(record, field.token, text.c_str(), RT_END);
        break;
    }
    }
}

template <class Record, size_t N>
void readFields(Interface<Record> set, Record *record, const Field (&fields)[N], const json &object,
                const std::string &place) {
    for (const Field &field : fields)
        if (object.contains(field.key))
            readField(set, record, field, object[field.key], member(place, field.key));
}

template <class Record>
json fieldValue(Interface<Record> get, Record *record, const Field &field) {
    const int token = RT_GET | field.token;
    switch (field.form) {
    case Form::Number: {
        float number = 0;
        get(record, token, &number, RT_END);
        return floatValue(number);
    }
    case Form::Integer: {
        int32_t number = 0;
        get(record, token, &number, RT_END);
        return number;
    }
    case Form::Flag: {
        int32_t flag = 0;
        get(record, token, &flag, RT_END);
        return flag != 0;
    }
    case Form::Pair: {
        float pair[2] = {};
        get(record, token, pair, RT_END);
        return floatsValue<2>(pair);
    }
    case Form::Triple: {
        float triple[3] = {};
        get(record, token, triple, RT_END);
        return floatsValue<3>(triple);
    }
    case Form::Name: {
        char text[RT_NAME_SIZE] = {};
        get(record, token, text, RT_END);
        return std::string(text);
    }
    }
    return nullptr;
}

template <class Record, size_t N>
void writeFields(Interface<Record> get, Record *record, const Field (&fields)[N], json &object) {
    for (const Field &field : fields) object[field.key] = fieldValue(get, record, field);
}

// ---- reading -----------------------------------------------------------------
//
// Each reader checks its value; given a record (the building pass) it also
// builds into it.  Null records: the checking pass.

void readColourMap(const json &value, const std::string &place, rt_colormap *map) {
    arrayAt(value, place, RT_COLORMAP_MAX_ENTRIES);
    if (map) rt_colormap_clear(map);
    for (size_t i = 0; i < value.size(); ++i) {
        const std::string at = element(place, i);
        const json &entry = value[i];
        checkKeys(objectAt(entry, at), at, {"position", "colour", "alpha", "interpolation"});
        for (const char *required : {"position", "colour"})
            if (!entry.contains(required)) fault(member(at, required), "missing");
        const float position = floatAt(entry["position"], member(at, "position"));
        const auto colour = floatsAt<3>(entry["colour"], member(at, "colour"));
        const float alpha =
            entry.contains("alpha") ? floatAt(entry["alpha"], member(at, "alpha")) : 1.0f;
        const int32_t interpolation =
            entry.contains("interpolation")
                ? static_cast<int32_t>(integerAt(entry["interpolation"],
                                                 member(at, "interpolation"), INT32_MIN, INT32_MAX))
                : RT_INTERP_LINEAR;
        const float stored[5] = {position, colour[0], colour[1], colour[2], alpha};
        if (map) rt_colormap_append(map, stored, interpolation);
    }
}

void readTexture2d(const json &value, const std::string &place, rt_mapping *mapping) {
    checkKeys(objectAt(value, place), place,
              {"pattern", "pattern_scale", "turbulence", "detail", "bias", "gain", "colormap"});
    rt_texture2d *texture = mapping ? rt_mapping_make_texture2d(mapping) : nullptr;
    readFields<rt_texture2d>(rt_texture2d_interface, texture, kPatternFields, value, place);
    if (value.contains("colormap"))
        readColourMap(value["colormap"], member(place, "colormap"),
                      texture ? rt_texture2d_colormap(texture) : nullptr);
}

void readTexture3d(const json &value, const std::string &place, rt_texture *owner) {
    checkKeys(objectAt(value, place), place,
              {"pattern", "pattern_scale", "turbulence", "detail", "bias", "gain", "solid_scale",
               "solid_offset", "solid_rotation", "colormap"});
    rt_texture3d *texture = owner ? rt_texture_make_texture3d(owner) : nullptr;
    readFields<rt_texture3d>(rt_texture3d_interface, texture, kPatternFields, value, place);
    readFields<rt_texture3d>(rt_texture3d_interface, texture, kSolidFields, value, place);
    if (value.contains("colormap"))
        readColourMap(value["colormap"], member(place, "colormap"),
                      texture ? rt_texture3d_colormap(texture) : nullptr);
}

void readMapping(const json &value, const std::string &place, rt_texture *owner) {
    checkKeys(objectAt(value, place), place,
              {"projection", "origin", "axis_u", "axis_v", "axis_w", "image_name", "sample_flags",
               "repeat_u", "repeat_v", "uv_scale", "uv_offset", "uv_rotation", "texture2d"});
    rt_mapping *mapping = owner ? rt_texture_make_mapping(owner) : nullptr;
    readFields<rt_mapping>(rt_mapping_interface, mapping, kMappingFields, value, place);
    if (value.contains("texture2d"))
        readTexture2d(value["texture2d"], member(place, "texture2d"), mapping);
}

void readTexture(const json &value, const std::string &place, rt_material *material) {
    checkKeys(objectAt(value, place), place,
              {"target", "operation", "amount", "enabled", "mapping", "texture3d"});
    if (value.contains("mapping") && value.contains("texture3d"))
        fault(place, "give either \"mapping\" or \"texture3d\", not both");
    rt_texture *texture =
        material ? rt_material_add_texture(material, rt_material_texture_count(material)) : nullptr;
    readFields<rt_texture>(rt_texture_interface, texture, kTextureFields, value, place);
    if (value.contains("mapping"))
        readMapping(value["mapping"], member(place, "mapping"), texture);
    else if (value.contains("texture3d"))
        readTexture3d(value["texture3d"], member(place, "texture3d"), texture);
}

std::vector<std::string_view> materialKeys() {
    std::vector<std::string_view> keys = {"name", "textures"};
    for (const Field &field : kMaterialFields) keys.push_back(field.key);
    return keys;
}

// `held`: the names of the materials the scene held before the document.
void readMaterial(const json &value, const std::string &place, rt_scene *scene,
                  const std::set<std::string> &held, bool build) {
    static const std::vector<std::string_view> keys = materialKeys();
    checkKeys(objectAt(value, place), place, keys);
    if (!value.contains("name")) fault(member(place, "name"), "missing");
    const std::string name = textAt(value["name"], member(place, "name"), kLongestMaterialName);
    if (held.count(name))
        fault(member(place, "name"), "a material named \"" + name + "\" is already in the scene");
    rt_material *material = build ? rt_material_add(scene, name.c_str()) : nullptr;
    readFields<rt_material>(rt_material_interface, material, kMaterialFields, value, place);
    if (value.contains("textures")) {
        const std::string at = member(place, "textures");
        const json &textures = arrayAt(value["textures"], at, kMostTextures);
        for (size_t i = 0; i < textures.size(); ++i)
            readTexture(textures[i], element(at, i), material);
    }
}

void readMaterials(const json &value, rt_scene *scene, bool build) {
    const std::string place = "materials";
    arrayAt(value, place, kMostMaterials);
    std::set<std::string> held;
    rt_foreach_material(
        scene,
        [](rt_scene *, rt_material *material, void *names) {
            char name[RT_NAME_SIZE] = {};
            rt_material_interface(material, RT_GET | RT_MATERIAL_NAME, name, RT_END);
            static_cast<std::set<std::string> *>(names)->insert(name);
        },
        &held);
    std::set<std::string> seen;
    for (size_t i = 0; i < value.size(); ++i) {
        const std::string at = element(place, i);
        readMaterial(value[i], at, scene, held, build);
        const std::string name = value[i]["name"].get<std::string>();
        if (!build && !seen.insert(name).second)
            fault(member(at, "name"), "another material is named \"" + name + "\"");
    }
}

// Relative file names of a document start at its folder.  The first
// document with images makes its folder the host's image folder and keeps
// its names as written; a later document from another folder has its
// relative names joined with its own folder.
bool imageFolderTaken(rt_scene *scene) {
    return !standin::imageFolder().empty() || rt_foreach_image(scene, nullptr, nullptr) > 0;
}

void readImages(const json &value, rt_scene *scene, const std::filesystem::path &documentFolder,
                bool build) {
    const std::string place = "images";
    arrayAt(value, place, kMostImages);
    const std::filesystem::path folder = documentFolder.empty() ? "." : documentFolder;
    const bool taken = imageFolderTaken(scene);
    const bool joinNames = taken && standin::imageFolder() != folder.string();
    if (build && !taken && !value.empty()) standin::setImageFolder(folder.string());
    std::set<std::string> seen;
    for (size_t i = 0; i < value.size(); ++i) {
        const std::string at = element(place, i);
        const json &image = value[i];
        checkKeys(objectAt(image, at), at, {"name", "file", "reload_on_detail"});
        if (!image.contains("name")) fault(member(at, "name"), "missing");
        const std::string name = textAt(image["name"], member(at, "name"), kLongestName);
        if (!seen.insert(name).second)
            fault(member(at, "name"), "another image is named \"" + name + "\"");
        if (rt_image_find(scene, name.c_str()))
            fault(member(at, "name"), "an image named \"" + name + "\" is already in the scene");
        std::string file = image.contains("file")
                               ? textAt(image["file"], member(at, "file"), kLongestFileName)
                               : std::string();
        if (joinNames && !file.empty() && std::filesystem::path(file).is_relative()) {
            file = (folder / file).generic_string();  // "/" between the parts on every system
            if (file.size() > kLongestFileName)
                fault(member(at, "file"), "longer than " + std::to_string(kLongestFileName) +
                                              " characters with the document's folder");
        }
        const bool reload = image.contains("reload_on_detail") &&
                            booleanAt(image["reload_on_detail"], member(at, "reload_on_detail"));
        if (build) {
            rt_image *record = rt_image_get(scene, name.c_str());
            rt_image_interface(record, RT_IMAGE_FILE_NAME, file.c_str(), RT_IMAGE_RELOAD_ON_DETAIL,
                               reload ? 1 : 0, RT_END);
        }
    }
}

void readSections(const json &document, rt_scene *scene, const std::filesystem::path &folder,
                  bool build) {
    if (document.contains("image_detail")) {
        const float detail = floatAt(document["image_detail"], "image_detail");
        if (build) scene->image_detail = detail;
    }
    if (document.contains("images")) readImages(document["images"], scene, folder, build);
    if (document.contains("materials")) readMaterials(document["materials"], scene, build);
}

// ---- writing -------------------------------------------------------------------

json colourMapValue(const rt_colormap *map) {
    json entries = json::array();
    for (int i = 0; i < rt_colormap_count(map); ++i) {
        float e[5] = {};
        int interpolation = 0;
        rt_colormap_get_entry(map, i, e, &interpolation);
        entries.push_back({{"position", floatValue(e[0])},
                           {"colour", floatsValue<3>(e + 1)},
                           {"alpha", floatValue(e[4])},
                           {"interpolation", interpolation}});
    }
    return entries;
}

json textureValue(rt_texture *texture) {
    json value = json::object();
    writeFields<rt_texture>(rt_texture_interface, texture, kTextureFields, value);
    if (rt_mapping *mapping = rt_texture_mapping(texture)) {
        json &m = value["mapping"] = json::object();
        writeFields<rt_mapping>(rt_mapping_interface, mapping, kMappingFields, m);
        if (rt_texture2d *t2d = rt_mapping_texture2d(mapping)) {
            json &p = m["texture2d"] = json::object();
            writeFields<rt_texture2d>(rt_texture2d_interface, t2d, kPatternFields, p);
            p["colormap"] = colourMapValue(rt_texture2d_colormap(t2d));
        }
    } else if (rt_texture3d *t3d = rt_texture_texture3d(texture)) {
        json &s = value["texture3d"] = json::object();
        writeFields<rt_texture3d>(rt_texture3d_interface, t3d, kPatternFields, s);
        writeFields<rt_texture3d>(rt_texture3d_interface, t3d, kSolidFields, s);
        s["colormap"] = colourMapValue(rt_texture3d_colormap(t3d));
    }
    return value;
}

json materialValue(rt_material *material) {
    json value = json::object();
    char name[RT_NAME_SIZE] = {};
    rt_material_interface(material, RT_GET | RT_MATERIAL_NAME, name, RT_END);
    value["name"] = std::string(name);
    writeFields<rt_material>(rt_material_interface, material, kMaterialFields, value);
    const int count = rt_material_texture_count(material);
    if (count > 0) {
        json &textures = value["textures"] = json::array();
        for (int position = 1; position <= count; ++position)
            textures.push_back(textureValue(rt_material_texture(material, position)));
    }
    return value;
}

json imageValue(rt_image *image) {
    char name[RT_NAME_SIZE] = {};
    char file[RT_FILE_NAME_SIZE] = {};
    int32_t reload = 0;
    rt_image_interface(image, RT_GET | RT_IMAGE_NAME, name, RT_GET | RT_IMAGE_FILE_NAME, file,
                       RT_GET | RT_IMAGE_RELOAD_ON_DETAIL, &reload, RT_END);
    return {{"name", std::string(name)},
            {"file", std::string(file)},
            {"reload_on_detail", reload != 0}};
}

// Registries run newest first; documents list the oldest first.
template <class Record>
std::vector<Record *> oldestFirst(rt_scene *scene,
                                  int (*walk)(rt_scene *, void (*)(rt_scene *, Record *, void *),
                                              void *)) {
    std::vector<Record *> records;
    walk(
        scene,
        [](rt_scene *, Record *record, void *user) {
            static_cast<std::vector<Record *> *>(user)->push_back(record);
        },
        &records);
    std::reverse(records.begin(), records.end());
    return records;
}

}  // namespace

bool isMaterialSectionKey(const std::string &key) {
    return key == "materials" || key == "images" || key == "image_detail";
}

std::string readDocumentMaterials(const nlohmann::json &document,
                                  const std::filesystem::path &folder) {
    if (!document.is_object()) return {};
    const bool any = document.contains("materials") || document.contains("images") ||
                     document.contains("image_detail");
    if (!any) return {};
    rt_scene *scene = filtershell::currentMaterialLibrary();
    if (!scene) return "materials: the host has no material library";
    try {
        readSections(document, scene, folder, false);
        readSections(document, scene, folder, true);
    } catch (const DocumentFault &failure) {
        return failure.message;
    }
    return {};
}

void writeDocumentMaterials(nlohmann::json &document) {
    rt_scene *scene = filtershell::currentMaterialLibrary();
    if (!scene) return;
    if (scene->image_detail != 1.0f) document["image_detail"] = floatValue(scene->image_detail);
    const auto images = oldestFirst<rt_image>(scene, rt_foreach_image);
    if (!images.empty()) {
        json &list = document["images"] = json::array();
        for (rt_image *image : images) list.push_back(imageValue(image));
    }
    const auto materials = oldestFirst<rt_material>(scene, rt_foreach_material);
    if (!materials.empty()) {
        json &list = document["materials"] = json::array();
        for (rt_material *material : materials) list.push_back(materialValue(material));
    }
}

}  // namespace filterhost
