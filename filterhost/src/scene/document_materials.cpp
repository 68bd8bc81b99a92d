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
#include <cstdlib>
#include <set>
#include <vector>

#include "filtershell/material_library.h"
#include "host/standin.h"
#include "rtlib/rtlib.h"

namespace filterhost {
namespace {

using nlohmann::json;

// Turns the image and material sections of a document into library records and back.
// readDocumentMaterials runs the same readers for both passes: each takes a record pointer or a
// build flag, and a null record travels down the nested readers, so they check and set nothing. A
// fault leaves them as a DocumentFault, which becomes the returned message. Going the other way,
// writeDocumentMaterials collects the records and follows the same nesting. Both directions take
// their value fields from the tables of fieldsOf, so what is written is also what is accepted.
json floatsValue(const float *values, size_t count) {
    json array = json::array();
    for (size_t i = 0; i < count; ++i) array.push_back(floatValue(values[i]));
    return array;
}

// ---- the fields of each kind, from the material library's tables ------------
//
// The library lists every value field of a kind with its document key and
// its form (rt_field_at); a document carries exactly those, so a field the
// library gains is read and written here without a change.

const std::vector<rt_field_info> &fieldsOf(int kind) {
    // Built once, on first use, and kept for the rest of the program, so the returned references
    // stay valid. The kind is used directly as the index, which needs the kinds to run without
    // gaps from RT_FIELDS_MATERIAL to RT_FIELDS_TEXTURE3D.
    static const auto tables = [] {
        std::array<std::vector<rt_field_info>, RT_FIELDS_TEXTURE3D + 1> all;
        for (int k = RT_FIELDS_MATERIAL; k <= RT_FIELDS_TEXTURE3D; ++k) {
            all[k].resize(rt_field_count(k));
            for (size_t i = 0; i < all[k].size(); ++i)
                rt_field_at(k, static_cast<int>(i), &all[k][i]);
        }
        return all;
    }();
    return tables[kind];
}

// The keys an object of kind may hold: its fields' and `others`.
std::vector<std::string_view> keysOf(int kind, std::initializer_list<std::string_view> others) {
    // The views copy no text: they point at the caller's literals and at the keys of the lasting
    // tables. That is why the readers can keep the result in a static.
    std::vector<std::string_view> keys(others);
    for (const rt_field_info &field : fieldsOf(kind)) keys.push_back(field.key);
    return keys;
}

// One less than the buffers that names are read into, which leaves room for the terminating zero.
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

// The shape shared by the library's token interfaces. The arguments after the token are variadic,
// so the compiler checks none of them: the type passed must be the one the token's form calls for,
// and RT_END must close the list.
template <class Record>
using Interface = int (*)(Record *, int, ...);

// Checks one field's value and, with a record, sets it through `set`.
template <class Record>
void readField(Interface<Record> set, Record *record, const rt_field_info &field, const json &value,
               const std::string &place) {
    // In each case the value is converted before the record is looked at, so a wrong value faults
    // in the checking pass just as it would in the building pass.
    switch (field.form) {
    case RT_FIELD_NUMBER: {
        // A number travels as a double, since a float passed through variadic arguments is
        // promoted to one anyway.
        const double number = floatAt(value, place);
        if (record) set(record, field.token, number, RT_END);
        break;
    }
    case RT_FIELD_INTEGER: {
        const int32_t number = static_cast<int32_t>(integerAt(value, place, INT32_MIN, INT32_MAX));
        if (record) set(record, field.token, number, RT_END);
        break;
    }
    case RT_FIELD_FLAG: {
        const int32_t flag = booleanAt(value, place) ? 1 : 0;
        if (record) set(record, field.token, flag, RT_END);
        break;
    }
    case RT_FIELD_FLOATS: {
        // The buffer holds the largest count a field may have; floatsInto is told the field's own
        // count, and the rest stays zero.
        float floats[RT_FIELD_FLOATS_MAX] = {};
        floatsInto(value, place, floats, static_cast<size_t>(field.count));
        if (record) set(record, field.token, floats, RT_END);
        break;
    }
    case RT_FIELD_TEXT: {
        // The field's count includes the terminating zero: a count of 64 allows 63 characters.
        const std::string text = textAt(value, place, static_cast<size_t>(field.count) - 1);
        if (record) set(record, field.token, text.c_str(), RT_END);
        break;
    }
    }
}

template <class Record>
void readFields(Interface<Record> set, Record *record, int kind, const json &object,
                const std::string &place) {
    // The loop follows the table and not the object, so fields are checked and set in table order
    // however the document arranges them. An absent key is skipped and leaves the record's value
    // alone. Unknown keys are not noticed here; the callers refuse them first with checkKeys.
    for (const rt_field_info &field : fieldsOf(kind))
        if (object.contains(field.key))
            readField(set, record, field, object[field.key], member(place, field.key));
}

template <class Record>
json fieldValue(Interface<Record> get, Record *record, const rt_field_info &field) {
    // RT_GET turns the same interface from setting into fetching, and the argument becomes a
    // pointer to write through. Its target must have the exact type of the form: a number is
    // fetched into a float although readField passes a double, because promotion applies to values
    // and not to what a pointer points at.
    const int token = RT_GET | field.token;
    switch (field.form) {
    case RT_FIELD_NUMBER: {
        float number = 0;
        get(record, token, &number, RT_END);
        return floatValue(number);
    }
    case RT_FIELD_INTEGER: {
        int32_t number = 0;
        get(record, token, &number, RT_END);
        return number;
    }
    case RT_FIELD_FLAG: {
        int32_t flag = 0;
        get(record, token, &flag, RT_END);
        return flag != 0;
    }
    case RT_FIELD_FLOATS: {
        float floats[RT_FIELD_FLOATS_MAX] = {};
        get(record, token, floats, RT_END);
        return floatsValue(floats, static_cast<size_t>(field.count));
    }
    case RT_FIELD_TEXT: {
        char text[RT_FIELD_TEXT_MAX] = {};
        get(record, token, text, RT_END);
        return std::string(text);
    }
    }
    // Reached only for a form that the switch does not list; the field is then written as a JSON
    // null.
    return nullptr;
}

template <class Record>
void writeFields(Interface<Record> get, Record *record, int kind, json &object) {
    // Every field of the kind is written, even one still at its default, so a written record does
    // not depend on defaults when it is read again.
    for (const rt_field_info &field : fieldsOf(kind))
        object[field.key] = fieldValue(get, record, field);
}

// ---- reading -----------------------------------------------------------------
//
// Each reader checks its value; given a record (the building pass) it also
// builds into it.  Null records: the checking pass.

void readColourMap(const json &value, const std::string &place, rt_colormap *map) {
    arrayAt(value, place, RT_COLORMAP_MAX_ENTRIES);
    // The document's entries replace those the map already has, so an empty array leaves an empty
    // map. Leaving the "colormap" key out does not get here, and the map stays as the library made
    // it.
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
        // The order is position, the three colour parts, alpha, the same that colourMapValue
        // unpacks. Position 0.5 with colour [1, 0, 0] and no alpha is stored as 0.5, 1, 0, 0, 1.
        const float stored[5] = {position, colour[0], colour[1], colour[2], alpha};
        if (map) rt_colormap_append(map, stored, interpolation);
    }
}

void readTexture2d(const json &value, const std::string &place, rt_mapping *mapping) {
    static const auto keys = keysOf(RT_FIELDS_TEXTURE2D, {"colormap"});
    checkKeys(objectAt(value, place), place, keys);
    // The texture is made as soon as its object is present, so an empty object still gives the
    // mapping a texture with the library's values. Without a mapping this stays null, and so does
    // the colour map passed on below.
    rt_texture2d *texture = mapping ? rt_mapping_make_texture2d(mapping) : nullptr;
    readFields<rt_texture2d>(rt_texture2d_interface, texture, RT_FIELDS_TEXTURE2D, value, place);
    if (value.contains("colormap"))
        readColourMap(value["colormap"], member(place, "colormap"),
                      texture ? rt_texture2d_colormap(texture) : nullptr);
}

void readTexture3d(const json &value, const std::string &place, rt_texture *owner) {
    static const auto keys = keysOf(RT_FIELDS_TEXTURE3D, {"colormap"});
    checkKeys(objectAt(value, place), place, keys);
    // Follows the pattern of readTexture2d, but the solid texture hangs directly from the texture
    // record, with no mapping between them.
    rt_texture3d *texture = owner ? rt_texture_make_texture3d(owner) : nullptr;
    readFields<rt_texture3d>(rt_texture3d_interface, texture, RT_FIELDS_TEXTURE3D, value, place);
    if (value.contains("colormap"))
        readColourMap(value["colormap"], member(place, "colormap"),
                      texture ? rt_texture3d_colormap(texture) : nullptr);
}

void readMapping(const json &value, const std::string &place, rt_texture *owner) {
    static const auto keys = keysOf(RT_FIELDS_MAPPING, {"texture2d"});
    checkKeys(objectAt(value, place), place, keys);
    // The mapping has to exist before the nested section is read, because readTexture2d makes its
    // record inside it.
    rt_mapping *mapping = owner ? rt_texture_make_mapping(owner) : nullptr;
    readFields<rt_mapping>(rt_mapping_interface, mapping, RT_FIELDS_MAPPING, value, place);
    if (value.contains("texture2d"))
        readTexture2d(value["texture2d"], member(place, "texture2d"), mapping);
}

void readTexture(const json &value, const std::string &place, rt_material *material) {
    static const auto keys = keysOf(RT_FIELDS_TEXTURE, {"mapping", "texture3d"});
    checkKeys(objectAt(value, place), place, keys);
    // Tested before the texture is added, and textureValue writes at most one of the two. A
    // texture with neither is accepted.
    if (value.contains("mapping") && value.contains("texture3d"))
        fault(place, "give either \"mapping\" or \"texture3d\", not both");
    // The current count is given as the position to add at, so textures keep the document's order:
    // with two already there, the third is added after position 2.
    rt_texture *texture =
        material ? rt_material_add_texture(material, rt_material_texture_count(material)) : nullptr;
    readFields<rt_texture>(rt_texture_interface, texture, RT_FIELDS_TEXTURE, value, place);
    if (value.contains("mapping"))
        readMapping(value["mapping"], member(place, "mapping"), texture);
    else if (value.contains("texture3d"))
        readTexture3d(value["texture3d"], member(place, "texture3d"), texture);
}

// `held`: the names of the materials the scene held before the document.
void readMaterial(const json &value, const std::string &place, rt_scene *scene,
                  const std::set<std::string> &held, bool build) {
    static const auto keys = keysOf(RT_FIELDS_MATERIAL, {"name", "textures"});
    checkKeys(objectAt(value, place), place, keys);
    if (!value.contains("name")) fault(member(place, "name"), "missing");
    const std::string name = textAt(value["name"], member(place, "name"), kLongestMaterialName);
    // Only names from before this document count here. A name repeated inside the document is
    // caught in readMaterials, with a message of its own.
    if (held.count(name))
        fault(member(place, "name"), "a material named \"" + name + "\" is already in the scene");
    rt_material *material = build ? rt_material_add(scene, name.c_str()) : nullptr;
    readFields<rt_material>(rt_material_interface, material, RT_FIELDS_MATERIAL, value, place);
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
    // The names are gathered before the loop adds anything, so in the building pass the document's
    // own materials are not taken for earlier ones. The callback cannot capture, so the set
    // reaches it through the user pointer.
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
        // The conversion cannot fail at this point: readMaterial has already refused a name that
        // is missing or is not text.
        const std::string name = value[i]["name"].get<std::string>();
        // Repeats are looked for in the checking pass only; by the building pass the names are
        // known to differ, and the set stays empty.
        if (!build && !seen.insert(name).second)
            fault(member(at, "name"), "another material is named \"" + name + "\"");
    }
}

