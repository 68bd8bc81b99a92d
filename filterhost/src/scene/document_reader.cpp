// document_reader.cpp -- checks a scene document value by value and fills
// the scene records.
//
// Every reader below takes the JSON value and its place in the document
// ("shapes[2].faces[5]"); the first fault ends the reading with a message
// that starts with that place.  Counts are checked before anything is
// sized from them.
#include "document_reader.h"

#include <algorithm>

#include "document_materials.h"
#include "document_values.h"

namespace filterhost {
namespace {

using nlohmann::json;

// An array of at most `limit` entries (what one shape may hold).
const json &boundedArrayAt(const json &value, const std::string &place, const char *what) {
    // The type test comes first because size() answers for other values too: a plain number has
    // size 1 and would pass the count check below.
    arrayAt(value, place);
    if (static_cast<int64_t>(value.size()) > kMaxCount)
        fault(place, "too many " + std::string(what) + " (" + std::to_string(value.size()) +
                         ", at most " + std::to_string(kMaxCount) + ")");
    return value;
}

std::array<uint8_t, 3> colourAt(const json &value, const std::string &place) {
    arrayAt(value, place);
    if (value.size() != 3)
        fault(place, "expected 3 colour bytes, found " + std::to_string(value.size()));
    std::array<uint8_t, 3> colour{};
    for (size_t i = 0; i < 3; ++i)
        colour[i] = static_cast<uint8_t>(integerAt(value[i], element(place, i), 0, 255));
    return colour;
}

// ---- shape parts ---------------------------------------------------------

uint32_t statusOfKind(const std::string &kind, const std::string &place) {
    if (kind == "mesh") return HOST_STATUS_MESH;
    // A patch carries the mesh bit as well, so the mesh bit alone does not tell the two apart;
    // readGeometry tests the patch bit.
    if (kind == "patch") return HOST_STATUS_MESH | HOST_STATUS_PATCH;
    if (kind == "group") return HOST_STATUS_GROUP;
    if (kind == "generated") return HOST_STATUS_GENERATED;
    if (kind == "none") return 0;
    fault(place, "unknown kind \"" + kind + "\" (mesh, patch, group, generated or none)");
}

// A shape without "kind" is a mesh. "hidden" and "smoothed" then add bits to that word; a false
// value adds nothing and is the same as leaving the key out.
uint32_t readStatus(const json &shape, const std::string &place) {
    uint32_t status = HOST_STATUS_MESH;
    if (shape.contains("kind"))
        status =
            statusOfKind(stringAt(shape["kind"], member(place, "kind")), member(place, "kind"));
    if (shape.contains("hidden") && booleanAt(shape["hidden"], member(place, "hidden")))
        status |= HOST_STATUS_HIDDEN;
    if (shape.contains("smoothed") && booleanAt(shape["smoothed"], member(place, "smoothed")))
        status |= HOST_STATUS_SMOOTHED;
    // A raw status replaces the whole word, so it comes last. The keys above are still checked,
    // but their bits are dropped: kind "group" with status 0 ends as 0, and readShape then refuses
    // children for it.
    if (shape.contains("status"))
        status = static_cast<uint32_t>(
            integerAt(shape["status"], member(place, "status"), 0, 0xFFFFFFFFll));
    return status;
}

HostSmoothing readSmoothing(const json &value, const std::string &place) {
    objectAt(value, place);
    checkKeys(value, place, {"flags", "value"});
    HostSmoothing smoothing{};
    if (value.contains("flags"))
        smoothing.flags =
            static_cast<uint8_t>(integerAt(value["flags"], member(place, "flags"), 0, 255));
    if (value.contains("value"))
        smoothing.value = static_cast<int32_t>(
            integerAt(value["value"], member(place, "value"), INT32_MIN, INT32_MAX));
    return smoothing;
}

RenderData readRender(const json &value, const std::string &place) {
    objectAt(value, place);
    checkKeys(value, place, {"colour", "angle"});
    RenderData render;
    if (value.contains("colour")) {
        std::string colourPlace = member(place, "colour");
        render.colour = floatsAt<3>(value["colour"], colourPlace);
        for (size_t i = 0; i < 3; ++i)
            if (render.colour[i] < 0.0f || render.colour[i] > 255.0f)
                fault(element(colourPlace, i), "colour out of range (0 to 255)");
    }
    if (value.contains("angle")) render.angle = floatAt(value["angle"], member(place, "angle"));
    return render;
}

// The points are stored flat, three floats each: point i starts at 3 * i. readGeometry relies on
// this when it divides the size by 3 to get the vertex count.
std::vector<float> readVertices(const json &value, const std::string &place) {
    boundedArrayAt(value, place, "vertices");
    std::vector<float> vertices;
    vertices.reserve(value.size() * 3);
    for (size_t i = 0; i < value.size(); ++i) {
        auto point = floatsAt<3>(value[i], element(place, i));
        vertices.insert(vertices.end(), point.begin(), point.end());
    }
    return vertices;
}

// Index faults are reported at the face or pair that holds the index.
int32_t vertexIndexAt(const json &value, const std::string &place, size_t vertexCount) {
    if (!value.is_number_integer())
        return static_cast<int32_t>(integerAt(value, place, 0, INT32_MAX));  // reports the type
    // The parser stores numbers without a minus sign as unsigned, but a document built in code may
    // hold a signed 5, so the value is tested and not just the type. Without this test, -1 would
    // turn into a huge unsigned index below.
    if (!value.is_number_unsigned() && value.get<int64_t>() < 0)
        fault(place, "negative vertex index " + std::to_string(value.get<int64_t>()));
    uint64_t index = value.get<uint64_t>();
    if (index >= vertexCount)
        fault(place, "vertex index " + std::to_string(index) + " out of range (" +
                         std::to_string(vertexCount) + " vertices)");
    return static_cast<int32_t>(index);
}

FaceList readFaces(const json &value, const std::string &place, size_t vertexCount) {
    boundedArrayAt(value, place, "faces");
    FaceList faces;
    faces.reserve(value.size(), value.size() * 3);
    int64_t words = 0;  // the packed face list: a count and the indices per face
    for (size_t f = 0; f < value.size(); ++f) {
        std::string facePlace = element(place, f);
        boundedArrayAt(value[f], facePlace, "face corners");
        const json &corners = value[f];
        // A triangle and a quad take 4 + 5 = 9 words. The total is checked before the face's
        // corners are read, so the fault names the face that crosses the limit. A face without
        // corners still costs one word.
        words += 1 + static_cast<int64_t>(corners.size());
        if (words > kMaxCount)
            fault(facePlace,
                  "too many face corners (at most " + std::to_string(kMaxCount) + " in all)");
        for (size_t c = 0; c < corners.size(); ++c)
            faces.addCorner(vertexIndexAt(corners[c], facePlace, vertexCount));
        faces.endFace();
    }
    return faces;
}

// The result is flat: [[0, 1], [1, 2]] becomes 0, 1, 1, 2, so pair p is at 2 * p and 2 * p + 1.
// The two indices of a pair may be equal.
std::vector<int32_t> readPairs(const json &value, const std::string &place, size_t vertexCount) {
    boundedArrayAt(value, place, "pairs");
    std::vector<int32_t> words;
    words.reserve(value.size() * 2);
    for (size_t p = 0; p < value.size(); ++p) {
        std::string pairPlace = element(place, p);
        arrayAt(value[p], pairPlace);
        if (value[p].size() != 2)
            fault(pairPlace, "expected 2 vertex indices, found " + std::to_string(value[p].size()));
        for (size_t k = 0; k < 2; ++k)
            words.push_back(vertexIndexAt(value[p][k], pairPlace, vertexCount));
    }
    return words;
}

std::array<int32_t, 2> readParams(const json &value, const std::string &place) {
    arrayAt(value, place);
    if (value.size() != 2)
        fault(place, "expected 2 integers, found " + std::to_string(value.size()));
    return {static_cast<int32_t>(integerAt(value[0], element(place, 0), INT32_MIN, INT32_MAX)),
            static_cast<int32_t>(integerAt(value[1], element(place, 1), INT32_MIN, INT32_MAX))};
}

// Knots of one direction: at least one more than the points (a degree of
// 0 or more).  They are taken in any order and may be NaN or infinite, as
// the host holds them; such a patch has no surface to show.
std::vector<double> readKnots(const json &value, const std::string &place, int32_t pointCount) {
    boundedArrayAt(value, place, "knots");
    // Widened before the addition, so that a point count of INT32_MAX could not overflow. 4 points
    // need at least 5 knots, and 0 points still need 1.
    int64_t needed = int64_t{pointCount} + 1;
    if (static_cast<int64_t>(value.size()) < needed)
        fault(place, std::to_string(value.size()) + " knots for " + std::to_string(pointCount) +
                         " points, need at least " + std::to_string(needed));
    std::vector<double> knots;
    knots.reserve(value.size());
    for (size_t k = 0; k < value.size(); ++k) {
        const std::string knotPlace = element(place, k);
        // Only the fault matters here; the float itself is dropped and the knot is kept as a
        // double. A finite 1e300 is refused because no float can hold it, though a double can.
        floatAt(value[k], knotPlace);  // range check
        knots.push_back(numberAt(value[k], knotPlace));
    }
    return knots;
}

// The patch is built in a local and moved into the shape at the end. The counts are read first
// because the knot and point lists are checked against them.
void readPatch(const json &value, const std::string &place, ShapeData &shape) {
    objectAt(value, place);
    checkKeys(value, place, {"nu", "nv", "u_knots", "v_knots", "points", "params"});
    // Checked before the lookups below: operator[] on a const object must not be given a key that
    // is absent. "params" is optional and is tested on its own.
    for (const char *key : {"nu", "nv", "u_knots", "v_knots", "points"})
        if (!value.contains(key)) fault(place, std::string("missing \"") + key + "\"");
    PatchData patch;
    patch.nu = static_cast<int32_t>(integerAt(value["nu"], member(place, "nu"), 0, kMaxCount));
    patch.nv = static_cast<int32_t>(integerAt(value["nv"], member(place, "nv"), 0, kMaxCount));
    patch.uKnots = readKnots(value["u_knots"], member(place, "u_knots"), patch.nu);
    patch.vKnots = readKnots(value["v_knots"], member(place, "v_knots"), patch.nv);

    std::string pointsPlace = member(place, "points");
    const json &points = boundedArrayAt(value["points"], pointsPlace, "control points");
    // The product is taken in 64 bits, since 65536 x 65536 would not fit in 32. A 3 x 4 patch
    // needs 12 points, and a count of 0 in either direction needs an empty list.
    int64_t expected = int64_t{patch.nu} * patch.nv;
    if (static_cast<int64_t>(points.size()) != expected)
        fault(pointsPlace, std::to_string(points.size()) + " control points, expected " +
                               std::to_string(expected) + " (nu x nv)");
    patch.points.reserve(points.size() * 4);
    for (size_t p = 0; p < points.size(); ++p) {
        auto point = floatsAt<4>(points[p], element(pointsPlace, p));
        patch.points.insert(patch.points.end(), point.begin(), point.end());
    }
    shape.param1 = shape.param2 = kDefaultPatchParam;
    if (value.contains("params")) {
        auto params = readParams(value["params"], member(place, "params"));
        shape.param1 = params[0];
        shape.param2 = params[1];
    }
    shape.patch = std::move(patch);
}

// Needs the final status word, since its group and patch bits decide which keys are allowed. They
// may come from "kind" or from a raw "status".
void readGeometry(const json &shape, const std::string &place, ShapeData &data) {
    bool isGroup = data.status & HOST_STATUS_GROUP;
    bool isPatch = data.status & HOST_STATUS_PATCH;
    for (const char *key : {"vertices", "faces", "pairs"})
        if (shape.contains(key) && (isGroup || isPatch))
            fault(member(place, key), isGroup ? "a group holds no geometry of its own"
                                              : "a patch is given by \"patch\" only");
    if (shape.contains("vertices"))
        data.vertices = readVertices(shape["vertices"], member(place, "vertices"));
    // The vertices must be read before the faces and pairs, whatever order the keys have in the
    // document, because the indices are checked against this count. Without "vertices" it is 0, so
    // a single index is already a fault.
    size_t vertexCount = data.vertices.size() / 3;
    if (shape.contains("faces"))
        data.faces = readFaces(shape["faces"], member(place, "faces"), vertexCount);
    if (shape.contains("pairs"))
        data.pairWords = readPairs(shape["pairs"], member(place, "pairs"), vertexCount);

    // Patch bit and patch data must come together: each without the other is a fault. This also
    // guarantees that the key exists when readPatch is called.
    if (shape.contains("patch") && !isPatch)
        fault(member(place, "patch"), "only a patch shape holds patch data");
    if (isPatch && !shape.contains("patch")) fault(place, "a patch shape needs \"patch\"");
    if (isPatch) readPatch(shape["patch"], member(place, "patch"), data);
    if (shape.contains("params")) {
        if (isPatch) fault(member(place, "params"), "a patch keeps its parameters in \"patch\"");
        auto params = readParams(shape["params"], member(place, "params"));
        data.param1 = params[0];
        data.param2 = params[1];
    }
}

ShapeData readShape(const json &shape, const std::string &place, int depth);

// The depth belongs to the whole list: 1 for the shapes at the top of the document, one more for
// the children of each group. An empty array gives an empty list.
std::vector<ShapeData> readShapeList(const json &value, const std::string &place, int depth) {
    arrayAt(value, place);
    std::vector<ShapeData> shapes;
    shapes.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i)
        shapes.push_back(readShape(value[i], element(place, i), depth));
    return shapes;
}

ShapeData readShape(const json &shape, const std::string &place, int depth) {
    objectAt(shape, place);
    checkKeys(shape, place,
              {"name", "kind", "hidden", "smoothed", "status", "smoothing", "position", "colour",
               "render", "material", "vertices", "faces", "pairs", "patch", "params", "children"});
    ShapeData data;
    data.status = readStatus(shape, place);
    if (shape.contains("name")) data.name = stringAt(shape["name"], member(place, "name"));
    if (shape.contains("smoothing"))
        data.smoothing = readSmoothing(shape["smoothing"], member(place, "smoothing"));
    if (shape.contains("position"))
        data.position = floatsAt<3>(shape["position"], member(place, "position"));
    if (shape.contains("colour")) data.colour = colourAt(shape["colour"], member(place, "colour"));
    if (shape.contains("render"))
        data.render = readRender(shape["render"], member(place, "render"));
    if (shape.contains("material"))
        data.material = stringAt(shape["material"], member(place, "material"));
    readGeometry(shape, place, data);
    if (shape.contains("children")) {
        std::string childrenPlace = member(place, "children");
        if (!(data.status & HOST_STATUS_GROUP)) fault(childrenPlace, "only a group has children");
        // Tested before going down, which bounds the recursion. A group at depth kMaxGroupDepth
        // may exist, but it may not have "children", not even an empty list.
        if (depth >= kMaxGroupDepth)
            fault(childrenPlace,
                  "groups nested deeper than " + std::to_string(kMaxGroupDepth) + " levels");
        data.children = readShapeList(shape["children"], childrenPlace, depth + 1);
    }
    return data;
}

std::array<std::array<float, 3>, 3> readView(const json &value, const std::string &place) {
    arrayAt(value, place);
    if (value.size() != 3)
        fault(place,
              "expected [eye, target, up], found " + std::to_string(value.size()) + " entries");
    return {floatsAt<3>(value[0], element(place, 0)), floatsAt<3>(value[1], element(place, 1)),
            floatsAt<3>(value[2], element(place, 2))};
}

void readTopLevel(const json &document, SceneData &scene) {
    objectAt(document, "");
    // Material keys are only let through here; readSceneDocumentText has readDocumentMaterials
    // read them later.
    for (const auto &item : document.items())
        if (item.key() != "view" && item.key() != "shapes" && !isMaterialSectionKey(item.key()))
            fault(item.key(), "unknown key");
    // Clears what the caller's scene held, so a document without "view" or "shapes" gets the
    // defaults and no remains of an earlier scene.
    scene = SceneData{};
    if (document.contains("view")) scene.view = readView(document["view"], "view");
    if (document.contains("shapes")) scene.shapes = readShapeList(document["shapes"], "shapes", 1);
}

// The most arrays and objects the text opens at once, outside strings; it
// stops counting past the limit.  (The parser's own per-value callback
// would do this too, but with a callback the parser looks through the
// enclosing array for a dropped value at the end of every object in it,
// which made a document of 300000 shapes take 11 s to read.)
int nestingDepth(const std::string &text) {
    // For {"shapes":[{"faces":[[0,1,2]]}]} the depth rises to 5. Brackets are not matched by kind,
    // as the parser reports bad syntax afterwards.
    int depth = 0, deepest = 0;
    bool inString = false;
    // Stops as soon as the limit is passed, so a text that is too deep returns kMaxJsonDepth + 1
    // and not its full depth.
    for (size_t i = 0; i < text.size() && deepest <= kMaxJsonDepth; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;  // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The test for depth > 0 keeps stray closing brackets from taking the count below
            // zero, which would hide the same number of levels opened later.
            --depth;
        }
    }
    return deepest;
}

}  // namespace

