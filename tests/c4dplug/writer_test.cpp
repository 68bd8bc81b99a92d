// Tests of the Cinema 4D document writer, driven through c4dWriteFile with
// shapes of the stand-in host and read back with the independent reader.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>
#include <filesystem>

#include "c4d_writer.h"
#include "document_reader.h"
#include "host_hooks.h"
#include "test_platform.h"
#include "test_support.h"

namespace {

using testsupport::meshShape;
using testsupport::triangleShape;

// Chunk types looked up inside a parsed object. The tests expect them in the order kind, vertices,
// quadrangles, triangles, pairs, angle, info, with the two face chunks left out when their lists
// are empty.
constexpr int32_t kKind = 5100, kVertex = 5600, kQuad = 5654, kTri = 5653, kPair = 5655,
                  kAngle = 5612, kInfo = 5021;

// Runs each export against a freshly reset host and checks that it gives back the host memory it
// took. Tests build shapes, pass them to one of the export helpers and compare the bytes, the
// parsed document or the names.
class WriterTest : public ::testing::Test {
   protected:
    void SetUp() override {
        standin::reset();
        standin::setQuiet(true);
        // Counted after the reset, so blocks left by an earlier test do not enter the comparison
        // in TearDown.
        liveAtStart_ = standin::liveBlocks();
    }
    // The reset comes first because it frees the shapes in the scene; what is still above the
    // starting count was leaked by the test or the export.
    void TearDown() override {
        standin::reset();
        EXPECT_EQ(standin::liveBlocks(), liveAtStart_) << "host blocks leaked";
    }

    // Puts the shapes in the scene (so reset frees them) and exports them.
    bool exportTo(const std::string &path, const std::vector<HostShape *> &shapes) {
        for (HostShape *shape : shapes) standin::appendTopLevel(shape);
        c4dplug::FilterState state{};
        HostShape **array = standin::newArray(shapes);
        char *text = standin::newText(path);
        const bool written = c4dplug::c4dWriteFile(&state, array, text);
        // Holds for failed exports too: the writer must not leave its file open in the state,
        // whichever way it returns.
        EXPECT_EQ(state.outFile, nullptr);
        // The path and the array stay the caller's after the call. Freeing the array does not free
        // the shapes, which belong to the scene.
        Free(text);
        Free(array);
        return written;
    }

    // Uses the same file name on each call, so a second export in one test writes over the first.
    std::vector<unsigned char> exportBytes(const std::vector<HostShape *> &shapes) {
        const std::string path = dir_.path("out.c4d");
        EXPECT_TRUE(exportTo(path, shapes));
        return testsupport::readBytes(path);
    }

    // Exports and parses; fails the test when the file is not sound.
    testdoc::Document exportDocument(const std::vector<HostShape *> &shapes) {
        const std::vector<unsigned char> bytes = exportBytes(shapes);
        std::string error;
        std::optional<testdoc::Document> doc = testdoc::parse(bytes, error);
        EXPECT_TRUE(doc.has_value()) << error;
        // After a failed parse the caller gets an empty document, so its own check of the object
        // count fails instead of an empty optional being read.
        return doc.value_or(testdoc::Document{});
    }

    std::vector<std::string> exportedNames(const std::vector<HostShape *> &shapes) {
        std::vector<std::string> names;
        // Binding to a data member of the returned document keeps the whole temporary alive until
        // the loop ends.
        for (const testdoc::Object &o : exportDocument(shapes).objects)
            names.push_back(testdoc::nameOf(o));
        return names;
    }

    testsupport::TempDir dir_;
    long liveAtStart_ = 0;
};

// Traces one triangle named "abc" to the byte: 16 for the header, 8 + 237 for the object chunk and
// 8 for the end marker make 269. The length in the header counts what follows its 16 bytes, 269 -
// 16 = 253.
TEST_F(WriterTest, WorkedSizeExampleHasTheDocumentedSizesAndBytes) {
    HostShape *shape = triangleShape("abc");
    shape->shapePosition[0] = 1.5f;
    shape->shapePosition[1] = -2.0f;
    shape->shapePosition[2] = 3.25f;
    const std::vector<unsigned char> bytes = exportBytes({shape});

    ASSERT_EQ(bytes.size(), 269u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "MC50");
    EXPECT_EQ(testdoc::int32At(bytes, 4), 253);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "DOK5");
    EXPECT_EQ(testdoc::int32At(bytes, 12), 5200);
    EXPECT_EQ(testdoc::int32At(bytes, 16), 5020);
    EXPECT_EQ(testdoc::int32At(bytes, 20), 237);