// Relative file names of a document start at its folder.  The first
// document with images makes its folder the host's image folder and keeps
// its names as written; a later document from another folder has its
// relative names joined with its own folder.
bool imageFolderTaken(rt_scene *scene) {
    // With no callback the walk serves only to count. Images that are present without an image
    // folder also count as taken, so a later document cannot change what their relative names
    // refer to.
    return !standin::imageFolder().empty() || rt_foreach_image(scene, nullptr, nullptr) > 0;
}

void readImages(const json &value, rt_scene *scene, const std::filesystem::path &documentFolder,
                bool build) {
    const std::string place = "images";
    arrayAt(value, place, kMostImages);
    const std::filesystem::path folder = documentFolder.empty() ? "." : documentFolder;
    // Settled before the folder is set and before any image is added, since both would change the
    // answer. The checking pass changes neither, so the two passes decide alike and the lengths
    // checked are those of the names later stored.
    const bool taken = imageFolderTaken(scene);
    const bool joinNames = taken && standin::imageFolder() != folder.string();
    // An empty "images" array does not claim the folder, which leaves it free for a later document
    // that does have images.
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
        // In the building pass this also sees the images added by earlier turns of the loop. They
        // raise no fault because the names within the document are distinct.
        if (rt_image_find(scene, name.c_str()))
            fault(member(at, "name"), "an image named \"" + name + "\" is already in the scene");
        std::string file = image.contains("file")
                               ? textAt(image["file"], member(at, "file"), kLongestFileName)
                               : std::string();
        if (joinNames && !file.empty() && std::filesystem::path(file).is_relative()) {
            // With the folder "scenes/b", the name "tex/a.png" becomes "scenes/b/tex/a.png". The
            // length is tested again because textAt measured only the part written in the
            // document.
            file = (folder / file).generic_string();  // "/" between the parts on every system
            if (file.size() > kLongestFileName)
                fault(member(at, "file"), "longer than " + std::to_string(kLongestFileName) +
                                              " characters with the document's folder");
        }
        const bool reload = image.contains("reload_on_detail") &&
                            booleanAt(image["reload_on_detail"], member(at, "reload_on_detail"));
        // Everything above runs in both passes; only this block touches the library. An image
        // without a file is stored with an empty file name.
        if (build) {
            rt_image *record = rt_image_get(scene, name.c_str());
            rt_image_interface(record, RT_IMAGE_FILE_NAME, file.c_str(), RT_IMAGE_RELOAD_ON_DETAIL,
                               reload ? 1 : 0, RT_END);
        }
    }
}

