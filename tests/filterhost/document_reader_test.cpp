// Tests of the scene document reader: every fault named with its place,
// and valid documents building the right host shapes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "document_reader.h"
#include "host/standin.h"
#include "scene_host.h"

namespace filterhost {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Returns the problem text, which is empty when the document was accepted; the parsed scene comes
// back through the reference.
std::string readText(const std::string &text, SceneData &scene) {
    return readSceneDocumentText(text, ".", scene);
}

std::string problemOf(const std::string &text) {
    SceneData scene;
    return readText(text, scene);
}

// A shape document around one shape object.
std::string oneShape(const std::string &shape) { return R"({"shapes": [)" + shape + "]}"; }

// A key and its value without the enclosing braces, to be spliced into a shape object. Three
// vertices make 0 to 2 the valid indices, which the index cases below rely on.
const std::string kTriangle = R"("vertices": [[0,0,0],[1,0,0],[0,1,0]])";
// Leaves two objects open, the shape and its patch, and ends in a comma: whatever is appended must
// start with a key and finish with "}}". With nu and nv both 2, a complete patch needs at least 3
// knots in each direction and exactly 4 points.
const std::string kPatchHead = R"({"kind": "patch", "patch": {"nu": 2, "nv": 2, )";

// The label becomes part of the test's name, so it must be unique within the suite and made of
// letters, digits or underscores. The message is the whole text expected, not a fragment of it.
struct InvalidCase {
    const char *label;
    std::string document;
    std::string message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// InvalidCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const InvalidCase &c, std::ostream *os) { *os << c.label; }

class InvalidDocument : public ::testing::TestWithParam<InvalidCase> {};

// Compares for equality, so the path, the wording and the quoted numbers are all pinned. Rewording
// a message in the reader means changing its case here too.
TEST_P(InvalidDocument, IsRefusedWithItsPlace) {
    EXPECT_EQ(problemOf(GetParam().document), GetParam().message);
}

// A place is written as keys joined by dots, with zero-based array indices in brackets: ChildFault
// goes through the second child of the first shape to that child's first child, giving
// shapes[0].children[1].children[0].colour. The knot cases fix the minimum at one more than the
// points (0 points need 1 knot, 2 points need 3). FloatRoundingPastTheLargest uses a value just
// above the largest float, close enough to look valid but rounding to infinity.
INSTANTIATE_TEST_SUITE_P(
    Faults, InvalidDocument,
    ::testing::Values(
        InvalidCase{"NotAnObject", "[]", "expected an object, found an array"},
        InvalidCase{"UnknownTopKey", R"({"colours": 1})", "colours: unknown key"},
        InvalidCase{"ShapesNotArray", R"({"shapes": {}})",
                    "shapes: expected an array, found an object"},
        InvalidCase{"ShapeNotObject", R"({"shapes": [{}, 3]})",
                    "shapes[1]: expected an object, found a number"},
        InvalidCase{"ViewTooShort", R"({"view": [[0,0,10],[0,0,0]]})",
                    "view: expected [eye, target, up], found 2 entries"},
        InvalidCase{"ViewVectorTooShort", R"({"view": [[0,0,10],[0,0,0],[0,1]]})",
                    "view[2]: expected 3 numbers, found 2"},
        InvalidCase{"FloatOutOfRange", oneShape(R"({"position": [1e39, 0, 0]})"),
                    "shapes[0].position[0]: number out of range"},
        InvalidCase{"FloatRoundingPastTheLargest",
                    oneShape(R"({"position": [0, -3.4028236e38, 0]})"),
                    "shapes[0].position[1]: number out of range"},
        InvalidCase{"UnknownShapeKey", oneShape(R"({"colr": [1,2,3]})"),
                    "shapes[0].colr: unknown key"},
        InvalidCase{
            "UnknownKind", oneShape(R"({"kind": "cone"})"),
            "shapes[0].kind: unknown kind \"cone\" (mesh, patch, group, generated or none)"},
        InvalidCase{"NameNotText", oneShape(R"({"name": 3})"),
                    "shapes[0].name: expected a string, found a number"},
        InvalidCase{"NameWithNul", oneShape(R"({"name": "a\u0000b"})"),
                    "shapes[0].name: text holds a NUL character"},
        InvalidCase{"HiddenNotBoolean", oneShape(R"({"hidden": "yes"})"),
                    "shapes[0].hidden: expected true or false, found a string"},
        InvalidCase{"StatusTooLarge", oneShape(R"({"status": 4294967296})"),
                    "shapes[0].status: 4294967296 out of range (0 to 4294967295)"},
        InvalidCase{"StatusNegative", oneShape(R"({"status": -1})"),
                    "shapes[0].status: -1 out of range (0 to 4294967295)"},
        InvalidCase{"ColourByteTooLarge", oneShape(R"({"colour": [1, 256, 3]})"),
                    "shapes[0].colour[1]: 256 out of range (0 to 255)"},
        InvalidCase{"ColourTooShort", oneShape(R"({"colour": [1, 2]})"),
                    "shapes[0].colour: expected 3 colour bytes, found 2"},
        InvalidCase{"ColourNotInteger", oneShape(R"({"colour": [1.5, 2, 3]})"),
                    "shapes[0].colour[0]: expected an integer, found 1.5"},
        InvalidCase{"SmoothingFlagsTooLarge", oneShape(R"({"smoothing": {"flags": 256}})"),
                    "shapes[0].smoothing.flags: 256 out of range (0 to 255)"},
        InvalidCase{"RenderColourTooLarge", oneShape(R"({"render": {"colour": [300, 0, 0]}})"),
                    "shapes[0].render.colour[0]: colour out of range (0 to 255)"},
        InvalidCase{"VertexTooShort", oneShape(R"({"vertices": [[0,0,0],[1,0]]})"),
                    "shapes[0].vertices[1]: expected 3 numbers, found 2"},
        InvalidCase{"FaceIndexOutOfRange",
                    oneShape("{" + kTriangle + R"(, "faces": [[0,1,2],[0,1,9]]})"),
                    "shapes[0].faces[1]: vertex index 9 out of range (3 vertices)"},
        InvalidCase{"FaceIndexNegative", oneShape("{" + kTriangle + R"(, "faces": [[0,-1,2]]})"),
                    "shapes[0].faces[0]: negative vertex index -1"},
        InvalidCase{"FaceIndexNotInteger", oneShape("{" + kTriangle + R"(, "faces": [[0,"1",2]]})"),
                    "shapes[0].faces[0]: expected an integer, found a string"},
        InvalidCase{"FaceWithoutVertices", oneShape(R"({"faces": [[0,1,2]]})"),
                    "shapes[0].faces[0]: vertex index 0 out of range (0 vertices)"},
        InvalidCase{"PairTooShort", oneShape("{" + kTriangle + R"(, "pairs": [[0,1],[2]]})"),
                    "shapes[0].pairs[1]: expected 2 vertex indices, found 1"},
        InvalidCase{"PairIndexOutOfRange", oneShape("{" + kTriangle + R"(, "pairs": [[0,3]]})"),
                    "shapes[0].pairs[0]: vertex index 3 out of range (3 vertices)"},
        InvalidCase{"GroupWithGeometry", oneShape(R"({"kind": "group", )" + kTriangle + "}"),
                    "shapes[0].vertices: a group holds no geometry of its own"},
        InvalidCase{"ChildrenOfMesh", oneShape(R"({"children": []})"),
                    "shapes[0].children: only a group has children"},
        InvalidCase{
            "ChildFault",
            oneShape(
                R"({"kind": "group", "children": [{}, {"kind": "group", "children": [{"colour": 1}]}]})"),
            "shapes[0].children[1].children[0].colour: expected an array, found a number"},
        InvalidCase{"PatchDataOnMesh", oneShape(R"({"patch": {}})"),
                    "shapes[0].patch: only a patch shape holds patch data"},
        InvalidCase{"PatchWithoutData", oneShape(R"({"kind": "patch"})"),
                    "shapes[0]: a patch shape needs \"patch\""},
        InvalidCase{"PatchWithVertices", oneShape(R"({"kind": "patch", )" + kTriangle + "}"),
                    "shapes[0].vertices: a patch is given by \"patch\" only"},
        InvalidCase{"PatchMissingCount", oneShape(R"({"kind": "patch", "patch": {"nu": 2}})"),
                    "shapes[0].patch: missing \"nv\""},
        InvalidCase{
            "PatchCountNegative",
            oneShape(
                R"({"kind": "patch", "patch": {"nu": -1, "nv": 2, "u_knots": [], "v_knots": [], "points": []}})"),
            "shapes[0].patch.nu: -1 out of range (0 to 16777216)"},
        InvalidCase{
            "PatchNoKnots",
            oneShape(
                R"({"kind": "patch", "patch": {"nu": 0, "nv": 2, "u_knots": [], "v_knots": [0,0,1], "points": []}})"),
            "shapes[0].patch.u_knots: 0 knots for 0 points, need at least 1"},
        InvalidCase{
            "PatchTooFewKnots",
            oneShape(kPatchHead + R"("u_knots": [0,1], "v_knots": [0,0,1,1], "points": []}})"),
            "shapes[0].patch.u_knots: 2 knots for 2 points, need at least 3"},
        InvalidCase{"NumberAsOtherString", oneShape(R"({"position": [0, "nan", 0]})"),
                    "shapes[0].position[1]: expected a number, found a string"},
        InvalidCase{"KnotAsOtherString",
                    oneShape(kPatchHead +
                             R"("u_knots": [0,0,"inf",1], "v_knots": [0,0,1,1], "points": []}})"),
                    "shapes[0].patch.u_knots[2]: expected a number, found a string"},
        InvalidCase{
            "PatchPointCount",
            oneShape(
                kPatchHead +
                R"("u_knots": [0,0,1,1], "v_knots": [0,0,1,1], "points": [[0,0,0,1],[1,0,0,1],[0,1,0,1]]}})"),
            "shapes[0].patch.points: 3 control points, expected 4 (nu x nv)"},
        InvalidCase{
            "PatchPointWithoutWeight",
            oneShape(
                kPatchHead +
                R"("u_knots": [0,0,1,1], "v_knots": [0,0,1,1], "points": [[0,0,0,1],[1,0,0],[0,1,0,1],[1,1,0,1]]}})"),
            "shapes[0].patch.points[1]: expected 4 numbers, found 3"},
        InvalidCase{
            "PatchParamsTooShort",
            oneShape(
                kPatchHead +
                R"("u_knots": [0,0,1,1], "v_knots": [0,0,1,1], "points": [[0,0,0,1],[1,0,0,1],[0,1,0,1],[1,1,0,1]], "params": [1]}})"),
            "shapes[0].patch.params: expected 2 integers, found 1"},
        InvalidCase{
            "PatchParamsOutside",
            oneShape(
                R"({"kind": "patch", "params": [1, 2], "patch": {"nu": 2, "nv": 2, "u_knots": [0,0,1,1], "v_knots": [0,0,1,1], "points": [[0,0,0,1],[1,0,0,1],[0,1,0,1],[1,1,0,1]]}})"),
            "shapes[0].params: a patch keeps its parameters in \"patch\""}),
    [](const ::testing::TestParamInfo<InvalidCase> &info) {
        // Names each test after its label, where GoogleTest would otherwise number them.
        return std::string(info.param.label);
    });

TEST(DocumentReader, ParseErrorGivesLineAndColumn) {
    std::string problem = problemOf("{\n  \"shapes\": [}\n");
    EXPECT_THAT(problem, StartsWith("parse error at line 2, column"));
}

TEST(DocumentReader, RefusesAbsurdJsonNesting) {
    // The brackets are balanced, so this is well-formed JSON. The object and 1000 arrays make 1001
    // open levels, and the depth is reported rather than the wrong type of the shapes entry.
    std::string deep = "{\"shapes\": " + std::string(1000, '[') + std::string(1000, ']') + "}";
    EXPECT_EQ(problemOf(deep), "document nested deeper than 512 levels");
}

// The nesting counts the arrays and objects open at once, not brackets in
// names (an escaped quote does not end a name).
TEST(DocumentReader, NestingCountsOpenValuesOnly) {
    const std::string kDeep = "document nested deeper than 512 levels";
    // The outer object is itself one level, hence one array fewer than the levels asked for:
    // nested(512) opens one object and 511 arrays.
    auto nested = [](int levels) {
        return "{\"shapes\": " + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
    };
    // Checks only that the depth is not the complaint. The document is still invalid, since its
    // shapes entry is an array where an object belongs, so an empty problem cannot be expected
    // here.
    EXPECT_NE(problemOf(nested(512)), kDeep);
    EXPECT_EQ(problemOf(nested(513)), kDeep);
    const std::string brackets = std::string(1000, '[') + std::string(1000, '{');
    // The name holds 2000 opening brackets, far past the limit if text were counted, yet the shape
    // is valid.
    EXPECT_EQ(problemOf(oneShape(R"({"name": ")" + brackets + R"(", )" + kTriangle + "}")), "");
    // In the JSON the name begins with a, a backslash and a quote. Taking that quote for the end
    // of the name would count the brackets after it.
    EXPECT_EQ(problemOf(oneShape(R"({"name": "a\")" + brackets + R"(", )" + kTriangle + "}")), "");
    // The reverse case: two backslashes are one escaped backslash, so the next quote does end the
    // name and the arrays after it count. The document, the shapes array and the shape add 3
    // levels to the 600, making 603. The depth is also reported ahead of the unknown key "x".
    EXPECT_EQ(problemOf(oneShape(R"({"name": "a\\", "x": )" + std::string(600, '[') +
                                 std::string(600, ']') + "}")),
              kDeep);
}

// Builds groups nested `levels` deep, the innermost holding one mesh.
std::string nestedGroups(int levels) {
    // Built from the inside out: the text starts as a plain mesh and each round wraps it in one
    // more group, so nestedGroups(2) is a group holding a group holding the mesh.
    std::string text = "{}";
    for (int i = 0; i < levels; ++i) text = R"({"kind": "group", "children": [)" + text + "]}";
    return oneShape(text);
}

TEST(DocumentReader, LimitsGroupNesting) {
    // The mesh inside the innermost group takes a level as well, so one group fewer than the limit
    // is the deepest chain accepted.
    EXPECT_EQ(problemOf(nestedGroups(kMaxGroupDepth - 1)), "");
    // Each group opens only an object and an array, so 64 groups come to about 130 JSON levels.
    // That is well below 512, and it is the group limit that answers here.
    std::string problem = problemOf(nestedGroups(kMaxGroupDepth));
    // Only the start of the path is checked, as the full one repeats .children[0] for every level.
    EXPECT_THAT(problem, StartsWith("shapes[0].children[0]"));
    EXPECT_THAT(problem, HasSubstr(": groups nested deeper than 64 levels"));
}

// A shape object as JSON text, and the status word the reader should derive from it.
struct StatusCase {
    std::string shape;
    uint32_t status;
};

// This suite has no name generator, so its tests are merely numbered; printing the shape tells
// which one failed.
void PrintTo(const StatusCase &c, std::ostream *os) { *os << c.shape; }

class DocumentStatus : public ::testing::TestWithParam<StatusCase> {};

// Looks at the status in the parsed scene, before any host shape is built. The assertions come
// first because indexing an empty shape list would be undefined.
TEST_P(DocumentStatus, FollowsKindAndFlags) {
    SceneData scene;
    ASSERT_EQ(readText(oneShape(GetParam().shape), scene), "");
    ASSERT_EQ(scene.shapes.size(), 1u);
    EXPECT_EQ(scene.shapes[0].status, GetParam().status);
}

// The kind gives the base value: 0x2000 for a mesh, also when no kind is given, 0x10000 for a
// group, 0x1000 for generated and 0 for none. Hidden adds 0x4 and smoothed 0x40000, so a hidden,
// smoothed mesh is 0x40000 + 0x2000 + 0x4 = 0x42004. An explicit status replaces all of this: 8192
// on a hidden group gives plain 0x2000, with neither the group nor the hidden bit.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DocumentStatus,
    ::testing::Values(StatusCase{"{}", 0x2000}, StatusCase{R"({"kind": "mesh"})", 0x2000},
                      StatusCase{R"({"kind": "group"})", 0x10000},
                      StatusCase{R"({"kind": "generated"})", 0x1000},
                      StatusCase{R"({"kind": "none"})", 0},
                      StatusCase{R"({"hidden": true, "smoothed": true})", 0x42004},
                      StatusCase{R"({"hidden": false})", 0x2000},
                      StatusCase{R"({"kind": "group", "hidden": true})", 0x10004},
                      StatusCase{R"({"kind": "group", "status": 8192, "hidden": true})", 0x2000},
                      StatusCase{R"({"status": 12292})", 0x3004}));

class DocumentBuild : public ::testing::Test {
   protected:
    void SetUp() override { standin::reset(); }
    void TearDown() override { standin::reset(); }

