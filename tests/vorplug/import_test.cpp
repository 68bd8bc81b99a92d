// Import: loading, the record grammar, animation and texture-buffer
// records, and what survives data that end early or do not hold together.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <functional>
#include <utility>

#include "host_said.h"
#include "format/export_driver.h"
#include "host/standin.h"
#include "import/import_driver.h"
#include "format/read_cursor.h"
#include "command_fixture.h"
#include "shell/filter_state.h"
#include "vor_builder.h"

using namespace vorplug;  // the read cursor

namespace {

class ImportTest : public CommandFixture {
   protected:
    // Writes the bytes to a file and imports it; the new shapes are in the scene.
    int32_t importBytes(const Bytes &bytes) {
        // The name is the same on each call, so the file of an earlier call is not there to import
        // again. A test that needs two files side by side names them itself and uses importFile.
        std::string path = dir_.file("in.v3d");
        writeFileBytes(path, bytes);
        return importFile(path);
    }
    // Returns what importScene returned, 1 for a file read to its proper end and 0 for a refused
    // or damaged one. The two checks hold for both outcomes: after an import no shape may still
    // hang on the state and the read buffer must be released, even when reading stopped half way.
    int32_t importFile(const std::string &path) {
        int32_t result = importScene(&state_, path.c_str());
        EXPECT_EQ(state_.importedShapes, nullptr);
        EXPECT_EQ(gReadBuffer, nullptr);
        return result;
    }
    // Lists the top level of the scene only. Children of a group are not in it, which is why a
    // group built by a test counts as one shape.
    std::vector<HostShape *> shapes() { return standin::topLevel(); }