    std::string error;
    const auto doc = testdoc::parse(bytes, error);
    ASSERT_TRUE(doc) << error;
    ASSERT_EQ(doc->objects.size(), 1u);
    const testdoc::Object &object = doc->objects[0];
    EXPECT_EQ(testdoc::chunkTypes(object),
              (std::vector<int32_t>{kKind, kVertex, kTri, kPair, kAngle, kInfo}));
    std::vector<int32_t> sizes;
    for (const testdoc::Chunk &c : object.chunks) sizes.push_back(c.length + 8);
    // Sizes include the 8-byte chunk header. Vertices: 8 + 8 + 3 * 12 = 52; triangles: 8 + 8 + 3 *
    // 4 = 28; pairs with no entry: 8 + 8 = 16; angle: 8 + 12 = 20; info: 8 + 94 + 3 letters = 105.
    EXPECT_EQ(sizes, (std::vector<int32_t>{8, 52, 28, 16, 20, 105}));

    const testdoc::Chunk &vertices = *testdoc::find(object, kVertex);
    EXPECT_EQ(testdoc::int32At(vertices.payload, 0), 3);
    EXPECT_EQ(testdoc::int32At(vertices.payload, 4), 0);
    // The stored vertices equal the shape's own, although the shape has a position: that goes into
    // the info chunk and is not added to the points.
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(testdoc::floatAt(vertices.payload, 8 + 4 * i),
                  testsupport::triangleVertices()[i]);

    const testdoc::Chunk &triangles = *testdoc::find(object, kTri);
    EXPECT_EQ(testdoc::int32At(triangles.payload, 0), 1);
    EXPECT_EQ(testdoc::listWords(triangles), (std::vector<int32_t>{0, 1, 2}));

    const testdoc::Chunk &info = *testdoc::find(object, kInfo);
    ASSERT_EQ(info.payload.size(), 97u);
    // Floats 3 to 11 are the rows of an identity matrix and floats 12 to 14 the position set
    // above. The 21 floats fill bytes 8 to 91 of the payload.
    const float expected[] = {0, 0,    0,     1,     0, 0, 0, 1, 0, 0, 0,
                              1, 1.5f, -2.0f, 3.25f, 1, 1, 1, 0, 0, 0};
    EXPECT_EQ(testdoc::int32At(info.payload, 0), 0);
    EXPECT_EQ(testdoc::int32At(info.payload, 4), 0);
    for (size_t i = 0; i < 21; ++i)
        EXPECT_EQ(testdoc::floatAt(info.payload, 8 + 4 * i), expected[i]) << "float " << i;
    EXPECT_EQ(testdoc::nameOf(object), "abc");
}

// With no object, the 16-byte header announces 8 bytes, which are the end marker. The bytes 0x14,
// 0x50 are 5200, high byte first.
TEST_F(WriterTest, NoMeshShapeGivesHeaderAndEndMarkerOnly) {
    const std::vector<unsigned char> expected = {'M', 'C', '5', '0', 0, 0, 0,    8,
                                                 'D', 'O', 'K', '5', 0, 0, 0x14, 0x50,
                                                 0,   0,   0,   0,   0, 0, 0,    0};
    EXPECT_EQ(exportBytes({}), expected);
    // A shape without the mesh bit and a group without members must leave no trace, not even an
    // empty object.
    EXPECT_EQ(exportBytes({standin::newShape(HOST_STATUS_GENERATED, "g"),
                           testsupport::groupShape("empty", {})}),
              expected);
}

TEST_F(WriterTest, ExistingFileIsTruncated) {
    const std::string path = dir_.path("out.c4d");
    testsupport::writeBytes(path, std::vector<unsigned char>(5000, 0xAB));
    ASSERT_TRUE(exportTo(path, {}));
    // 24 is the size of an empty document, so none of the 5000 old bytes remain behind it.
    EXPECT_EQ(std::filesystem::file_size(path), 24u);
}