    // Reads the text, builds the scene in the host and returns the host's top-level shapes. A
    // fault is reported with EXPECT because ASSERT cannot be used in a function that returns a
    // value; the build then goes on, so callers check the size before indexing.
    std::vector<HostShape *> build(const std::string &text) {
        SceneData scene;
        std::string problem = readText(text, scene);
        EXPECT_EQ(problem, "");
        buildHostScene(scene);
        return standin::topLevel();
    }
};

TEST_F(DocumentBuild, MeshCarriesEveryField) {
    auto shapes = build(oneShape(R"({
        "name": "Wedge", "colour": [10, 20, 30], "position": [1, 2, 3],
        "smoothed": true, "smoothing": {"flags": 32, "value": 7},
        "render": {"colour": [255, 128, 0.5], "angle": 45}, "material": "Brass",
        "vertices": [[0,0,0],[1,0,0],[1,1,0],[0,1,0]],
        "faces": [[0,1,2],[0,2,3]], "pairs": [[0,1],[2,3]], "params": [3, 4]})"));
    ASSERT_EQ(shapes.size(), 1u);
    const HostShape &shape = *shapes[0];
    EXPECT_STREQ(shape.shapeName, "Wedge");
    // The mesh bit 0x2000 plus the smoothed bit 0x40000.
    EXPECT_EQ(shape.status, 0x42000u);
    EXPECT_EQ(shape.hasColour, 1);
    EXPECT_EQ(shape.shapeColour[0], 10);
    EXPECT_EQ(shape.shapeColour[2], 30);
    EXPECT_FLOAT_EQ(shape.shapePosition[1], 2.0f);
    EXPECT_EQ(shape.smoothing.flags, 32);
    EXPECT_EQ(shape.smoothing.value, 7);
    EXPECT_EQ(shape.shapeParam1, 3);
    EXPECT_EQ(shape.shapeParam2, 4);
    EXPECT_EQ(shape.vertexCount, 4);
    EXPECT_EQ(shape.faceCount, 2);
    // Each face is stored as its corner count followed by its indices, so two triangles take 2 x
    // (1 + 3) = 8 entries.
    ASSERT_EQ(shape.faceListLength, 8);
    EXPECT_EQ(std::vector<int32_t>(shape.faceList, shape.faceList + 8),
              (std::vector<int32_t>{3, 0, 1, 2, 3, 0, 2, 3}));
    // Pairs are flattened without counts, as each has exactly two indices.
    EXPECT_EQ(standin::pairs(&shape), (std::vector<int32_t>{0, 1, 2, 3}));
    auto render = standin::render(&shape);
    ASSERT_TRUE(render.has_value());
    // Render colours are floating point in the range 0 to 255, unlike the byte colour of the
    // shape, so a fraction has to survive.
    EXPECT_FLOAT_EQ(render->colour[2], 0.5f);
    EXPECT_FLOAT_EQ(render->angle, 45.0f);
    EXPECT_EQ(standin::materialStamp(&shape), "Brass");
}

// An empty object is a mesh without vertices. Optional parts must be reported as absent, not
// filled with defaults such as a black colour.
TEST_F(DocumentBuild, PlainShapeHasNoColourRenderOrMaterial) {
    auto shapes = build(oneShape("{}"));
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0]->hasColour, 0);
    EXPECT_FALSE(standin::render(shapes[0]).has_value());
    EXPECT_EQ(standin::materialStamp(shapes[0]), "");
    EXPECT_EQ(shapes[0]->vertexCount, 0);
}