void readSections(const json &document, rt_scene *scene, const std::filesystem::path &folder,
                  bool build) {
    // The sections are taken in this fixed order, whatever their order in the document, so a fault
    // in an image is reported before one in a material.
    if (document.contains("image_detail")) {
        const float detail = floatAt(document["image_detail"], "image_detail");
        if (build) scene->image_detail = detail;
    }
    if (document.contains("images")) readImages(document["images"], scene, folder, build);
    if (document.contains("materials")) readMaterials(document["materials"], scene, build);
}

// ---- writing -------------------------------------------------------------------

json colourMapValue(const rt_colormap *map) {
    // The four keys are the ones readColourMap accepts. Alpha and interpolation are written even
    // when they equal the defaults it would fill in.
    json entries = json::array();
    for (int i = 0; i < rt_colormap_count(map); ++i) {
        float e[5] = {};
        int interpolation = 0;
        rt_colormap_get_entry(map, i, e, &interpolation);
        entries.push_back({{"position", floatValue(e[0])},
                           {"colour", floatsValue(e + 1, 3)},
                           {"alpha", floatValue(e[4])},
                           {"interpolation", interpolation}});
    }
    return entries;
}

json textureValue(rt_texture *texture) {
    json value = json::object();
    writeFields<rt_texture>(rt_texture_interface, texture, RT_FIELDS_TEXTURE, value);
    // The mapping is asked for first, and the solid texture only when there is none, so the result
    // never holds both keys, which readTexture would refuse.
    if (rt_mapping *mapping = rt_texture_mapping(texture)) {
        json &m = value["mapping"] = json::object();
        writeFields<rt_mapping>(rt_mapping_interface, mapping, RT_FIELDS_MAPPING, m);
        if (rt_texture2d *t2d = rt_mapping_texture2d(mapping)) {
            json &p = m["texture2d"] = json::object();
            writeFields<rt_texture2d>(rt_texture2d_interface, t2d, RT_FIELDS_TEXTURE2D, p);
            p["colormap"] = colourMapValue(rt_texture2d_colormap(t2d));
        }
    } else if (rt_texture3d *t3d = rt_texture_texture3d(texture)) {
        json &s = value["texture3d"] = json::object();
        writeFields<rt_texture3d>(rt_texture3d_interface, t3d, RT_FIELDS_TEXTURE3D, s);
        s["colormap"] = colourMapValue(rt_texture3d_colormap(t3d));
    }
    return value;
}