// Faces given to one mesh and the lists they must end up in. An empty list means that its chunk
// must be absent, not present with a count of 0.
struct FaceCase {
    const char *label;
    std::vector<std::vector<int32_t>> faces;
    std::vector<int32_t> types;        // chunk types of the object, in order
    std::vector<int32_t> quadrangles;  // indices in the quadrangle chunk
    std::vector<int32_t> triangles;    // indices in the triangle chunk
};

void PrintTo(const FaceCase &c, std::ostream *os) { *os << c.label; }

// `count` triangles over the six vertices, with one quadrangle after the
// first `quadrangleAfter` of them (none when negative): long enough that
// the triangles pass through the file before the quadrangle is met.
FaceCase manyTriangles(const char *label, int32_t count, int32_t quadrangleAfter) {
    // Starts with the two chunks that come before the face lists; the rest are added once it is
    // known whether a quadrangle was placed.
    FaceCase c{label, {}, {kKind, kVertex}, {}, {}};
    for (int32_t i = 0; i < count; ++i) {
        if (i == quadrangleAfter) {
            c.faces.push_back({5, 4, 3, 2});
            c.quadrangles = {5, 4, 3, 2};
        }
        // Odd triangles are 3, 4, 5 and even ones vary in their first corner (0 for i = 0, 2 for i
        // = 2, 1 for i = 4), so lost or reordered triangles show up in the comparison. The indices
        // stay below the six vertices of the test.
        const std::vector<int32_t> face =
            i % 2 ? std::vector<int32_t>{3, 4, 5} : std::vector<int32_t>{i % 3, 1, 2};
        c.faces.push_back(face);
        c.triangles.insert(c.triangles.end(), face.begin(), face.end());
    }
    // Quadrangles come before triangles in the object, even though this one is met after many
    // triangles.
    if (!c.quadrangles.empty()) c.types.push_back(kQuad);
    c.types.insert(c.types.end(), {kTri, kPair, kAngle, kInfo});
    return c;
}

class FaceKinds : public WriterTest, public ::testing::WithParamInterface<FaceCase> {};

TEST_P(FaceKinds, FacesGoToTheirListsInOrder) {
    const FaceCase &c = GetParam();
    // Six vertices at the same point: the test looks at indices and counts, not at the geometry.
    const std::vector<float> vertices(3 * 6, 0.5f);
    const testdoc::Document doc = exportDocument({meshShape("m", vertices, c.faces)});
    ASSERT_EQ(doc.objects.size(), 1u);
    const testdoc::Object &object = doc.objects[0];
    EXPECT_EQ(testdoc::chunkTypes(object), c.types);
    // Compares one face list with its chunk. Length and count both derive from the indices: two
    // triangles have 6 indices, so the length is 4 * 6 + 8 = 32 and the count 6 / 3 = 2. A failed
    // ASSERT leaves just this lambda, so the remaining checks still run.
    const auto check = [&](int32_t type, const std::vector<int32_t> &indices, int32_t corners) {
        const testdoc::Chunk *chunk = testdoc::find(object, type);
        if (indices.empty()) {
            EXPECT_EQ(chunk, nullptr);
            return;
        }
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(chunk->length, 4 * static_cast<int32_t>(indices.size()) + 8);
        EXPECT_EQ(testdoc::int32At(chunk->payload, 0),
                  static_cast<int32_t>(indices.size()) / corners);
        EXPECT_EQ(testdoc::int32At(chunk->payload, 4), 0);
        EXPECT_EQ(testdoc::listWords(*chunk), indices);
    };
    check(kQuad, c.quadrangles, 4);
    check(kTri, c.triangles, 3);
    const testdoc::Chunk *vertexChunk = testdoc::find(object, kVertex);
    ASSERT_NE(vertexChunk, nullptr);
    EXPECT_EQ(testdoc::int32At(vertexChunk->payload, 0), 6) << "the vertex list is written whole";
}

