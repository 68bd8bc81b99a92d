// document_writer.cpp -- scene records to a scene document.
#include "document_writer.h"

#include <algorithm>
#include <cmath>

#include "document_materials.h"
#include "document_values.h"
#include "scene_host.h"

namespace filterhost {
namespace {

using nlohmann::json;

// A double that holds a float value is written as that float.
json numberValue(double value) {
    // NaN has to be caught here: it never equals itself, so the comparison below would let it
    // through as a plain double, which the JSON library dumps as null.
    if (!std::isfinite(value)) return nonFiniteValue(value);
    float narrow = static_cast<float>(value);
    // The test is an exact round trip: 0.5 survives narrowing and goes through floatValue, while a
    // knot of 1.0/3 does not and keeps its full double digits.
    if (static_cast<double>(narrow) == value) return floatValue(narrow);
    return value;
}

template <size_t N>
json floatsValue(const std::array<float, N> &values) {
    json array = json::array();
    for (float value : values) array.push_back(floatValue(value));
    return array;
}

json verticesValue(const std::vector<float> &vertices) {
    json array = json::array();
    // Adding to i rather than subtracting from size() keeps the unsigned arithmetic right for an
    // empty list. An incomplete last triple is dropped: 7 floats give two points.
    for (size_t i = 0; i + 2 < vertices.size(); i += 3)
        array.push_back(
            floatsValue(std::array<float, 3>{vertices[i], vertices[i + 1], vertices[i + 2]}));
    return array;
}

json facesValue(const FaceList &faces) {
    json array = json::array();
    // A face without corners still yields an empty array, so each face keeps its position in the
    // list.
    for (FaceList::Face face : faces) {
        json corners = json::array();
        for (int32_t index : face) corners.push_back(index);
        array.push_back(std::move(corners));
    }
    return array;
}

json pairsValue(const std::vector<int32_t> &words) {
    json array = json::array();
    // The braces make a two-element array, since the first item is a number and not a key string.
    // An odd last word is left out.
    for (size_t i = 0; i + 1 < words.size(); i += 2) array.push_back({words[i], words[i + 1]});
    return array;
}

json patchValue(const PatchData &patch, const ShapeData &shape) {
    json value;
    value["nu"] = patch.nu;
    value["nv"] = patch.nv;
    // Set before the loop so that a patch without knots still gets an empty array and not a
    // missing key.
    value["u_knots"] = json::array();
    for (double knot : patch.uKnots) value["u_knots"].push_back(numberValue(knot));
    value["v_knots"] = json::array();
    for (double knot : patch.vKnots) value["v_knots"].push_back(numberValue(knot));
    value["points"] = json::array();
    for (size_t i = 0; i + 3 < patch.points.size(); i += 4)
        value["points"].push_back(floatsValue(std::array<float, 4>{
            patch.points[i], patch.points[i + 1], patch.points[i + 2], patch.points[i + 3]}));
    // Written even when both are zero, because a patch that names no parameters is given
    // kDefaultPatchParam when read.
    value["params"] = {shape.param1, shape.param2};
    return value;
}

void writeStatus(const ShapeData &shape, json &value) {
    bool exact = false;
    value["kind"] = kindOfStatus(shape.status, exact);
    // No kind word covers this status, so the whole number is stored. It already contains the
    // hidden and smoothed bits, hence the return before they are written as keys.
    if (!exact) {
        value["status"] = shape.status;
        return;
    }
    if (shape.status & HOST_STATUS_HIDDEN) value["hidden"] = true;
    if (shape.status & HOST_STATUS_SMOOTHED) value["smoothed"] = true;
}

// Keys in the order a reader looks for them; keys not named here follow in
// alphabetical order.
constexpr const char *kKeyOrder[] = {
    "view",     "shapes", "name",    "kind",     "status",   "hidden", "smoothed", "smoothing",
    "position", "colour", "render",  "material", "vertices", "faces",  "pairs",    "patch",
    "nu",       "nv",     "u_knots", "v_knots",  "points",   "params", "children"};

// The rank is the position in kKeyOrder: "view" gives 0, "children" 22 and any unlisted key 23.
// Unlisted keys thus tie, and the callers' stable sorts leave them in the alphabetical order in
// which a json object iterates.
size_t keyRank(const std::string &key) {
    size_t rank = 0;
    for (const char *known : kKeyOrder) {
        if (key == known) return rank;
        ++rank;
    }
    return rank;
}

bool isFlat(const json &array) {
    for (const json &item : array)
        if (item.is_structured()) return false;
    return true;
}

// Appends `value` at the current end of `text`. The caller has already written the indentation or
// key before it, and `indent` is that line's depth, used for the closing bracket. A list of points
// therefore takes one line per point, each point being flat.
void formatValue(const json &value, size_t indent, std::string &text) {
    std::string inner(indent + 2, ' ');
    if (value.is_array() && !value.empty() && !isFlat(value)) {
        text += "[\n";
        for (size_t i = 0; i < value.size(); ++i) {
            text += inner;
            formatValue(value[i], indent + 2, text);
            text += i + 1 < value.size() ? ",\n" : "\n";
        }
        text += std::string(indent, ' ') + "]";
    } else if (value.is_object() && !value.empty()) {
        // Each key ranked once (not at every comparison of the sort).
        struct Member {
            size_t rank;
            const std::string *key;
            const json *value;
        };
        std::vector<Member> members;
        members.reserve(value.size());
        // The members point into `value` instead of copying it, so `value` must stay unchanged
        // until the loop below is done.
        for (auto item = value.begin(); item != value.end(); ++item)
            members.push_back({keyRank(item.key()), &item.key(), &item.value()});
        std::stable_sort(members.begin(), members.end(),
                         [](const Member &a, const Member &b) { return a.rank < b.rank; });
        text += "{\n";
        for (size_t i = 0; i < members.size(); ++i) {
            text += inner + json(*members[i].key).dump() + ": ";
            formatValue(*members[i].value, indent + 2, text);
            text += i + 1 < members.size() ? ",\n" : "\n";
        }
        text += std::string(indent, ' ') + "}";
    } else if (value.is_array()) {
        text += "[";
        for (size_t i = 0; i < value.size(); ++i) text += (i ? ", " : "") + value[i].dump();
        text += "]";
    } else {
        text += value.dump();
    }
}

}  // namespace

std::string formatDocument(const json &document) {
    std::string text;
    formatValue(document, 0, text);
    return text + "\n";
}

void streamDocument(const json &document, std::size_t count,
                    const std::function<json(std::size_t)> &shape,
                    const std::function<bool(std::string_view)> &write) {
    constexpr std::size_t kPiece = 64 * 1024;
    // "shapes" is seeded here and skipped in the loop, so it appears exactly once whether or not
    // `document` holds it, and any value stored there is ignored.
    std::vector<std::string> keys{"shapes"};
    for (auto item = document.begin(); item != document.end(); ++item)
        if (item.key() != "shapes") keys.push_back(item.key());
    std::stable_sort(keys.begin(), keys.end(), [](const std::string &a, const std::string &b) {
        return keyRank(a) < keyRank(b);
    });
    std::string text = "{\n";
    bool open = true;
    // Hands over the text once it holds at least `least` bytes. After a refusal `open` stays false
    // and `write` is not called again.
    auto flush = [&](std::size_t least) {
        if (open && text.size() >= least) {
            open = write(text);
            text.clear();
        }
    };
    for (std::size_t k = 0; k < keys.size() && open; ++k) {
        text += "  " + json(keys[k]).dump() + ": ";
        if (keys[k] != "shapes") {
            formatValue(document[keys[k]], 2, text);
        } else if (count == 0) {
            text += "[]";
        } else {
            text += "[\n";
            for (std::size_t i = 0; i < count && open; ++i) {
                text += "    ";
                // The four spaces above and the indent of 4 repeat by hand what formatValue does
                // for an array under a top-level key; they must change together.
                formatValue(shape(i), 4, text);
                text += i + 1 < count ? ",\n" : "\n";
                // Checked only between shapes, so one large shape goes out as a single piece
                // longer than kPiece.
                flush(kPiece);
            }
            text += "  ]";
        }
        text += k + 1 < keys.size() ? ",\n" : "\n";
    }
    text += "}\n";
    // A limit of 0 sends whatever is left, including the sections that follow the shapes.
    flush(0);
}

const char *kindOfStatus(uint32_t status, bool &exact) {
    uint32_t kind = status & ~(HOST_STATUS_HIDDEN | HOST_STATUS_SMOOTHED);
    exact = true;
    switch (kind) {
    case HOST_STATUS_MESH: return "mesh";
    // A patch carries the mesh bit too. The patch bit alone misses this case and ends below as
    // "patch" with `exact` false.
    case HOST_STATUS_MESH | HOST_STATUS_PATCH: return "patch";
    case HOST_STATUS_GROUP: return "group";
    case HOST_STATUS_GENERATED: return "generated";
    case 0: return "none";
    default: break;
    }
    exact = false;
    // Several kind bits may be set, so the order decides: group before patch, and patch before
    // mesh. With only unknown bits the word is "none", and writeStatus adds the number.
    if (kind & HOST_STATUS_GROUP) return "group";
    if (kind & HOST_STATUS_PATCH) return "patch";
    if (kind & HOST_STATUS_MESH) return "mesh";
    if (kind & HOST_STATUS_GENERATED) return "generated";
    return "none";
}

// Recurses through the children. `meshCounts` is not written, so a shape read for its counts only
// would come out without vertices or faces.
json writeShape(const ShapeData &shape) {
    json value = json::object();
    value["name"] = shape.name;
    writeStatus(shape, value);
    if (shape.smoothing.flags != 0 || shape.smoothing.value != 0)
        value["smoothing"] = {{"flags", shape.smoothing.flags}, {"value", shape.smoothing.value}};
    if (shape.position != std::array<float, 3>{}) value["position"] = floatsValue(shape.position);
    // Presence decides, not the value: a black colour is written as [0, 0, 0].
    if (shape.colour)
        value["colour"] = {(*shape.colour)[0], (*shape.colour)[1], (*shape.colour)[2]};
    if (shape.render)
        value["render"] = {{"colour", floatsValue(shape.render->colour)},
                           {"angle", floatValue(shape.render->angle)}};
    if (!shape.material.empty()) value["material"] = shape.material;
    if (!shape.vertices.empty()) value["vertices"] = verticesValue(shape.vertices);
    if (!shape.faces.empty()) value["faces"] = facesValue(shape.faces);
    if (!shape.pairWords.empty()) value["pairs"] = pairsValue(shape.pairWords);
    // The parameters go in one place only: inside "patch" when there is one, otherwise on the
    // shape itself and only if either is nonzero.
    if (shape.patch)
        value["patch"] = patchValue(*shape.patch, shape);
    else if (shape.param1 != 0 || shape.param2 != 0)
        value["params"] = {shape.param1, shape.param2};
    if (!shape.children.empty()) {
        value["children"] = json::array();
        for (const ShapeData &child : shape.children)
            value["children"].push_back(writeShape(child));
    }
    return value;
}

json writeSceneDocument(const SceneData &scene) {
    json document = json::object();
    // The view is written even when the scene has none, using the default a reader would assume.
    const auto &view = scene.view ? *scene.view : kDefaultView;
    document["view"] = {floatsValue(view[0]), floatsValue(view[1]), floatsValue(view[2])};
    document["shapes"] = json::array();
    for (const ShapeData &shape : scene.shapes) document["shapes"].push_back(writeShape(shape));
    writeDocumentMaterials(document);
    return document;
}

// Used with streamDocument, which needs only the other sections from this document and makes the
// shapes itself.
json documentWithoutShapes() { return writeSceneDocument(captureHostView()); }

}  // namespace filterhost