json materialValue(rt_material *material) {
    json value = json::object();
    char name[RT_NAME_SIZE] = {};
    rt_material_interface(material, RT_GET | RT_MATERIAL_NAME, name, RT_END);
    value["name"] = std::string(name);
    writeFields<rt_material>(rt_material_interface, material, RT_FIELDS_MATERIAL, value);
    const int count = rt_material_texture_count(material);
    // A material without textures gets no "textures" key, which readMaterial takes the same way as
    // an empty array.
    if (count > 0) {
        json &textures = value["textures"] = json::array();
        // Texture positions count from 1 up to and including the count, unlike colour map entries,
        // which count from 0.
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
    // A braced list whose items are all pairs starting with a string becomes a JSON object, not an
    // array. The file name is given as the library holds it; placeDocumentImages takes an empty
    // one as the sign that the image may need a file written for it.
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
    // Records added as A, B, C are walked as C, B, A and turned back here. Without this, each
    // round of writing and reading would reverse the order of the document.
    std::reverse(records.begin(), records.end());
    return records;
}

}  // namespace

// These three keys are also tested one by one in readDocumentMaterials and readSections, so a new
// section has to be added in all three places.
bool isMaterialSectionKey(const std::string &key) {
    return key == "materials" || key == "images" || key == "image_detail";
}