// The readers report a fault by throwing; here the throw becomes the returned text. The contents
// of the material sections are not checked by this function, only their keys are accepted.
std::string readSceneDocument(const nlohmann::json &document, SceneData &scene) {
    try {
        readTopLevel(document, scene);
    } catch (const DocumentFault &failure) {
        return failure.message;
    }
    return {};
}

std::string readSceneDocumentText(const std::string &text, const std::filesystem::path &folder,
                                  SceneData &scene) {
    json document;
    try {
        // The parser itself needs no stack per level, but the values built
        // are walked recursively later: refuse absurd nesting up front.
        if (nestingDepth(text) > kMaxJsonDepth)
            throw DocumentFault{"document nested deeper than " + std::to_string(kMaxJsonDepth) +
                                " levels"};
        document = json::parse(text);
    } catch (const json::exception &error) {
        // Syntax errors and numbers out of range alike.  Drop the library's
        // "[json.exception.parse_error.101] " prefix.
        std::string message = error.what();
        // The first "] " closes the library's prefix, so later brackets in the message are kept;
        // without one the whole message is returned.
        size_t start = message.find("] ");
        return start == std::string::npos ? message : message.substr(start + 2);
    } catch (const DocumentFault &failure) {
        return failure.message;
    }
    // The materials are read only once the shapes are valid, so a fault in the shapes leaves them
    // unread. If the materials fail, scene has already been filled; the returned text alone tells
    // success.
    std::string problem = readSceneDocument(document, scene);
    if (problem.empty()) problem = readDocumentMaterials(document, folder);
    return problem;
}

}  // namespace filterhost