TEST_F(DocumentBuild, PatchRecordInRowsByU) {
    auto shapes = build(oneShape(R"({"kind": "patch", "patch": {"nu": 3, "nv": 2,
        "u_knots": [0,0,0,1,1,1], "v_knots": [0,0,1,1],
        "points": [[0,0,0,1],[0,1,0,1],[1,0,0,0.5],[1,1,0,0.5],[2,0,0,1],[2,1,0,2]]}})"));
    ASSERT_EQ(shapes.size(), 1u);
    const HostShape &shape = *shapes[0];
    // The mesh bit 0x2000 together with 0x20000, which a patch adds.
    EXPECT_EQ(shape.status, 0x22000u);
    ASSERT_NE(shape.patch, nullptr);
    EXPECT_EQ(shape.patch->nu, 3);
    EXPECT_EQ(shape.patch->nv, 2);
    // The degree is not in the document; it follows as knots - points - 1, here 6 - 3 - 1 = 2 for
    // u and 4 - 2 - 1 = 1 for v.
    EXPECT_EQ(shape.patch->degreeU, 2);
    EXPECT_EQ(shape.patch->degreeV, 1);
    EXPECT_FLOAT_EQ(shape.patch->points[1][3], 1.0f);  // point (1, 1): y
    // The document lists the points with v running fastest, so point (u, v) is entry u * nv + v.
    // Point (1, 0) is entry 2, with weight 0.5; with u running fastest it would be entry 1, with
    // weight 1, and this check would fail.
    EXPECT_DOUBLE_EQ(shape.patch->weights[1][0], 0.5);
    EXPECT_DOUBLE_EQ(shape.patch->weights[2][1], 2.0);
    EXPECT_EQ(shape.shapeParam1, kDefaultPatchParam);  // no "params" given
    EXPECT_EQ(shape.shapeParam2, kDefaultPatchParam);
}