std::string readDocumentMaterials(const nlohmann::json &document,
                                  const std::filesystem::path &folder) {
    // An empty result means success. A document that is no object, or has none of the sections,
    // returns before the library is asked for, so it also reads in a host that has none.
    if (!document.is_object()) return {};
    const bool any = document.contains("materials") || document.contains("images") ||
                     document.contains("image_detail");
    if (!any) return {};
    rt_scene *scene = filtershell::currentMaterialLibrary();
    if (!scene) return "materials: the host has no material library";
    try {
        // The order of the two calls is what protects the library: a fault in the first throws
        // before the second has made any record. The second repeats the checks on the same values
        // while it builds.
        readSections(document, scene, folder, false);
        readSections(document, scene, folder, true);
    } catch (const DocumentFault &failure) {
        // Only a DocumentFault becomes a message; any other exception passes on to the caller.
        return failure.message;
    }
    return {};
}

void writeDocumentMaterials(nlohmann::json &document) {
    rt_scene *scene = filtershell::currentMaterialLibrary();
    if (!scene) return;
    // The value is left out when it is 1. Reading a document without the key leaves the scene's
    // present value as it is and does not set it back to 1.
    if (scene->image_detail != 1.0f) document["image_detail"] = floatValue(scene->image_detail);
    const auto images = oldestFirst<rt_image>(scene, rt_foreach_image);
    if (!images.empty()) {
        json &list = document["images"] = json::array();
        for (rt_image *image : images) list.push_back(imageValue(image));
    }
    const auto materials = oldestFirst<rt_material>(scene, rt_foreach_material);
    // As with the images, an empty list gives no key at all, so a scene without materials adds no
    // such section to the document.
    if (!materials.empty()) {
        json &list = document["materials"] = json::array();
        for (rt_material *material : materials) list.push_back(materialValue(material));
    }
}

}  // namespace filterhost