// Faces with five corners go to neither list, yet their mesh still becomes an object. The last two
// cases carry 200000 triangles, 2.4 million bytes of indices; in the final one the quadrangle
// turns up after 150000 of them and still has to precede them in the file.
INSTANTIATE_TEST_SUITE_P(
    Writer, FaceKinds,
    ::testing::Values(
        FaceCase{"TrianglesOnly",
                 {{0, 1, 2}, {2, 3, 4}},
                 {kKind, kVertex, kTri, kPair, kAngle, kInfo},
                 {},
                 {0, 1, 2, 2, 3, 4}},
        FaceCase{"QuadranglesOnly",
                 {{0, 1, 2, 3}, {5, 4, 3, 2}},
                 {kKind, kVertex, kQuad, kPair, kAngle, kInfo},
                 {0, 1, 2, 3, 5, 4, 3, 2},
                 {}},
        FaceCase{"Mixed",
                 {{0, 1, 2}, {0, 1, 2, 3}, {3, 4, 5}},
                 {kKind, kVertex, kQuad, kTri, kPair, kAngle, kInfo},
                 {0, 1, 2, 3},
                 {0, 1, 2, 3, 4, 5}},
        FaceCase{"FiveCornersInNeither",
                 {{0, 1, 2, 3, 4}, {1, 2, 3}},
                 {kKind, kVertex, kTri, kPair, kAngle, kInfo},
                 {},
                 {1, 2, 3}},
        FaceCase{"NoFaces", {}, {kKind, kVertex, kPair, kAngle, kInfo}, {}, {}},
        FaceCase{
            "FiveCornersOnly", {{0, 1, 2, 3, 4}}, {kKind, kVertex, kPair, kAngle, kInfo}, {}, {}},
        FaceCase{"QuadrangleLast",
                 {{0, 1, 2}, {3, 4, 5}, {0, 1, 2, 3}},
                 {kKind, kVertex, kQuad, kTri, kPair, kAngle, kInfo},
                 {0, 1, 2, 3},
                 {0, 1, 2, 3, 4, 5}},
        manyTriangles("ManyTrianglesOnly", 200000, -1),
        manyTriangles("ManyTrianglesThenAQuadrangle", 200000, 150000)),
    [](const auto &info) { return std::string(info.param.label); });

// The count is in pairs, not values: four values give 2 and a length of 8 * 2 + 8 = 24. Without
// pairs the payload is 8 zero bytes, unlike the face chunks, which are left out when empty.
TEST_F(WriterTest, PairsAreCopiedAndAnEmptyPairChunkIsStillWritten) {
    HostShape *with = triangleShape("with");
    standin::setPairs(with, {7, 8, -1, 2147483647});
    const testdoc::Document doc = exportDocument({with, triangleShape("without")});
    ASSERT_EQ(doc.objects.size(), 2u);
    const testdoc::Chunk *pairs = testdoc::find(doc.objects[0], kPair);
    ASSERT_NE(pairs, nullptr);
    EXPECT_EQ(pairs->length, 8 * 2 + 8);
    EXPECT_EQ(testdoc::int32At(pairs->payload, 0), 2);
    EXPECT_EQ(testdoc::listWords(*pairs), (std::vector<int32_t>{7, 8, -1, 2147483647}));
    const testdoc::Chunk *none = testdoc::find(doc.objects[1], kPair);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->payload, std::vector<unsigned char>(8, 0));
}

// 45 degrees gives about 0.7854. The angle of -720 keeps its sign and both of its turns, about
// -12.566, so it must not be wrapped into one turn.
TEST_F(WriterTest, AngleChunkHoldsTheRenderAngleInRadians) {
    HostShape *shape = triangleShape("a");
    standin::setRender(shape, 10, 20, 30, 45.0f);
    HostShape *negative = triangleShape("b");
    standin::setRender(negative, 0, 0, 0, -720.0f);
    const testdoc::Document doc = exportDocument({shape, negative});
    ASSERT_EQ(doc.objects.size(), 2u);
    const testdoc::Chunk *angle = testdoc::find(doc.objects[0], kAngle);
    ASSERT_NE(angle, nullptr);
    ASSERT_EQ(angle->payload.size(), 12u);
    EXPECT_EQ(testdoc::int32At(angle->payload, 0), 0);
    EXPECT_EQ(testdoc::int32At(angle->payload, 4), 0);
    // An exact comparison: the product is formed in double and rounded to float once, and the
    // writer has to arrive at the same bits.
    EXPECT_EQ(testdoc::floatAt(angle->payload, 8),
              static_cast<float>(45.0f * 0.017453292519943295));
    EXPECT_EQ(testdoc::floatAt(testdoc::find(doc.objects[1], kAngle)->payload, 8),
              static_cast<float>(-720.0f * 0.017453292519943295));
}