// What the host holds is accepted as it is: faces of any corner count,
// non-finite numbers by their names, patches with decreasing knots, weights
// of 0 or below, degree 0 and no points in a direction.
TEST_F(DocumentBuild, ShapesAsTheHostHoldsThem) {
    auto shapes = build(R"({"shapes": [
        {"vertices": [[0,"NaN",0],["Infinity",0,"-Infinity"],[0,1,0]],
         "faces": [[], [0], [0,1], [0,1,2]]},
        {"kind": "patch", "patch": {"nu": 2, "nv": 1, "u_knots": [1,0,"NaN"], "v_knots": [0,1],
         "points": [[0,0,0,0],[1,0,0,-2]]}},
        {"kind": "patch", "patch": {"nu": 0, "nv": 2, "u_knots": [3], "v_knots": [0,0,1,1],
         "points": []}}]})");
    ASSERT_EQ(shapes.size(), 3u);
    const HostShape &mesh = *shapes[0];
    // Vertices lie flat, three floats each: index 1 is the y of the first vertex, 3 and 5 are the
    // x and z of the second.
    EXPECT_TRUE(std::isnan(mesh.vertices[1]));
    EXPECT_EQ(mesh.vertices[3], std::numeric_limits<float>::infinity());
    EXPECT_EQ(mesh.vertices[5], -std::numeric_limits<float>::infinity());
    EXPECT_EQ(mesh.faceCount, 4);
    // Four counts plus 0 + 1 + 2 + 3 corners make 10 entries. The face without corners still takes
    // one, a lone 0.
    ASSERT_EQ(mesh.faceListLength, 10);
    EXPECT_EQ(std::vector<int32_t>(mesh.faceList, mesh.faceList + 10),
              (std::vector<int32_t>{0, 1, 0, 2, 0, 1, 3, 0, 1, 2}));

    const PatchRecord *odd = shapes[1]->patch;
    ASSERT_NE(odd, nullptr);
    // Three knots for 2 points give 3 - 2 - 1 = 0, and 2 knots for 1 point give 0 as well.
    EXPECT_EQ(odd->degreeU, 0);
    EXPECT_EQ(odd->degreeV, 0);
    // The first knot stays 1 although the next is 0: knots are neither sorted nor refused.
    EXPECT_EQ(odd->uKnots[0], 1.0);
    EXPECT_TRUE(std::isnan(odd->uKnots[2]));
    EXPECT_EQ(odd->weights[0][0], 0.0);
    EXPECT_EQ(odd->weights[1][0], -2.0);

    const PatchRecord *empty = shapes[2]->patch;
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->nu, 0);
    // One knot is the least allowed even without points, and it is kept.
    EXPECT_EQ(empty->ku, 1);
    EXPECT_EQ(empty->uKnots[0], 3.0);
    // Neither patch describes a surface, but generating still returns a mesh object, only one
    // without vertices. It has to be handed to Generate_Close like any other result.
    for (HostShape *patch : {shapes[1], shapes[2]}) {
        GeneratedMesh *tessellated = Generate_New(patch, 0, nullptr);
        ASSERT_NE(tessellated, nullptr);
        EXPECT_EQ(tessellated->vertexCount, 0) << "no surface, no mesh";
        Generate_Close(tessellated);
    }
}