    TempDir dir_;
};

// Three ways to fail before any record is read: no file, a magic that differs from "AVOR" only in
// case, and a file of no bytes. Each must give 0 and leave the scene as it was.
TEST_F(ImportTest, MissingFileAndWrongMagicAddNothing) {
    EXPECT_EQ(importFile(dir_.file("missing.v3d")), 0);
    EXPECT_EQ(importBytes(VorBuilder().tag("avor").i32(1).tag("EOF ").bytes()), 0);
    EXPECT_EQ(importBytes(Bytes{}), 0);
    EXPECT_TRUE(shapes().empty());
}

// The view is optional and so are the shapes: a header followed directly by "EOF " is a whole
// file. Result 1 with an empty scene is therefore a success, unlike the failures above, which give
// 0.
TEST_F(ImportTest, FileWithoutViewOrShapesIsAccepted) {
    EXPECT_EQ(importBytes(VorBuilder().header().tag("EOF ").bytes()), 1);
    EXPECT_EQ(importBytes(VorBuilder().header().view().tag("EOF ").bytes()), 1);
    EXPECT_TRUE(shapes().empty());
}

// Follows one "GEOM" chunk into the host's shape. The middle face has no corners, which is legal:
// it takes one word of the list and still counts as a face.
TEST_F(ImportTest, MeshRecordBuildsAMeshShape) {
    Bytes bytes = VorBuilder()
                      .header()
                      .view()
                      .tag("SHAP")
                      .colour(10, 20, 30, 40)
                      .geom({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {{0, 1, 2}, {}, {1, 3, 2}}, 7)
                      .tag("ESHA")
                      .tag("EOF ")
                      .tag("SHAP")
                      .bytes();  // nothing after EOF is read
    ASSERT_EQ(importBytes(bytes), 1);
    ASSERT_EQ(shapes().size(), 1u);
    HostShape *s = shapes()[0];
    EXPECT_EQ(s->status & HOST_STATUS_MESH, HOST_STATUS_MESH);
    EXPECT_EQ(s->vertexCount, 4);
    // The empty face is counted too, so there are 3 faces in 4 + 1 + 4 = 9 words: each face is its
    // corner count followed by that many vertex numbers.
    EXPECT_EQ(s->faceCount, 3);
    EXPECT_EQ(s->faceListLength, 9);
    EXPECT_EQ(s->shapeParam1, 7);
    // Element 9 is the x of the fourth vertex, as the coordinates lie three to a vertex: 3 * 3 +
    // 0.
    EXPECT_EQ(s->vertices[9], 1.0f);
    const int32_t faces[9] = {3, 0, 1, 2, 0, 3, 1, 3, 2};
    EXPECT_TRUE(std::equal(faces, faces + 9, s->faceList));
    EXPECT_NE(s->vertexRecords, nullptr);
    EXPECT_EQ(s->shapeColour[0], 10);
    EXPECT_EQ(s->shapeColour[1], 20);
    EXPECT_EQ(s->shapeColour[2], 30);
    EXPECT_EQ(s->hasColour, 1);
    // Edges are the host's own derived data, so a number above zero shows that they were built
    // from the imported faces and not just that the words were copied.
    EXPECT_GT(standin::edgeCount(s), 0);
}

// The face count is kept as stored: words past its faces are carried along,
// and the length word plays no part.
TEST_F(ImportTest, FaceCountAndLengthAreTakenAsStored) {
    // The chunk is written word by word so that its numbers can disagree: length -99, 3 vertices,
    // 1 face, 8 list words. The one face uses words 0 to 3; words 4 to 7 belong to no counted face
    // and must still arrive.
    VorBuilder b;
    b.header().tag("SHAP").tag("GEOM").i32(-99).i32(3).i32(1).i32(8).i32(0);
    for (int i = 0; i < 9; ++i) b.f32(float(i));
    for (int32_t w : {3, 0, 1, 2, 3, 2, 1, 0}) b.i32(w);
    b.tag("ESHA").tag("EOF ");
    ASSERT_EQ(importBytes(b.bytes()), 1);
    HostShape *s = shapes().at(0);
    EXPECT_EQ(s->faceCount, 1);
    EXPECT_EQ(s->faceListLength, 8);
    EXPECT_EQ(s->faceList[7], 0);
}

// The face list is read and checked a piece at a time: faces of every size
// that straddle the pieces come back whole, and a bad index far into the
// list still refuses the chunk.
TEST_F(ImportTest, LongFaceListsAreCheckedAcrossTheirReadPieces) {
    // Seven vertices, so the valid indices are 0 to 6.
    const std::vector<float> xyz = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1};
    std::vector<std::vector<int32_t>> faces;
    // Faces have 3 to 7 corners in turn. Five faces in a row take 4 + 5 + 6 + 7 + 8 = 30 words, so
    // 3000 faces take 18000, which spreads the list over five pieces of 4096 words. The modulo
    // keeps the indices below 7.
    for (int32_t f = 0; f < 3000; ++f) {
        std::vector<int32_t> face;
        for (int32_t k = 0; k < 3 + f % 5; ++k) face.push_back((f + k) % 7);
        faces.push_back(face);
    }
    ASSERT_EQ(
        importBytes(
            VorBuilder().header().tag("SHAP").geom(xyz, faces).tag("ESHA").tag("EOF ").bytes()),
        1);
    HostShape *s = shapes().at(0);
    // Flattens the faces into the stored form, corner count first, to compare the whole list and
    // not just its length.
    std::vector<int32_t> words;
    for (const auto &face : faces) {
        words.push_back(int32_t(face.size()));
        words.insert(words.end(), face.begin(), face.end());
    }
    ASSERT_EQ(s->faceListLength, int32_t(words.size()));
    EXPECT_TRUE(std::equal(words.begin(), words.end(), s->faceList));

    // Empties the scene so that the count below is that of the second import alone. The shape
    // looked at above belongs to the scene that is cleared here and must not be used any more.
    standin::reset();
    // The changed index is word 17999, the very last of the list, so the fault comes up only after
    // four full pieces have passed the check.
    faces.back().back() = 7;  // one past the vertices
    EXPECT_EQ(
        importBytes(
            VorBuilder().header().tag("SHAP").geom(xyz, faces).tag("ESHA").tag("EOF ").bytes()),
        0);
    // The refused chunk does not take its record with it: the shape still reaches the scene, only
    // without vertices.
    ASSERT_EQ(shapes().size(), 1u);
    EXPECT_EQ(shapes()[0]->vertexCount, 0) << "the chunk at fault is not applied";
}

// Faults placed where the list's read pieces (4096 words) meet, and words
// past the counted faces, which are carried along unchecked.
struct FaceListCase {
    // Becomes the last part of the generated test name, so it has to be unique in the suite and
    // made of letters, digits and underscores, as googletest demands.
    const char *name;
    // Change to a list of 1400 triangles over 8 vertices (faces start at
    // multiples of 4: the face at word 4092 ends the first piece, the one
    // at 4096 starts the second); returns the face count to store.
    std::function<int32_t(std::vector<int32_t> &)> change;
    // True when the import must succeed and hand the list over word for word; false when it must
    // fail and leave the shape without vertices.
    bool accepted;
};

// Replaces the list by 1000 quads over the 8 vertices, word `bad` (if any)
// naming vertex 8; returns their count.
int32_t quads(std::vector<int32_t> &w, int bad) {
    // Each quad takes 5 words, so the list is 5000 words long and passes the end of the first
    // piece.
    w.clear();
    for (int32_t f = 0; f < 1000; ++f)
        w.insert(w.end(), {4, f % 8, (f + 1) % 8, (f + 2) % 8, (f + 5) % 8});
    // Vertex 8 is one past the last. The word chosen must not be a multiple of 5, as there it
    // would overwrite a corner count and test something else.
    if (bad >= 0) w[std::size_t(bad)] = 8;
    return 1000;
}

// Joins the import helpers with the case table, so that each list change runs as a test of its own
// with a fresh fixture.
class FaceListTest : public ImportTest, public ::testing::WithParamInterface<FaceListCase> {};

// Builds the sound list of 1400 triangles (5600 words), lets the case change it, and wraps it in a
// "GEOM" chunk written by hand. That way the stored face count is whatever the case returned,
// whether it fits the words or not.
TEST_P(FaceListTest, ListsAreCheckedAcrossTheirReadPieces) {
    std::vector<int32_t> words;
    for (int32_t f = 0; f < 1400; ++f)
        words.insert(words.end(), {3, f % 8, (f + 1) % 8, (f + 3) % 8});
    // Has to run before the chunk head is written: a case may lengthen or replace the list, and
    // both the length word and the list length below are taken from its final size.
    const int32_t faceCount = GetParam().change(words);
    VorBuilder b;
    // The length word covers the four head words after it, the 8 vertices of 12 bytes and the
    // list. For the unchanged list that is 16 + 96 + 4 * 5600 = 22512.
    b.header()
        .tag("SHAP")
        .tag("GEOM")
        .i32(int32_t(16 + 12 * 8 + 4 * words.size()))
        .i32(8)
        .i32(faceCount)
        .i32(int32_t(words.size()))
        .i32(0);
    // 24 floats for 8 vertices. Their values play no part, since only the indices are under test.
    for (int i = 0; i < 24; ++i) b.f32(float(i % 5));
    for (int32_t w : words) b.i32(w);
    const bool accepted = importBytes(b.tag("ESHA").tag("EOF ").bytes()) == 1;
    EXPECT_EQ(accepted, GetParam().accepted);
    // One shape is expected whether the list was accepted or not, so the checks below can look at
    // it in both branches.
    ASSERT_EQ(shapes().size(), 1u);
    if (accepted) {
        ASSERT_EQ(shapes()[0]->faceListLength, int32_t(words.size()));
        EXPECT_TRUE(std::equal(words.begin(), words.end(), shapes()[0]->faceList));
    } else {
        EXPECT_EQ(shapes()[0]->vertexCount, 0) << "the chunk at fault is not applied";
    }
}

// Words 0 to 4095 make the first piece and 4096 opens the second. As the base list has 4 words a
// triangle, triangle 1023 fills words 4092 to 4095 and triangle 1024 words 4096 to 4099; the cases
// change words in and around these two, at the list's end or past the counted faces.
INSTANTIATE_TEST_SUITE_P(
    PieceBoundaries, FaceListTest,
    ::testing::Values(FaceListCase{"Sound", [](std::vector<int32_t> &) { return 1400; }, true},
                      // A quad at 4094 runs from the first piece into the second.
                      FaceListCase{"FaceAcrossThePieces",
                                   [](std::vector<int32_t> &w) {
                                       // The two triangles in words 4092 to 4099 are cut up anew:
                                       // a one-corner face at 4092, which keeps its old corner at
                                       // 4093, then the quad at 4094 with its corners in 4095 to
                                       // 4098.
                                       w[4092] = 1, w[4094] = 4, w[4095] = 0, w[4096] = 1,
                                       w[4097] = 2, w[4098] = 3;
                                       // A face of no corners uses up the word left over, so the
                                       // next triangle still starts at 4100.
                                       w[4099] = 0;
                                       // Two triangles have become three faces, hence one more
                                       // than the 1400 of the base list.
                                       return 1400 + 1;
                                   },
                                   true},
                      FaceListCase{"BadCornerAfterThePieceBoundary",
                                   [](std::vector<int32_t> &w) {
                                       // The layout of the case before, but the quad's third
                                       // corner names vertex 8. The count was read in the first
                                       // piece and the bad corner lies in the second, so the check
                                       // must remember how many corners are still due.
                                       w[4092] = 1, w[4094] = 4, w[4095] = 0, w[4096] = 1,
                                       w[4097] = 8, w[4098] = 3;
                                       w[4099] = 0;
                                       return 1400 + 1;
                                   },
                                   false},
                      FaceListCase{"BadCornerLastOfThePiece",
                                   [](std::vector<int32_t> &w) {
                                       // The last corner of triangle 1023, in the last word of the
                                       // first piece. A negative index has to be refused as well
                                       // as one that is too large.
                                       w[4095] = -1;
                                       return 1400;
                                   },
                                   false},
                      FaceListCase{"BadCornerFirstOfThePiece",
                                   [](std::vector<int32_t> &w) {
                                       // The first corner of triangle 1024. Word 4096 before it
                                       // holds the corner count, so this is the earliest corner of
                                       // the second piece.
                                       w[4097] = 8;
                                       return 1400;
                                   },
                                   false},
                      FaceListCase{"NegativeCornerCount",
                                   [](std::vector<int32_t> &w) {
                                       // The count itself is at fault, and it is the first word of
                                       // the second piece.
                                       w[4096] = -3;
                                       return 1400;
                                   },
                                   false},
                      FaceListCase{"CornerCountPastTheList",
                                   [](std::vector<int32_t> &w) {
                                       // The start of the last triangle: it now claims 4 corners
                                       // with only 3 words left in the list.
                                       w[w.size() - 4] = 4;
                                       return 1400;
                                   },
                                   false},
                      FaceListCase{"FacesOfNoCorners",
                                   [](std::vector<int32_t> &w) {
                                       // Two faces of no corners at the head of the second piece.
                                       // The triangles behind them move on by two words, so the
                                       // list has 5602 words and 1402 faces, and the check must
                                       // step over a zero count without stopping.
                                       w.insert(w.begin() + 4096, {0, 0});
                                       return 1400 + 2;
                                   },
                                   true},
                      FaceListCase{"FewerFacesCountedThanStored",
                                   [](std::vector<int32_t> &w) {
                                       // Both words would be refused in a counted face, one as an
                                       // index and one as a corner count. With 1024 faces counted,
                                       // the check ends at word 4 * 1024 = 4096 and never judges
                                       // them.
                                       w[4097] = 99, w[4100] = -5;
                                       return 1024;  // the faces before word 4096
                                   },
                                   true},
                      FaceListCase{"NoFacesCounted",
                                   [](std::vector<int32_t> &w) {
                                       // An index that would fail in the first face. The negative
                                       // count means no face is checked, so the list is carried
                                       // along as it is.
                                       w[1] = 99;
                                       return -7;
                                   },
                                   true},
                      FaceListCase{"Quads", [](std::vector<int32_t> &w) { return quads(w, -1); },
                                   true},
                      FaceListCase{"QuadWithAnIndexOutOfRange",
                                   [](std::vector<int32_t> &w) { return quads(w, 3003); }, false},
                      FaceListCase{"QuadsThenTriangles",
                                   [](std::vector<int32_t> &w) {
                                       // Copied first, because quads() clears the list it is
                                       // given.
                                       std::vector<int32_t> triangles = w;
                                       // Quad 819 starts at word 5 * 819 = 4095, so its count is
                                       // the last word of the first piece and its corners open the
                                       // second.
                                       quads(w, -1);
                                       // The triangles begin at word 5000, so the size of the
                                       // faces changes in the middle of the second piece. The
                                       // third piece, from word 8192, starts exactly on triangle
                                       // (8192 - 5000) / 4 = 798.
                                       w.insert(w.end(), triangles.begin(), triangles.end());
                                       return 1000 + 1400;
                                   },
                                   true}),
    [](const auto &info) { return std::string(info.param.name); });

// The "SHAP" tag alone is enough for a shape to be made. With no chunk inside, it keeps its empty
// defaults and the import still counts as a success.
TEST_F(ImportTest, ShapeRecordWithoutGeometryGivesAnEmptyMesh) {
    ASSERT_EQ(importBytes(VorBuilder().header().tag("SHAP").tag("ESHA").tag("EOF ").bytes()), 1);
    ASSERT_EQ(shapes().size(), 1u);
    EXPECT_EQ(shapes()[0]->vertexCount, 0);
    EXPECT_EQ(shapes()[0]->hasColour, 0);
}

// Chunks may stand in any order within a record: neither of the two may reset what the other has
// set. The comparisons cover the triangle's 9 coordinates, its 4 list words and the 3 colour
// components.
TEST_F(ImportTest, GeomAndColourInEitherOrder) {
    Bytes a = VorBuilder()
                  .header()
                  .tag("SHAP")
                  .colour(5, 6, 7)
                  .triangle()
                  .tag("ESHA")
                  .tag("SHAP")
                  .triangle()
                  .colour(5, 6, 7)
                  .tag("ESHA")
                  .tag("EOF ")
                  .bytes();
    ASSERT_EQ(importBytes(a), 1);
    ASSERT_EQ(shapes().size(), 2u);
    HostShape *first = shapes()[0], *second = shapes()[1];
    EXPECT_EQ(first->vertexCount, second->vertexCount);
    EXPECT_TRUE(std::equal(first->vertices, first->vertices + 9, second->vertices));
    EXPECT_TRUE(std::equal(first->faceList, first->faceList + 4, second->faceList));
    EXPECT_TRUE(std::equal(first->shapeColour, first->shapeColour + 3, second->shapeColour));
    EXPECT_EQ(first->hasColour, second->hasColour);
}

struct PreambleCase {
    const char *name;
    Bytes preamble;  // everything before the shape records
    // Shapes found after the preamble; 0 where the preamble ends the reading before the shape
    // record is reached.
    std::size_t shapesExpected;
};

// Runs each preamble in front of the same single triangle record.
class PreambleTest : public ImportTest, public ::testing::WithParamInterface<PreambleCase> {};

// The triangle record acts as a probe. If the reader took too many or too few bytes for the
// preamble, it would not stand on the "SHAP" tag and the shape would be missing.
TEST_P(PreambleTest, ShapesFollowThePreamble) {
    Bytes bytes = VorBuilder()
                      .raw(GetParam().preamble)
                      .tag("SHAP")
                      .triangle()
                      .tag("ESHA")
                      .tag("EOF ")
                      .bytes();
    // Expected even where no shape comes out: a tag that is unknown at the place of a record ends
    // the reading quietly and is not treated as damage.
    EXPECT_EQ(importBytes(bytes), 1);
    EXPECT_EQ(shapes().size(), GetParam().shapesExpected);
}

// Versions 2 and 3 have one extra tag after the header. "IDEN" brings a 4-byte value; any other
// tag is used up alone, even "VIEW". Version 1 and the negative version have no such tag, so their
// "VIEW" is read as the view. In the case with every animation record, the records take 12 bytes
// for "WAIT", 20 for "SPIN", 36 for "SCAL" and 20 for "FOGA", tag included; one wrong size would
// lose the shape behind them.
INSTANTIATE_TEST_SUITE_P(
    Versions, PreambleTest,
    ::testing::Values(
        PreambleCase{"Version1", VorBuilder().header(1).view().bytes(), 1},
        PreambleCase{"Version1NoView", VorBuilder().header(1).bytes(), 1},
        PreambleCase{"Version2Iden", VorBuilder().header(2).tag("IDEN").i32(77).view().bytes(), 1},
        PreambleCase{"Version2OtherTagUsedUp", VorBuilder().header(2).tag("XXXX").view().bytes(),
                     1},
        PreambleCase{"Version2TagWithoutValue", VorBuilder().header(2).tag("VIEW").bytes(), 1},
        PreambleCase{"Version3Iden", VorBuilder().header(3).tag("IDEN").i32(1).bytes(), 1},
        PreambleCase{"NegativeVersion", VorBuilder().header(-4).view().bytes(), 1},
        // In a version 1 file "IDEN" stands where a record starts: reading ends.
        PreambleCase{"Version1IdenEndsReading", VorBuilder().header(1).tag("IDEN").i32(1).bytes(),
                     0},
        PreambleCase{"SeveralAnimationBlocks",
                     VorBuilder().header().view().anim(0).anim(2).anim(1).bytes(), 1},
        PreambleCase{"EmptyAnimationBlock",
                     VorBuilder().header().tag("ANIM").i32(0).i32(0).tag("EANI").bytes(), 1},
        PreambleCase{"EveryAnimationRecord",
                     VorBuilder()
                         .header()
                         .tag("ANIM")
                         .i32(0)
                         .i32(0)
                         .tag("WAIT")
                         .i32(0)
                         .i32(0)
                         .tag("SPIN")
                         .i32(0)
                         .i32(0)
                         .i32(1)
                         .i32(2)
                         .tag("SCAL")
                         .i32(0)
                         .i32(0)
                         .f32(1)
                         .f32(2)
                         .f32(3)
                         .f32(4)
                         .f32(5)
                         .f32(6)
                         .tag("FOGA")
                         .i32(0)
                         .i32(0)
                         .f32(1)
                         .f32(2)
                         .tag("EANI")
                         .bytes(),
                     1},
        // An unknown record ends its block after the head; reading goes on from there.
        PreambleCase{
            "UnknownAnimationRecordEndsBlock",
            VorBuilder().header().tag("ANIM").i32(0).i32(0).tag("ZZZZ").i32(0).i32(0).bytes(), 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ImportTest, MoveRecordSizes) {
    // n = 0 takes 20 bytes, n = 2 takes 44: the shape after them is found.
    for (int n : {0, 2}) {
        VorBuilder b;
        b.header().tag("ANIM").i32(0).i32(0);
        // Measured from before the tag, so the 20 bytes are the tag and four words, and each
        // triple adds 12.
        const std::size_t start = b.size();
        b.tag("MOVE").i32(0).i32(0).i32(0).i32(n);
        for (int i = 0; i < 3 * n; ++i) b.f32(0.5f);
        EXPECT_EQ(b.size() - start, std::size_t(20 + 12 * n));
        b.tag("EANI").tag("SHAP").triangle().tag("ESHA").tag("EOF ");
        EXPECT_EQ(importBytes(b.bytes()), 1);
    }
    // One shape from each pass of the loop, as the scene is not reset between the two imports.
    EXPECT_EQ(shapes().size(), 2u);
}

// ---- counts that size nothing, taken as stored ---------------------------

struct StoredCountCase {
    // One odd count and what must come of it. The preamble and the chunks write into the file
    // under test, and the check then looks at the first shape only; the shape behind it is checked
    // alike for each case.
    const char *name;
    std::function<void(VorBuilder &)> preamble;  // after the header
    std::function<void(VorBuilder &)> chunks;    // of the first shape record
    std::function<void(HostShape *)> check;      // of the first shape
};

// Gives the count cases the import helpers and a fresh scene each.
class StoredCountTest : public ImportTest, public ::testing::WithParamInterface<StoredCountCase> {};

// The odd count reads as stored, the import reads through, and the shape
// record after it comes back whole.
TEST_P(StoredCountTest, ReadingGoesOn) {
    // The file is a view, the case's preamble, a record with the case's chunks and then an
    // ordinary coloured triangle. That last record is the proof that the reader stayed in step.
    const StoredCountCase &c = GetParam();
    VorBuilder b;
    b.header().view();
    c.preamble(b);
    b.tag("SHAP");
    c.chunks(b);
    b.tag("ESHA").tag("SHAP").colour(4, 5, 6).triangle().tag("ESHA").tag("EOF ");
    ASSERT_EQ(importBytes(b.bytes()), 1) << readCorruptReason();
    ASSERT_EQ(shapes().size(), 2u);
    // A fatal check inside this call leaves only the function it stands in, so the checks of the
    // second shape below still run.
    c.check(shapes()[0]);
    EXPECT_EQ(shapes()[1]->vertexCount, 3);
    EXPECT_EQ(shapes()[1]->faceCount, 1);
    EXPECT_EQ(shapes()[1]->hasColour, 1);
}

// The mesh the host generates for a shape: vertices and faces.
std::pair<int32_t, int32_t> generatedCounts(HostShape *shape) {
    // A pair of -1 stands for no mesh at all, which keeps it apart from a mesh that is there but
    // empty, reported as 0 and 0. A face count below zero is reported as 0, so callers compare
    // usable faces.
    GeneratedMesh *mesh = Generate_New(shape, 0, nullptr);
    if (!mesh) return {-1, -1};
    std::pair<int32_t, int32_t> counts{mesh->vertexCount,
                                       mesh->faceCount > 0 ? mesh->faceCount : 0};
    // The counts are copied out before this, since the mesh must not be read once it is closed.
    Generate_Close(mesh);
    return counts;
}

// Writes a patch whose knots are one running count over both directions: with ku = 1 and kv = 4
// the u knots are 0 and the v knots 1, 2, 3, 4. The word 1 after the knot counts says that points
// carry weights, hence 4 floats a point. If nu or nv is 0, no point is written.
void patchChunk(VorBuilder &b, int32_t nu, int32_t nv, int32_t ku, int32_t kv) {
    b.tag("NURB").i32(0).i32(nu).i32(nv).i32(ku).i32(kv).i32(1).i32(0).i32(0);
    for (int32_t k = 0; k < ku + kv; ++k) b.f32(float(k));
    for (int32_t p = 0; p < nu * nv * 4; ++p) b.f32(1);
}

// Expects the counts as stored and the last knot of each direction. Since patchChunk numbers the
// knots straight through, the last v knot is ku + kv - 1, which shows that the v knots were read
// from behind the u knots and not from the start.
void checkEmptyPatch(HostShape *s, int32_t nu, int32_t nv, int32_t ku, int32_t kv) {
    ASSERT_NE(s->patch, nullptr);
    EXPECT_EQ(s->status & HOST_STATUS_PATCH, HOST_STATUS_PATCH);
    EXPECT_EQ(s->patch->nu, nu);
    EXPECT_EQ(s->patch->nv, nv);
    EXPECT_EQ(s->patch->ku, ku);
    EXPECT_EQ(s->patch->kv, kv);
    EXPECT_EQ(s->patch->uKnots[ku - 1], float(ku - 1));
    EXPECT_EQ(s->patch->vKnots[kv - 1], float(ku + kv - 1));
    // Zero and zero, not the -1 pair: the host does hand back a mesh, with nothing in it.
    EXPECT_EQ(generatedCounts(s), std::make_pair(0, 0)) << "no mesh for a patch without points";
}

// For the cases whose odd count lies in the shape record, so that it follows the view directly.
void noPreamble(VorBuilder &) {}

// The patches without points still have enough knots: 1 knot for 0 points and 4 for 2, or 5 for 3
// and 2 for 0. With the degree being knots - points - 1, none falls below 0, which sets these
// cases apart from the refused patches further down.
INSTANTIATE_TEST_SUITE_P(
    Counts, StoredCountTest,
    ::testing::Values(
        // A negative face count: stored as read, and no faces for the host
        // (edges, vertex records, the generated mesh).
        StoredCountCase{"NegativeFaceCount", noPreamble,
                        [](VorBuilder &b) {
                            // Length 0, 3 vertices, -2 faces, 4 list words. The list is still
                            // there in the file and has to be read, or the next record would be
                            // looked for in the wrong place.
                            b.tag("GEOM").i32(0).i32(3).i32(-2).i32(4).i32(0);
                            for (float c : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) b.f32(c);
                            b.i32(3).i32(0).i32(1).i32(2);
                        },
                        [](HostShape *s) {
                            EXPECT_EQ(s->faceCount, -2);
                            EXPECT_EQ(s->faceListLength, 4);
                            EXPECT_EQ(s->vertexCount, 3);
                            EXPECT_EQ(standin::edgeCount(s), 0);
                            ASSERT_NE(s->vertexRecords, nullptr);
                            const std::vector<uint8_t> zero(20, 0);
                            // Compares the first 12 bytes of the first vertex record, three
                            // floats. As bytes are compared, the normal must be plain zeros; a
                            // negative zero would fail.
                            EXPECT_EQ(std::memcmp(s->vertexRecords, zero.data(), 12), 0)
                                << "a vertex on no face has a zero normal";
                            EXPECT_EQ(generatedCounts(s), std::make_pair(3, 0));
                        }},
        StoredCountCase{"NoPointsInU", noPreamble, [](VorBuilder &b) { patchChunk(b, 0, 2, 1, 4); },
                        [](HostShape *s) { checkEmptyPatch(s, 0, 2, 1, 4); }},
        StoredCountCase{"NoPointsInV", noPreamble, [](VorBuilder &b) { patchChunk(b, 3, 0, 5, 2); },
                        [](HostShape *s) { checkEmptyPatch(s, 3, 0, 5, 2); }},
        // A negative point count in a "MOVE" record reads no triples.
        StoredCountCase{"NegativeMoveCount",
                        [](VorBuilder &b) {
                            // The "WAIT" record directly behind the count is found only if -5
                            // neither reads triples nor moves the reader back.
                            b.tag("ANIM").i32(0).i32(0).tag("MOVE").i32(0).i32(0).i32(0).i32(-5);
                            b.tag("WAIT").i32(0).i32(0).tag("EANI");
                        },
                        [](VorBuilder &b) { b.triangle(); },
                        [](HostShape *s) { EXPECT_EQ(s->vertexCount, 3); }}),
    [](const auto &info) { return std::string(info.param.name); });

// The chunk has a fixed part of 16 bytes, 3 single bytes and 36 bytes, then a length and that many
// bytes of data. Nothing of it shows in the shape, so the colour chunk behind it is what tells
// whether the step over it was right.
TEST_F(ImportTest, TextureBufferChunkIsPassedOverByItsLength) {
    VorBuilder b;
    b.header().tag("SHAP").tag("TXBU");
    for (int i = 0; i < 4; ++i) b.i32(i);
    b.byte(1).byte(2).byte(3);
    for (int i = 0; i < 9; ++i) b.i32(i);
    b.i32(5).fill(5, 0xEE);  // the next tag stands 5 bytes on, off the 4-byte grid
    b.colour(1, 2, 3).tag("ESHA").tag("EOF ");
    ASSERT_EQ(importBytes(b.bytes()), 1);
    ASSERT_EQ(shapes().size(), 1u);
    EXPECT_EQ(shapes()[0]->shapeColour[2], 3);
}

// An unknown tag has no length the reader could use, so it goes on with the next four bytes.
// "TX2Q" shares three letters with the known "TX2D" and must not be taken for it.
TEST_F(ImportTest, UnknownTagInsideAShapeCostsFourBytes) {
    Bytes bytes = VorBuilder()
                      .header()
                      .tag("SHAP")
                      .tag("ABCD")
                      .tag("TX2Q")
                      .colour(9, 9, 9)
                      .tag("ESHA")
                      .tag("EOF ")
                      .bytes();
    ASSERT_EQ(importBytes(bytes), 1);
    ASSERT_EQ(shapes().size(), 1u);
    EXPECT_EQ(shapes()[0]->shapeColour[0], 9);
}

TEST_F(ImportTest, MappingChunkIsSkippedWhole) {
    // Length 0 has no data at all, and 7 and 1001 leave the next tag at an offset that is no
    // multiple of 4 from the chunk's data. The geometry after the chunk must be found in each
    // case.
    for (int32_t length : {0, 7, 8, 1001}) {
        Bytes bytes = VorBuilder()
                          .header()
                          .tag("SHAP")
                          .colour(4, 4, 4)
                          .mapp(length)
                          .triangle()
                          .tag("ESHA")
                          .tag("EOF ")
                          .bytes();
        EXPECT_EQ(importBytes(bytes), 1) << length;
    }
    // One shape for each of the four lengths, gathered over the loop.
    ASSERT_EQ(shapes().size(), 4u);
    for (HostShape *s : shapes()) EXPECT_EQ(s->vertexCount, 3);
}

// Checks how a patch is laid out in memory. Its status has both the patch and the mesh bit.
TEST_F(ImportTest, PatchRecordBuildsAPatch) {
    Bytes bytes = VorBuilder().header().tag("SHAP").patch(0, 0).tag("ESHA").tag("EOF ").bytes();
    ASSERT_EQ(importBytes(bytes), 1);
    ASSERT_EQ(shapes().size(), 1u);
    HostShape *s = shapes()[0];
    ASSERT_NE(s->patch, nullptr);
    EXPECT_EQ(s->status & (HOST_STATUS_PATCH | HOST_STATUS_MESH),
              HOST_STATUS_PATCH | HOST_STATUS_MESH);
    EXPECT_EQ(s->shapeParam1, 5);  // zero stands for 5
    EXPECT_EQ(s->shapeParam2, 5);
    EXPECT_EQ(s->patch->degreeU, 1);
    EXPECT_EQ(s->patch->degreeV, 1);
    EXPECT_EQ(s->patch->last, 0);
    // File order is v outermost: file point p is (i, j) = (p % 2, p / 2).
    for (int p = 0; p < 4; ++p) {
        const int i = p % 2, j = p / 2;
        // A row of points belongs to one i and holds 3 floats for each j. File point 1 is i = 1, j
        // = 0 and lands in points[1][0]; file point 2 is i = 0, j = 1 and lands in points[0][3].
        EXPECT_EQ(s->patch->points[i][3 * j], float(p));
        EXPECT_EQ(s->patch->points[i][3 * j + 1], float(p) + 0.5f);
    }
    // The rows lie in one block behind a table with one entry more than there are rows. Entry 2
    // marks the end of the block: 2 rows * 2 points * 3 floats = 12, and 2 * 2 = 4 for the
    // weights.
    EXPECT_EQ(s->patch->points[2], s->patch->points[0] + 12);
    EXPECT_EQ(s->patch->weights[2], s->patch->weights[0] + 4);
}

TEST_F(ImportTest, PatchWithoutWeightsGetsUnitWeights) {
    VorBuilder b;
    // 2 x 2 points with 4 knots each way. The 0 after the knot counts says that no weights are
    // stored, so a point takes 3 floats here; the last two words are the steps, 8 and 0.
    b.header().tag("SHAP").tag("NURB").i32(0).i32(2).i32(2).i32(4).i32(4).i32(0).i32(8).i32(0);
    // Integer division gives the knots 0, 0, 1, 1 for each direction.
    for (int k = 0; k < 8; ++k) b.f32(k < 4 ? float(k / 2) : float((k - 4) / 2));
    for (int p = 0; p < 4; ++p) b.f32(float(p)).f32(0).f32(0);
    b.tag("ESHA").tag("EOF ");
    ASSERT_EQ(importBytes(b.bytes()), 1);
    HostShape *s = shapes().at(0);
    ASSERT_NE(s->patch, nullptr);
    // Reads all four weights through the first row, which relies on the rows lying one behind the
    // other.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(s->patch->weights[0][k], 1.0);
    // Row 1, second point: i = 1 and j = 1, so file point 2 * 1 + 1 = 3, whose x is 3.
    EXPECT_EQ(s->patch->points[1][3], 3.0f);
    EXPECT_EQ(s->shapeParam1, 8);
    // Each step count is treated by itself: the 8 is kept while the 0 becomes 5.
    EXPECT_EQ(s->shapeParam2, 5);
}

// ---- export, then import -------------------------------------------------

class RoundTripTest : public ImportTest {
   protected:
    // Runs the real exporter over the list and returns the path of the file. The array and the
    // text are made here and stay ours, so both are freed here after the call. The file name is
    // fixed, so a second export in one test would replace the first.
    std::string exportScene(const std::vector<HostShape *> &list) {
        std::string path = dir_.file("round.v3d");
        HostShape **array = standin::newArray(list);
        char *text = standin::newText(path);
        // The leading :: is needed, as the member function of the same name hides the global one.
        EXPECT_TRUE(::exportScene(&state_, array, text));
        Free(text);
        Free(array);
        return path;
    }
};

// Uses 3 x 2 points and different degrees, so that mixing up the two directions on either way
// would show. The originals stay in the scene and are compared with the imported copies.
TEST_F(RoundTripTest, PatchAndMeshComeBackInFileOrder) {
    HostShape *group = standin::newShape(HOST_STATUS_GROUP, "g");
    HostShape *mesh = standin::newShape(HOST_STATUS_MESH, "m");
    standin::setMesh(mesh, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1}, {{0, 1, 2}, {0, 2, 3, 1}});
    mesh->shapeColour[1] = 77;
    HostShape *patch = standin::newShape(HOST_STATUS_MESH, "p");
    // Six points of x, y, z and weight. Fractions such as 0.1 and 1/3 have no exact binary form,
    // so a value rounded on the way would not compare equal.
    std::vector<float> points;
    for (int k = 0; k < 6; ++k)
        points.insert(points.end(),
                      {0.1f * float(k), 1.0f / 3.0f, float(k), 0.25f + 0.1f * float(k)});
    standin::setPatch(patch, 3, 2, {0, 0, 0.3, 1, 1}, {0, 0, 1.0 / 3.0, 1, 1}, points);
    patch->status |= HOST_STATUS_MESH;
    patch->shapeParam1 = 11;
    patch->shapeParam2 = 12;
    standin::appendChild(group, mesh);
    standin::appendChild(group, patch);
    standin::appendTopLevel(group);

    std::string path = exportScene({group});
    ASSERT_EQ(importFile(path), 1);
    std::vector<HostShape *> all = shapes();
    ASSERT_EQ(all.size(), 3u);  // the group, then its two leaves flattened
    HostShape *m = all[1], *p = all[2];
    EXPECT_EQ(m->vertexCount, 4);
    EXPECT_EQ(m->faceCount, 2);
    // 4 vertices make 12 floats, and a triangle and a quad make 4 + 5 = 9 list words.
    EXPECT_TRUE(std::equal(mesh->vertices, mesh->vertices + 12, m->vertices));
    EXPECT_TRUE(std::equal(mesh->faceList, mesh->faceList + 9, m->faceList));
    EXPECT_EQ(m->shapeColour[1], 77);

    ASSERT_NE(p->patch, nullptr);
    // a is the patch that was exported, b the one read back.
    const PatchRecord &a = *patch->patch, &b = *p->patch;
    EXPECT_EQ(b.nu, 3);
    EXPECT_EQ(b.nv, 2);
    EXPECT_EQ(b.ku, 5);
    EXPECT_EQ(b.kv, 5);
    // Knots less points less one: 5 - 3 - 1 = 1 for u and 5 - 2 - 1 = 2 for v.
    EXPECT_EQ(b.degreeU, 1);
    EXPECT_EQ(b.degreeV, 2);
    for (int k = 0; k < 5; ++k) {
        // The knots are doubles in memory but floats in the file. The original is rounded to float
        // first and then compared exactly: 1/3 comes back as the nearest float, not as the double
        // it started from.
        EXPECT_EQ(b.uKnots[k], double(float(a.uKnots[k])));
        EXPECT_EQ(b.vKnots[k], double(float(a.vKnots[k])));
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) {
            for (int c = 0; c < 3; ++c) EXPECT_EQ(b.points[i][3 * j + c], a.points[i][3 * j + c]);
            // The weights are rounded in the same way, while the point coordinates above are
            // floats already and come back unchanged.
            EXPECT_EQ(b.weights[i][j], double(float(a.weights[i][j])));
        }
    EXPECT_EQ(p->shapeParam1, 11);
    EXPECT_EQ(p->shapeParam2, 12);
}

// A compressed stream damaged two thirds of the way in, after many whole
// shape records: the last read reports an error, so the import adds
// nothing -- unless the host asks it to salvage, when the shapes decoded
// before the damage are kept.
TEST_F(RoundTripTest, DamagedCompressedStreamAddsNothingUnlessTheHostAsksToSalvage) {
    VorBuilder b;
    b.header().view();
    for (int i = 0; i < 3000; ++i) b.tag("SHAP").colour(1, 2, 3, 4).triangle().tag("ESHA");
    const Bytes bytes = b.tag("EOF ").bytes();
    const std::string packed = dir_.file("damaged.v3d.gz");
    gzFile gz = gzopen(packed.c_str(), "wb");
    ASSERT_NE(gz, nullptr);
    ASSERT_EQ(gzwrite(gz, bytes.data(), unsigned(bytes.size())), int(bytes.size()));
    // Closing writes out what zlib still holds, so the file must not be read or changed before
    // this.
    ASSERT_EQ(gzclose(gz), Z_OK);
    Bytes compressed = readFileBytes(packed);
    // An XOR with a value other than zero changes each of the 16 bytes, whatever it was. The start
    // of the stream stays whole, so there is good data before the damage.
    for (std::size_t i = compressed.size() * 2 / 3; i < compressed.size() * 2 / 3 + 16; ++i)
        compressed[i] ^= 0x5A;
    writeFileBytes(packed, compressed);

    EXPECT_EQ(importFile(packed), 0);
    EXPECT_TRUE(shapes().empty());
    EXPECT_EQ(standin::diagnostics(), hostShouldHear({"compressed data damaged (0 shapes kept)"}));

    if (!hostOffersServices()) return;  // a strict host cannot ask to salvage
    standin::setSalvageRequested(true);
    // Salvaging changes what is kept, not the result: the import still reports failure.
    EXPECT_EQ(importFile(packed), 0);
    const std::size_t kept = shapes().size();
    // Wide bounds, because how far the data decode before the damage is noticed depends on the
    // compressor.
    EXPECT_GT(kept, 100u);
    EXPECT_LT(kept, 3000u);
    // The messages add up over both imports, so the second one is this import's.
    ASSERT_EQ(standin::diagnostics().size(), 2u);
    // The data end inside a record: that shape is the one kept in part.
    EXPECT_EQ(standin::diagnostics()[1], "compressed data damaged (" + std::to_string(kept - 1) +
                                             " shapes kept whole, 1 in part)");
}

// The same bytes are imported once plain and once compressed, and both copies are compared with
// the mesh they came from.
TEST_F(RoundTripTest, GzipCopyImportsLikeThePlainFile) {
    HostShape *mesh = standin::newShape(HOST_STATUS_MESH, "m");
    std::vector<float> xyz;
    std::vector<std::vector<int32_t>> faces;
    // A strip of triangles: each vertex from the third on closes one, so 3000 vertices give 2998
    // faces and 4 * 2998 = 11992 list words. With 36000 bytes of coordinates the file is well past
    // two load steps of 16000 bytes.
    for (int i = 0; i < 3000; ++i) {
        xyz.insert(xyz.end(), {float(i), float(i % 7), float(i % 13)});
        if (i >= 2) faces.push_back({i - 2, i - 1, i});
    }
    standin::setMesh(mesh, xyz, faces);
    standin::appendTopLevel(mesh);
    std::string plain = exportScene({mesh});
    Bytes bytes = readFileBytes(plain);
    ASSERT_GT(bytes.size(), 32000u);  // several load steps

    std::string packed = dir_.file("round.v3d.gz");
    gzFile gz = gzopen(packed.c_str(), "wb");
    ASSERT_NE(gz, nullptr);
    ASSERT_EQ(gzwrite(gz, bytes.data(), unsigned(bytes.size())), int(bytes.size()));
    ASSERT_EQ(gzclose(gz), Z_OK);
    // Makes sure that the second file really is compressed; otherwise both imports would take the
    // same way.
    ASSERT_LT(readFileBytes(packed).size(), bytes.size());

    ASSERT_EQ(importFile(plain), 1);
    ASSERT_EQ(importFile(packed), 1);
    std::vector<HostShape *> all = shapes();
    // The mesh built above, then the copy from the plain file and the one from the packed file.
    ASSERT_EQ(all.size(), 3u);
    for (HostShape *s : {all[1], all[2]}) {
        ASSERT_EQ(s->vertexCount, 3000);
        ASSERT_EQ(s->faceListLength, 4 * 2998);
        EXPECT_TRUE(std::equal(mesh->vertices, mesh->vertices + 9000, s->vertices));
        EXPECT_TRUE(std::equal(mesh->faceList, mesh->faceList + 4 * 2998, s->faceList));
    }
}

TEST_F(ImportTest, FileOfExactlyOneLoadStep) {
    // Unknown tags of four bytes fill the record up to 15992 bytes, and the two closing tags bring
    // the file to 16000, one load step. The data then end exactly where the step does, with no
    // short read to show it.
    VorBuilder b;
    b.header().tag("SHAP").triangle();
    while (b.size() < 16000 - 8) b.tag("PADS");
    b.tag("ESHA").tag("EOF ");
    // Guards the premise: if the header or the triangle changed to a size that is no multiple of
    // 4, the padding would overshoot and the case would no longer test the boundary.
    ASSERT_EQ(b.size(), 16000u);
    ASSERT_EQ(importBytes(b.bytes()), 1);
    ASSERT_EQ(shapes().size(), 1u);
    EXPECT_EQ(shapes()[0]->vertexCount, 3);
}

// ---- data that end early or do not hold together -------------------------

struct MalformedCase {
    const char *name;
    Bytes bytes;
    // Counts the record at fault too, if its "SHAP" tag was read, since that shape is handed to
    // the scene with what it had.
    std::size_t shapesKept;
    // More than 0 where the fault lies behind the geometry or where a mesh cut short keeps its
    // whole vertices; 0 where the geometry chunk was dropped.
    int32_t lastVertexCount;  // of the last shape kept
    bool lastHasColour;
    bool faultInRecord = true;  // the fault lies inside the last record kept
};

// Runs each damaged file through the same checks.
class MalformedTest : public ImportTest, public ::testing::WithParamInterface<MalformedCase> {};

// Checks three things for each file: the import fails with a reason, the host's last message has
// the right count of shapes, and the shapes kept are consistent enough to be walked.
TEST_P(MalformedTest, ChunkAtFaultIsDroppedAndEarlierShapesKept) {
    const MalformedCase &c = GetParam();
    EXPECT_EQ(importBytes(c.bytes), 0);
    EXPECT_NE(readCorruptReason(), nullptr);
    // The host is told where and why, with the shapes kept.
    // (Warnings of what was left out on the way may come before it.)
    // A strict host offers no diagnostic service and hears nothing.
    const std::vector<std::string> said = standin::diagnostics();
    if (hostOffersServices()) {
        ASSERT_FALSE(said.empty());
        // All messages but the last must start with "warning: "; the search at position 0 only is
        // a test of the beginning.
        for (std::size_t i = 0; i + 1 < said.size(); ++i)
            EXPECT_EQ(said[i].rfind("warning: ", 0), 0u) << said[i];
        const std::string &last = said.back();
        EXPECT_EQ(last.rfind("damaged at byte ", 0), 0u) << last;
        // The record at fault, handed to the scene, is the one kept in part.
        const bool inPart = c.faultInRecord && c.shapesKept > 0;
        // With 2 shapes kept and the fault in the second, the message ends in " (1 shape kept
        // whole, 1 in part)". If the fault lies outside a record, it ends in " (2 shapes kept)",
        // and with nothing kept in " (0 shapes kept)".
        const std::size_t whole = c.shapesKept - (inPart ? 1 : 0);
        const std::string kept =
            !inPart ? " (" + std::to_string(c.shapesKept) +
                          (c.shapesKept == 1 ? " shape kept)" : " shapes kept)")
                    : " (" + std::to_string(whole) + (whole == 1 ? " shape" : " shapes") +
                          " kept whole, 1 in part)";
        // Compares the end of the message only, as the byte offset and the reason before it differ
        // from case to case. The minimum keeps the start position from wrapping when the message
        // is shorter than the expected ending.
        EXPECT_EQ(last.substr(last.size() - std::min(last.size(), kept.size())), kept);
    } else {
        EXPECT_TRUE(said.empty());
    }
    std::vector<HostShape *> all = shapes();
    ASSERT_EQ(all.size(), c.shapesKept);
    if (!all.empty()) {
        HostShape *last = all.back();
        EXPECT_EQ(last->vertexCount, c.lastVertexCount);
        // Only this case has a face count worth pinning down: two faces are stored as the count,
        // but one is complete.
        if (std::string(c.name) == "FacesCutShort") {
            EXPECT_EQ(last->faceCount, 1);
        }
        EXPECT_EQ(last->hasColour != 0, c.lastHasColour);
        // Whatever is kept can be walked.
        for (HostShape *s : all) {
            // Position of the current face's corner count in the list. Each face must leave room
            // for its corners, and the next one starts n + 1 words on.
            int32_t at = 0;
            for (int32_t f = 0; f < s->faceCount; ++f) {
                ASSERT_LT(at, s->faceListLength);
                int32_t n = s->faceList[at];
                ASSERT_LE(n, s->faceListLength - at - 1);
                for (int32_t k = 1; k <= n; ++k) ASSERT_LT(s->faceList[at + k], s->vertexCount);
                at += n + 1;
            }
        }
    }
}

// Two shape records before the one at fault: a triangle, then a coloured
// record that receives the faulty chunk.
VorBuilder goodThenColoured() {
    VorBuilder b;
    b.header(2).tag("IDEN").i32(0).view().tag("SHAP").triangle().tag("ESHA");
    // The second record is left open, so the caller adds the faulty chunk and, if wanted, the end
    // tags. Its colour comes before the fault, which is why the cases built on it expect the
    // colour to survive.
    b.tag("SHAP").colour(1, 2, 3);
    return b;
}

// Writes a geometry head with counts that need not match the data, then the tail as raw words.
// Floats in the tail have to be given by their bit patterns. The two closing tags also count as 8
// bytes of data for a chunk that asks for more than it has.
Bytes geomHead(int32_t v, int32_t f, int32_t w, const std::vector<int32_t> &tail) {
    VorBuilder b = goodThenColoured();
    b.tag("GEOM").i32(0).i32(v).i32(f).i32(w).i32(0);
    for (int32_t word : tail) b.i32(word);
    return b.tag("ESHA").tag("EOF ").bytes();
}

// Like geomHead, for a patch with weights, followed by zero floats for knots and points. A sound 2
// x 2 patch with 4 knots each way needs 8 + 16 = 24. Cases with too few knots get at least what
// their counts ask for, so it is the count that is refused; the one with 20 floats stays short
// even with the two closing tags read as data.
Bytes nurbHead(int32_t nu, int32_t nv, int32_t ku, int32_t kv, int extraFloats) {
    VorBuilder b = goodThenColoured();
    b.tag("NURB").i32(0).i32(nu).i32(nv).i32(ku).i32(kv).i32(1).i32(0).i32(0);
    for (int i = 0; i < extraFloats; ++i) b.f32(0);
    return b.tag("ESHA").tag("EOF ").bytes();
}

// Three vertices as raw words, then the face words. 0x3F800000 is the bit pattern of 1.0f, so the
// vertices are (0,0,0), (1,0,0) and (0,1,0) and the valid indices 0 to 2.
std::vector<int32_t> triangleWords(std::vector<int32_t> faces) {
    std::vector<int32_t> words = {0, 0, 0, 0x3F800000, 0, 0, 0, 0x3F800000, 0};
    words.insert(words.end(), faces.begin(), faces.end());
    return words;
}

// Some counts are picked to upset the arithmetic. 0x40000000 face words are 2^32 bytes, which is 0
// in 32 bits. -3 times -3 points is a positive 9, so the sign must be tested on each count.
// 0x40000000 squared, with 16 bytes a point, is 2^64. With 1000 vertices asked for, the 3 words
// and 2 tags present make one whole vertex and part of another. "NoTrailer" ends after a closed
// record, so neither of its shapes is kept in part.
INSTANTIATE_TEST_SUITE_P(
    Inputs, MalformedTest,
    ::testing::Values(
        MalformedCase{"TruncatedHeader", Bytes{'A', 'V', 'O', 'R', 0, 0}, 0, 0, false},
        MalformedCase{"TruncatedView", VorBuilder().header().tag("VIEW").f32(1).bytes(), 0, 0,
                      false},
        MalformedCase{"TruncatedIden", VorBuilder().header(2).tag("IDEN").bytes(), 0, 0, false},
        MalformedCase{"MoveCountBeyondData",
                      VorBuilder()
                          .header()
                          .tag("ANIM")
                          .i32(0)
                          .i32(0)
                          .tag("MOVE")
                          .i32(0)
                          .i32(0)
                          .i32(0)
                          .i32(0x7FFFFFFF)
                          .tag("EANI")
                          .tag("SHAP")
                          .tag("ESHA")
                          .bytes(),
                      0, 0, false},
        MalformedCase{"AnimationWithoutEnd",
                      VorBuilder().header().tag("ANIM").i32(0).i32(0).bytes(), 0, 0, false},
        // Cut short: the vertices read in full are kept (here one).
        MalformedCase{"VerticesBeyondData", geomHead(1000, 0, 0, {1, 2, 3}), 2, 1, true},
        // Cut short in the face list (the trailer's two tags the last words
        // read): the vertices and the one complete face among them are kept.
        MalformedCase{"FacesCutShort", geomHead(3, 2, 10, triangleWords({3, 0, 1, 2, 3, 0})), 2, 3,
                      true},
        MalformedCase{"VertexCountNegative", geomHead(-1, 0, 0, {}), 2, 0, true},
        MalformedCase{"FaceWordsNegative", geomHead(0, 0, -4, {}), 2, 0, true},
        MalformedCase{"FaceWordsBeyondData", geomHead(0, 0, 0x40000000, {}), 2, 0, true},
        MalformedCase{"IndexOutsideVertices", geomHead(3, 1, 4, triangleWords({3, 0, 1, 3})), 2, 0,
                      true},
        MalformedCase{"IndexNegative", geomHead(3, 1, 4, triangleWords({3, 0, -1, 2})), 2, 0, true},
        MalformedCase{"FaceOverrunsList", geomHead(3, 1, 4, triangleWords({4, 0, 1, 2})), 2, 0,
                      true},
        MalformedCase{"MoreFacesThanWords", geomHead(3, 2, 4, triangleWords({3, 0, 1, 2})), 2, 0,
                      true},
        MalformedCase{"NegativeCornerCount", geomHead(3, 1, 4, triangleWords({-1, 0, 1, 2})), 2, 0,
                      true},
        MalformedCase{"PatchTooFewUKnots", nurbHead(2, 2, 2, 4, 24), 2, 0, true},
        MalformedCase{"PatchTooFewVKnots", nurbHead(2, 2, 4, 1, 24), 2, 0, true},
        MalformedCase{"PatchNoPointsNoKnots", nurbHead(0, 2, 0, 4, 4), 2, 0, true},
        MalformedCase{"PatchNegativeCounts", nurbHead(-3, -3, 4, 4, 8), 2, 0, true},
        MalformedCase{"PatchProductOverflows",
                      nurbHead(0x40000000, 0x40000000, 0x7FFFFFFF, 0x7FFFFFFF, 8), 2, 0, true},
        MalformedCase{"PatchPointsBeyondData", nurbHead(2, 2, 4, 4, 20), 2, 0, true},
        MalformedCase{"EndsAfterMapping", goodThenColoured().mapp(3).bytes(), 2, 0, true},
        MalformedCase{"TruncatedColour", goodThenColoured().tag("COLR").byte(1).bytes(), 2, 0,
                      true},
        MalformedCase{"ShapeWithoutEnd", goodThenColoured().triangle().bytes(), 2, 3, true},
        MalformedCase{"NoTrailer", goodThenColoured().tag("ESHA").bytes(), 2, 0, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

// A skipped chunk still needs a sound length: one below zero or past the end of the data ends the
// import, although nothing in the chunk would have been used.
TEST_F(ImportTest, NegativeAndOversizedLengthsInSkippedChunks) {
    struct Case {
        const char *name;
        Bytes bytes;
    };
    // 20 words, the length under test and 8 bytes of data. Only 16 bytes follow the length word,
    // tags included, so a length above that lies beyond the data.
    auto mappWithLength = [](int32_t length) {
        VorBuilder b = goodThenColoured();
        b.tag("MAPP");
        for (int i = 0; i < 20; ++i) b.i32(0);
        return b.i32(length).fill(8, 0).tag("ESHA").tag("EOF ").bytes();
    };
    // The same idea for the texture buffer chunk, whose length stands behind 16, 3 and 36 bytes.
    // The -8 would lead back into the chunk itself.
    auto txbuWithLength = [](int32_t length) {
        VorBuilder b = goodThenColoured();
        b.tag("TXBU");
        for (int i = 0; i < 4; ++i) b.i32(0);
        b.byte(0).byte(0).byte(0);
        for (int i = 0; i < 9; ++i) b.i32(0);
        return b.i32(length).fill(8, 0).tag("ESHA").tag("EOF ").bytes();
    };
    const Case cases[] = {{"MappNegative", mappWithLength(-1)},
                          {"MappBeyond", mappWithLength(0x7FFFFFFF)},
                          {"TxbuNegative", txbuWithLength(-8)},
                          {"TxbuBeyond", txbuWithLength(1000)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the scene so that each case counts just its own two shapes: the sound triangle
        // and the record whose colour came before the fault.
        standin::reset();
        EXPECT_EQ(importBytes(c.bytes), 0);
        ASSERT_EQ(shapes().size(), 2u);
        EXPECT_EQ(shapes()[1]->hasColour, 1);
    }
}

// Every prefix of a file with several kinds of record: the shapes whose
// records were complete, plus the one being read with the chunks it had
// (and of a mesh cut short, the vertices read in full).
TEST_F(ImportTest, EveryPrefixKeepsWhatWasComplete) {
    struct Chunk {
        // Offset just past the chunk's last byte. A prefix holds the whole chunk when it is at
        // least this long.
        std::size_t end;
        // Other is for chunks that leave no trace in the shape, such as a mapping or an unknown
        // tag; they are listed because the next chunk starts where they end.
        enum Kind { Colour, Mesh, Patch, Other } kind;
    };
    struct Record {
        std::size_t tagEnd;  // the record exists once its "SHAP" was read
        std::vector<Chunk> chunks;
    };
    VorBuilder b;
    b.header(2).tag("IDEN").i32(3).view().anim(2).anim(0);
    std::vector<Record> records;
    // Writes the tag first and then notes the size, so tagEnd is the first offset at which the
    // record can exist.
    auto start = [&] {
        b.tag("SHAP");
        records.push_back({b.size(), {}});
    };
    // To be called right after a chunk is written, as it takes the current size of the file for
    // the chunk's end.
    auto chunk = [&](Chunk::Kind kind) { records.back().chunks.push_back({b.size(), kind}); };
    start();
    b.colour(1, 1, 1);
    chunk(Chunk::Colour);
    b.triangle();
    chunk(Chunk::Mesh);
    b.tag("ESHA");
    start();
    b.mapp(5);
    chunk(Chunk::Other);
    b.colour(2, 2, 2);
    chunk(Chunk::Colour);
    b.patch();
    chunk(Chunk::Patch);
    b.tag("ESHA");
    start();
    b.geom({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {{0, 1, 2, 3}});
    chunk(Chunk::Mesh);
    b.tag("QQQQ");
    chunk(Chunk::Other);
    b.colour(3, 3, 3);
    chunk(Chunk::Colour);
    b.tag("ESHA").tag("EOF ");
    const Bytes full = b.bytes();

    // Runs from the empty file to the whole one. Only the full length may succeed: a file without
    // the last byte of its "EOF " tag already counts as damaged.
    for (std::size_t length = 0; length <= full.size(); ++length) {
        SCOPED_TRACE("prefix of " + std::to_string(length) + " bytes");
        standin::reset();
        const int32_t result = importBytes(Bytes(full.begin(), full.begin() + long(length)));
        EXPECT_EQ(result, length == full.size() ? 1 : 0);
        std::vector<HostShape *> all = shapes();
        std::size_t expected = 0;
        // Adds 1 for each record whose "SHAP" tag lies wholly within the prefix.
        for (const Record &r : records) expected += r.tagEnd <= length;
        ASSERT_EQ(all.size(), expected);
        for (std::size_t i = 0; i < all.size(); ++i) {
            bool colour = false, mesh = false, patch = false;
            // Start of the chunk being looked at, which is the end of the one before it or of the
            // record's tag.
            std::size_t begin = records[i].tagEnd;
            for (const Chunk &c : records[i].chunks) {
                // The first chunk that does not fit ends the list, as the later ones lie further
                // on. A colour or a patch cut short leaves nothing. A mesh needs its tag and five
                // head words, 24 bytes, and then 12 more for its first vertex.
                if (c.end > length) {
                    // A mesh cut short keeps the vertices read in full.
                    mesh |= c.kind == Chunk::Mesh && length >= begin + 24 + 12;
                    break;
                }
                begin = c.end;
                colour |= c.kind == Chunk::Colour;
                mesh |= c.kind == Chunk::Mesh;
                patch |= c.kind == Chunk::Patch;
            }
            EXPECT_EQ(all[i]->hasColour != 0, colour) << "shape " << i;
            EXPECT_EQ(all[i]->vertexCount > 0, mesh) << "shape " << i;
            EXPECT_EQ(all[i]->patch != nullptr, patch) << "shape " << i;
        }
    }
}

// Memory that cannot be had while loading or building: never a crash or a
// leak; whatever was built before the failing call still reaches the scene.
TEST_F(ImportTest, AllocationFailuresAtEveryStep) {
    // A coloured triangle, a patch and then triangles up to at least 40000 bytes, so that loading
    // takes more than two steps and there are many shapes to build.
    VorBuilder b;
    b.header().tag("SHAP").colour(1, 1, 1).triangle().tag("ESHA").tag("SHAP").patch().tag("ESHA");
    while (b.size() < 40000) b.tag("SHAP").triangle().tag("ESHA");
    b.tag("EOF ");
    std::string path = dir_.file("big.v3d");
    writeFileBytes(path, b.bytes());

    // A first import with nothing failing counts the allocation calls, which sets how many runs
    // the loop needs to fail each one once.
    const long before = standin::allocationCalls();
    ASSERT_EQ(importFile(path), 1);
    const long calls = standin::allocationCalls() - before;
    const std::size_t allShapes = shapes().size();
    // Keeps the loop from passing with next to nothing to do, should the counter ever stop
    // counting.
    ASSERT_GT(calls, 10);
    for (long k = 1; k <= calls; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
        standin::reset();
        // Set just before the import and taken back right after it, so that only the import meets
        // the failure and not the checks or the reset.
        standin::failAllocationAt(k);
        const int32_t result = importFile(path);
        standin::failAllocationAt(0);
        // A failed run may leave any number of shapes up to the full one. If it reports success
        // all the same, none may be missing.
        EXPECT_LE(shapes().size(), allShapes);
        if (result == 1) {
            EXPECT_EQ(shapes().size(), allShapes);
        }
    }
}

}  // namespace