// A shape's name and the part of it expected in the file.
struct NameCase {
    const char *label;
    std::string name;
    std::string written;
};

void PrintTo(const NameCase &c, std::ostream *os) { *os << c.label; }

class Names : public WriterTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(Names, NameIsCutTo32Bytes) {
    const NameCase &c = GetParam();
    const testdoc::Document doc = exportDocument({triangleShape(c.name)});
    ASSERT_EQ(doc.objects.size(), 1u);
    const testdoc::Chunk *info = testdoc::find(doc.objects[0], kInfo);
    ASSERT_NE(info, nullptr);
    // The info chunk has no fixed length: it grows by one for each name byte written, from 94 for
    // an empty name to 94 + 32 = 126 for the longest.
    EXPECT_EQ(info->length, 94 + static_cast<int32_t>(c.written.size()));
    EXPECT_EQ(testdoc::nameOf(doc.objects[0]), c.written);
}

// Exactly32 and Forty sit on either side of the limit: 32 bytes pass whole, while of 40 the first
// 32 remain.
INSTANTIATE_TEST_SUITE_P(
    Writer, Names,
    ::testing::Values(NameCase{"Short", "abc", "abc"},
                      NameCase{"Exactly32", std::string(32, 'x'), std::string(32, 'x')},
                      NameCase{"Forty", "0123456789abcdefghijklmnopqrstuvwxyzABCD",
                               "0123456789abcdefghijklmnopqrstuv"},
                      NameCase{"Empty", "", ""}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(WriterTest, NullNameCountsAsEmpty) {
    HostShape *shape = triangleShape("to be cleared");
    // The old name has to be freed before the pointer is cleared, or TearDown would count it as
    // leaked.
    Free(shape->shapeName);
    shape->shapeName = nullptr;
    const testdoc::Document doc = exportDocument({shape});
    ASSERT_EQ(doc.objects.size(), 1u);
    EXPECT_EQ(testdoc::find(doc.objects[0], kInfo)->length, 94);
    EXPECT_EQ(testdoc::nameOf(doc.objects[0]), "");
}

// Status bits of a lone shape and whether it must appear in the document.
struct StatusCase {
    const char *label;
    uint32_t status;
    bool written;
};

void PrintTo(const StatusCase &c, std::ostream *os) { *os << c.label; }

class Statuses : public WriterTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(Statuses, OnlyVisibleMeshShapesAreWritten) {
    const StatusCase &c = GetParam();
    HostShape *shape = meshShape("s", testsupport::triangleVertices(), {{0, 1, 2}}, c.status);
    const testdoc::Document doc = exportDocument({shape});
    EXPECT_EQ(doc.objects.size(), c.written ? 1u : 0u);
}

// The mesh bit decides, and the hidden bit overrules it. A patch or generated shape without the
// mesh bit is left out.
INSTANTIATE_TEST_SUITE_P(
    Writer, Statuses,
    ::testing::Values(StatusCase{"Mesh", HOST_STATUS_MESH, true},
                      StatusCase{"SmoothedMesh", HOST_STATUS_MESH | HOST_STATUS_SMOOTHED, true},
                      StatusCase{"GeneratedOnly", HOST_STATUS_GENERATED, false},
                      StatusCase{"PatchOnly", HOST_STATUS_PATCH, false},
                      StatusCase{"HiddenMesh", HOST_STATUS_HIDDEN | HOST_STATUS_MESH, false},
                      StatusCase{"NoBits", 0, false}),
    [](const auto &info) { return std::string(info.param.label); });

// A patch has no face list of its own, so the expected vertex count comes from tessellating the
// same patch again through the host.
TEST_F(WriterTest, PatchMeshShapeIsWrittenFromItsTessellation) {
    HostShape *patch = standin::newShape(HOST_STATUS_PATCH | HOST_STATUS_MESH, "patch");
    // Two by two control points with four floats each, the fourth being the weight, which is 1
    // throughout.
    standin::setPatch(patch, 2, 2, {0, 0, 1, 1}, {0, 0, 1, 1},
                      {0, 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1});
    const testdoc::Document doc = exportDocument({patch});
    ASSERT_EQ(doc.objects.size(), 1u);
    EXPECT_EQ(testdoc::nameOf(doc.objects[0]), "patch");
    GeneratedMesh *mesh = standin::tessellate(patch, nullptr);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(testdoc::int32At(testdoc::find(doc.objects[0], kVertex)->payload, 0),
              mesh->vertexCount);
    // The mesh obtained here belongs to the test and must be closed before TearDown counts the
    // live blocks.
    Generate_Close(mesh);
}

TEST_F(WriterTest, PatchAskingForMillionsOfVerticesWritesNoMoreThanTheBudget) {
    // 2 x 4001 spans of 1000 steps: about 8 million grid vertices asked for;
    // the host's budget keeps at most 2^20, 12 bytes each, and their quads.
    HostShape *patch = standin::newShape(HOST_STATUS_PATCH | HOST_STATUS_MESH, "strip");
    std::vector<double> vKnots;
    // 4001 points of order 2 need 4001 + 2 = 4003 knots, just as the two points in the other
    // direction need 4.
    for (int k = 0; k < 4003; ++k) vKnots.push_back(k);
    std::vector<float> points;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 4001; ++j) points.insert(points.end(), {float(i), float(j), 0, 1});
    standin::setPatch(patch, 2, 4001, {0, 0, 1, 1}, vKnots, points);
    patch->shapeParam1 = 1000;
    patch->shapeParam2 = 1000;
    const std::vector<unsigned char> bytes = exportBytes({patch});
    const std::size_t vertices = std::size_t(1) << 20;
    // The lower bound is half the vertex bytes of a full budget, 2^20 * 12 / 2 = 6291456, so a
    // mesh that was dropped or reduced to a few points fails the test.
    EXPECT_GT(bytes.size(), vertices * 12 / 2) << "thinned, not refused";
    // Allows 12 bytes for each vertex and 16 for a quadrangle of four indices, about one per
    // vertex in a grid, plus 4096 for headers and the small chunks.
    EXPECT_LE(bytes.size(), vertices * (12 + 16) + 4096);
}

// A shape that yields no mesh is skipped without failing the export, and the shape after it is
// still written.
TEST_F(WriterTest, MeshShapeWithoutGeneratedMeshWritesNothing) {
    SKIP_WITHOUT_POSIX("host calls wrapped by the test program (interposition)");
    hosthooks::refuseShapesNamed("no mesh");
    const testdoc::Document doc =
        exportDocument({triangleShape("no mesh"), triangleShape("after")});
    // Switched off before the ASSERT below, which could return early and leave the refusal on for
    // later tests.
    hosthooks::refuseShapesNamed("");
    ASSERT_EQ(doc.objects.size(), 1u);
    EXPECT_EQ(testdoc::nameOf(doc.objects[0]), "after");
}

TEST_F(WriterTest, EveryShapeIsGeneratedWithTheFilterOptionWord) {
    SKIP_WITHOUT_POSIX("host calls wrapped by the test program (interposition)");
    HostShape *smoothed = triangleShape("smoothed");
    smoothed->status |= HOST_STATUS_SMOOTHED;
    smoothed->smoothing.flags = HOST_SMOOTHING_HAS_VALUE;
    smoothed->smoothing.value = 3;
    // Called here to clear the record of option words, so the list compared below holds just this
    // export's calls.
    hosthooks::refuseShapesNamed("");
    exportDocument({triangleShape("plain"), smoothed});
    // One entry for each shape, and the same word in both: smoothing flags on a shape must not
    // change the options it is generated with.
    EXPECT_EQ(hosthooks::optionsSeen(), (std::vector<int>{4484, 4484}));
}

// Members take the place of their group, so b and c come out between a and d. The groups
// themselves leave no object or name.
TEST_F(WriterTest, GroupsAreDissolvedDepthFirst) {
    HostShape *nested = testsupport::groupShape("inner", {triangleShape("b"), triangleShape("c")});
    HostShape *outer =
        testsupport::groupShape("outer", {triangleShape("a"), nested, triangleShape("d")});
    EXPECT_EQ(exportedNames({outer, triangleShape("e")}),
              (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

// Neither x, y nor the group "deeper" carries the hidden bit; the bit on the outermost group is
// enough to drop the whole branch.
TEST_F(WriterTest, HiddenGroupHidesItsMembers) {
    HostShape *hidden = testsupport::groupShape(
        "hidden", {triangleShape("x"), testsupport::groupShape("deeper", {triangleShape("y")})},
        HOST_STATUS_HIDDEN);
    HostShape *shown = testsupport::groupShape("shown", {triangleShape("z")});
    EXPECT_EQ(exportedNames({hidden, shown}), (std::vector<std::string>{"z"}));
}

// Four objects are written, but the dialog is opened for 2, as the group counts as one step
// however many members it has. Steps are numbered from 0, and the close comes last.
TEST_F(WriterTest, ProgressCountsTopLevelShapes) {
    HostShape *group =
        testsupport::groupShape("g", {triangleShape("a"), triangleShape("b"), triangleShape("c")});
    EXPECT_EQ(exportedNames({group, triangleShape("d")}).size(), 4u);
    const std::vector<standin::WaitEvent> events = standin::waitEvents();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, standin::WaitEvent::Init);
    EXPECT_EQ(events[0].count, 2);
    EXPECT_EQ(events[1].kind, standin::WaitEvent::Step);
    EXPECT_EQ(events[1].step, 0);
    EXPECT_EQ(events[2].kind, standin::WaitEvent::Step);
    EXPECT_EQ(events[2].step, 1);
    EXPECT_EQ(events[3].kind, standin::WaitEvent::Close);
}

TEST_F(WriterTest, LengthsHoldForManyObjectsAndLargeLists) {
    std::vector<float> vertices;
    std::vector<std::vector<int32_t>> faces;
    for (int32_t i = 0; i < 20000; ++i) {
        vertices.insert(vertices.end(), {float(i), float(i) * 0.5f, -float(i)});
        // From vertex 3 on, odd numbers give a triangle and even ones a quadrangle. The even
        // numbers 4 to 19998 make the 9998 quadrangles expected below, the last starting at 19998.
        if (i >= 3)
            faces.push_back(i % 2 ? std::vector<int32_t>{i, i - 1, i - 2}
                                  : std::vector<int32_t>{i, i - 1, i - 2, i - 3});
    }
    std::vector<HostShape *> shapes;
    for (int k = 0; k < 5; ++k)
        shapes.push_back(meshShape("big" + std::to_string(k), vertices, faces));
    const testdoc::Document doc = exportDocument(shapes);
    ASSERT_EQ(doc.objects.size(), 5u);
    // Looks at the last of the five objects, which the reader can find in the right place only if
    // the lengths of the four before it are correct.
    const testdoc::Chunk *vertexChunk = testdoc::find(doc.objects[4], kVertex);
    ASSERT_NE(vertexChunk, nullptr);
    EXPECT_EQ(vertexChunk->length, 12 * 20000 + 8);
    // Skips 8 bytes, 19999 vertices of 12 bytes and one float, which gives the second coordinate
    // of the last vertex, 9999.5.
    EXPECT_EQ(testdoc::floatAt(vertexChunk->payload, 8 + 12 * 19999 + 4), 19999 * 0.5f);
    const std::vector<int32_t> quads = testdoc::listWords(*testdoc::find(doc.objects[4], kQuad));
    ASSERT_EQ(quads.size(), 4u * 9998);
    EXPECT_EQ(std::vector<int32_t>(quads.end() - 4, quads.end()),
              (std::vector<int32_t>{19998, 19997, 19996, 19995}));
}

// ---- failures ----------------------------------------------------------

TEST_F(WriterTest, UncreatableFileFailsBeforeTheWaitDialog) {
    EXPECT_FALSE(exportTo(dir_.path("missing/dir/out.c4d"), {triangleShape("a")}));
    EXPECT_TRUE(standin::waitEvents().empty());
}

TEST_F(WriterTest, FullDeviceFailsAndIsNotRemoved) {
    struct stat before {};
    // Needs the real character device, on which writes fail for lack of space; an ordinary file of
    // that name would prove nothing.
    if (::stat("/dev/full", &before) != 0 || !S_ISCHR(before.st_mode))
        GTEST_SKIP() << "no /dev/full";
    EXPECT_FALSE(exportTo("/dev/full", {triangleShape("a")}));
    struct stat after {};
    ASSERT_EQ(::stat("/dev/full", &after), 0);
    // Cleaning up after a failed export must spare anything that is not a regular file, so the
    // device node has to be there afterwards.
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    const std::vector<standin::WaitEvent> events = standin::waitEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, standin::WaitEvent::Close)
        << "the dialog is closed on failure too";
}

// A named pipe in the test's directory, drained by a reader thread.
class DrainedPipe {
   public:
    // Opening a pipe waits for the other end, so the reading is done on a thread that starts
    // before the export. It starts in the constructor's body, when bytes_ already exists, and it
    // holds a pointer to this object, which must therefore stay in place.
    explicit DrainedPipe(std::string path) : path_(std::move(path)) {
        ok_ = testplatform::makeFifo(path_);
        if (ok_) reader_ = std::thread([this] { bytes_ = testsupport::readBytes(path_); });
    }
    // Waits for the reader, which finishes only after some writer has opened and closed the pipe.
    // A test that creates a pipe has to export to it, or it hangs here.
    ~DrainedPipe() { join(); }
    bool ok() const { return ok_; }
    // Everything written, once the writer has closed the pipe.
    const std::vector<unsigned char> &bytes() {
        // The reader thread fills bytes_, so it must have ended before the reference is handed
        // out.
        join();
        return bytes_;
    }

   private:
    void join() {
        // Called from both bytes() and the destructor; the test for joinable makes the second call
        // do nothing, and likewise when no thread was started.
        if (reader_.joinable()) reader_.join();
    }
    std::string path_;
    bool ok_ = false;
    std::thread reader_;
    std::vector<unsigned char> bytes_;
};

// A pipe cannot seek, so this passes only if a small document gets its lengths filled in before
// its bytes leave for the file.
TEST_F(WriterTest, SmallDocumentIsWrittenWholeToAPipe) {
    SKIP_WITHOUT_POSIX("named pipes");
    DrainedPipe pipe(dir_.path("pipe"));
    if (!pipe.ok()) GTEST_SKIP() << "no named pipes";
    EXPECT_TRUE(exportTo(dir_.path("pipe"), {triangleShape("abc")}));
    std::string error;
    const auto doc = testdoc::parse(pipe.bytes(), error);
    ASSERT_TRUE(doc) << error;
    EXPECT_EQ(doc->objects.size(), 1u);
}

TEST_F(WriterTest, DocumentThatNeedsASeekFailsOnAPipeAndThePipeStays) {
    SKIP_WITHOUT_POSIX("named pipes");
    DrainedPipe pipe(dir_.path("pipe"));
    if (!pipe.ok()) GTEST_SKIP() << "no named pipes";
    // 200000 vertices take 2.4 million bytes, enough that the writer has to go back in the file,
    // which a pipe refuses.
    std::vector<float> vertices(3 * 200000, 1.0f);
    EXPECT_FALSE(exportTo(dir_.path("pipe"), {meshShape("big", vertices, {{0, 1, 2}})}));
    // Called for its wait, not its result: the reader must be done before the pipe is examined.
    pipe.bytes();
    struct stat info {};
    ASSERT_EQ(::stat(dir_.path("pipe").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(WriterTest, IncompleteRegularFileIsRemoved) {
    SKIP_WITHOUT_POSIX("a file-size limit (setrlimit)");
    std::vector<float> vertices(3 * 10000, 1.0f);
    HostShape *shape = meshShape("big", vertices, {{0, 1, 2}});
    const std::string path = dir_.path("out.c4d");
    bool written = true;
    {
        // The limit of 4096 bytes is far below the 120000 bytes of vertices, so the write fails
        // partway. The block keeps the limit's object alive for the export alone.
        testplatform::FileSizeLimit limit(4096);
        if (!limit.active()) GTEST_SKIP() << "cannot lower the file size limit";
        written = exportTo(path, {shape});
    }
    EXPECT_FALSE(written);
    // Unlike the device and the pipe above, a regular file left incomplete must be deleted, so
    // that nobody takes it for a finished document.
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