TEST_F(DocumentBuild, GroupsLinkTheirChildrenInOrder) {
    auto shapes = build(oneShape(R"({"kind": "group", "name": "G", "children": [
        {"name": "A"}, {"kind": "group", "name": "H", "children": [{"name": "B"}]}, {"name": "C"}]})"));
    ASSERT_EQ(shapes.size(), 1u);
    // Children form a linked list: the group points to the first, and each child to its next
    // sibling. B hangs below H and must not appear in the outer chain, which runs A, H, C and ends
    // in null.
    const HostShape *a = shapes[0]->firstChild;
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->shapeName, "A");
    ASSERT_NE(a->nextSibling, nullptr);
    EXPECT_STREQ(a->nextSibling->shapeName, "H");
    ASSERT_NE(a->nextSibling->firstChild, nullptr);
    EXPECT_STREQ(a->nextSibling->firstChild->shapeName, "B");
    ASSERT_NE(a->nextSibling->nextSibling, nullptr);
    EXPECT_STREQ(a->nextSibling->nextSibling->shapeName, "C");
    EXPECT_EQ(a->nextSibling->nextSibling->nextSibling, nullptr);
}

TEST_F(DocumentBuild, ViewIsSetOnlyWhenGiven) {
    // Taken right after the reset, so this is the host's own view, which a document without "view"
    // must leave alone.
    HostView before = standin::view();
    build(R"({"shapes": []})");
    EXPECT_FLOAT_EQ(standin::view().eye[2], before.eye[2]);
    build(R"({"view": [[1,2,3],[4,5,6],[0,0,1]]})");
    HostView view = standin::view();
    // The three vectors are eye, target and up in that order; one component of each, all from
    // different places, would show a mix-up.
    EXPECT_FLOAT_EQ(view.eye[0], 1.0f);
    EXPECT_FLOAT_EQ(view.target[2], 6.0f);
    EXPECT_FLOAT_EQ(view.up[2], 1.0f);
}

// These top-level keys must not be refused as unknown, as "colours" is above. What the sections
// may hold is not covered here.
TEST(DocumentReader, MaterialSectionsAreAccepted) {
    EXPECT_EQ(problemOf(R"({"materials": [], "images": [], "image_detail": 1})"), "");
}

}  // namespace
}  // namespace filterhost
