// Export: container bytes, chunk bytes, colour rules, the shape walk and
// output failures.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "format/export_driver.h"
#include "format/writer.h"
#include "host/standin.h"
#include "command_fixture.h"
#include "vor_builder.h"

namespace {

class ExportTest : public CommandFixture {
   protected:
    void TearDown() override {
        // The loose shapes must be gone before the base class compares the count of live host
        // blocks with the one taken in SetUp.
        for (HostShape *shape : loose_) standin::freeShape(shape);
        CommandFixture::TearDown();
    }

    // A shape kept outside the scene, freed at the end of the test.
    HostShape *shape(uint32_t status, uint8_t red = 1) {
        HostShape *s = standin::newShape(status, "s");
        // The red value doubles as a label: records reads it back to tell which shape a record
        // came from.
        s->shapeColour[0] = red;
        loose_.push_back(s);
        return s;
    }
    HostShape *triangleShape(uint32_t status = HOST_STATUS_MESH, uint8_t red = 1) {
        HostShape *s = shape(status, red);
        standin::setMesh(s, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}});
        return s;
    }
    HostShape *patchShape(uint32_t status, uint8_t red = 1) {
        HostShape *s = shape(status, red);
        std::vector<float> points;
        // Point k is (k, 2k + 0.25, 1.5, 0.5 + k), so k = 3 gives (3, 6.25, 1.5, 3.5). The points
        // all differ, which lets PatchChunkBytes see their order.
        for (int k = 0; k < 4; ++k)
            points.insert(points.end(), {float(k), float(k) * 2.f + 0.25f, 1.5f, 0.5f + float(k)});
        standin::setPatch(s, 2, 2, {0, 0, 1, 1}, {0, 0, 1, 1}, points);
        // Set again after setPatch so that exactly the bits asked for are in place, since the
        // status cases depend on them.
        s->status = status;
        return s;
    }

    // Exports into a fresh file and returns its bytes.
    Bytes exportShapes(const std::vector<HostShape *> &shapes, bool *ok = nullptr) {
        // The bytes are read back even when the export fails; a caller that cares passes ok.
        std::string path = dir_.file("out.v3d");
        bool result = exportTo(shapes, path);
        if (ok) *ok = result;
        return readFileBytes(path);
    }
    bool exportTo(const std::vector<HostShape *> &shapes, const std::string &path) {
        HostShape **array = standin::newArray(shapes);
        char *text = standin::newText(path);
        bool result = exportScene(&state_, array, text);
        // The array and the path stay the caller's after exportScene, and a block left here would
        // upset the count in TearDown.
        Free(text);
        Free(array);
        return result;
    }

    TempDir dir_;
    std::vector<HostShape *> loose_;
};

// Offset of the first shape record: header 8, view 40.
constexpr std::size_t kFirstRecord = 8 + 40;

TEST_F(ExportTest, EmptyArrayWritesHeaderViewAndTrailer) {
    // The values 1 to 9 follow the order in which the file is expected to hold them, so a swapped
    // field shows up in the loop below.
    standin::setView(HostView{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, 30});
    bool ok = false;
    Bytes bytes = exportShapes({}, &ok);
    ASSERT_TRUE(ok);
    const Bytes head = {0x41, 0x56, 0x4F, 0x52, 0, 0, 0, 1, 'V', 'I', 'E', 'W', 0x3F, 0x80, 0, 0};
    // 8 bytes of header, 40 of view (a tag and nine floats) and 4 of trailer make 52.
    ASSERT_EQ(bytes.size(), kFirstRecord + 4);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    // Offset 12 is past the header and the VIEW tag, at the first float.
    ByteReader r(bytes, 12);
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(r.f32(), float(i));
    EXPECT_EQ(r.tag(), "EOF ");

    auto events = standin::waitEvents();
    // No array entries, so no Step event stands between Init and Close.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, standin::WaitEvent::Init);
    EXPECT_EQ(events[1].kind, standin::WaitEvent::Close);
}

TEST_F(ExportTest, SingleTriangleRecordBytes) {
    Bytes bytes = exportShapes({triangleShape(HOST_STATUS_MESH, 255)});
    ByteReader r(bytes, kFirstRecord);
    EXPECT_EQ(r.tag(), "SHAP");
    EXPECT_EQ(r.tag(), "COLR");
    r.skip(4);
    EXPECT_EQ(r.tag(), "GEOM");
    // The length does not count itself or the tag. Next come 3 vertices, 1 face and 4 words of
    // face list.
    EXPECT_EQ(r.i32(), 68);
    EXPECT_EQ(r.i32(), 3);
    EXPECT_EQ(r.i32(), 1);
    EXPECT_EQ(r.i32(), 4);
    EXPECT_EQ(r.i32(), 0);  // not smoothed
    const float xyz[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    for (float c : xyz) EXPECT_EQ(r.f32(), c);
    // A face is its corner count followed by its corner indices.
    for (int32_t w : {3, 0, 1, 2}) EXPECT_EQ(r.i32(), w);
    EXPECT_EQ(r.tag(), "ESHA");
    EXPECT_EQ(r.tag(), "EOF ");
    EXPECT_EQ(r.remaining(), 0u);
    // Every byte of the body is accounted for by the length word.
    EXPECT_EQ(68u, 4u * 4 + 36 + 16);
}

TEST_F(ExportTest, EmptyMeshAndZeroCornerFace) {
    // A mesh shape without vertices still gets a record, with all four words zero.
    HostShape *empty = shape(HOST_STATUS_MESH);
    HostShape *lone = shape(HOST_STATUS_MESH);
    standin::setMesh(lone, {0, 0, 0}, {{}, {0}});
    Bytes bytes = exportShapes({empty, lone});
    // Skips SHAP, COLR and the four colour bytes.
    ByteReader r(bytes, kFirstRecord + 12);
    EXPECT_EQ(r.tag(), "GEOM");
    EXPECT_EQ(r.i32(), 16);
    EXPECT_EQ(r.i32(), 0);
    EXPECT_EQ(r.i32(), 0);
    EXPECT_EQ(r.i32(), 0);
    EXPECT_EQ(r.i32(), 0);
    EXPECT_EQ(r.tag(), "ESHA");
    r.skip(12);  // SHAP COLR ....
    EXPECT_EQ(r.tag(), "GEOM");
    // 16 for the fixed words, 12 for one vertex and 12 for three list words, 40 in all.
    EXPECT_EQ(r.i32(), 16 + 12 + 4 * 3);
    EXPECT_EQ(r.i32(), 1);
    EXPECT_EQ(r.i32(), 2);
    // The face without corners is the single word 0, and the other is 1 followed by index 0.
    EXPECT_EQ(r.i32(), 3);  // a face of 0 corners takes one word
}

// A face count that the packed list cannot hold is written as the faces that
// fit, so the file always walks.
TEST_F(ExportTest, FacesThatDoNotFitTheListAreNotCounted) {
    HostShape *s = triangleShape();
    // The list still holds one triangle, so the record must match that of a plain triangle: length
    // 68, one face, four words.
    s->faceCount = 3;
    Bytes bytes = exportShapes({s});
    ByteReader r(bytes, kFirstRecord + 12);
    ASSERT_EQ(r.tag(), "GEOM");
    EXPECT_EQ(r.i32(), 68);
    EXPECT_EQ(r.i32(), 3);
    EXPECT_EQ(r.i32(), 1);
    EXPECT_EQ(r.i32(), 4);
}

// One colour rule per case. renderRgb matters just when render is true, and expected holds the
// four bytes in the file.
struct ColourCase {
    const char *name;
    bool render;
    float renderRgb[3];
    uint8_t own[3];
    uint8_t expected[4];
};

class ColourTest : public ExportTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ColourTest, ColourChunkBytes) {
    const ColourCase &c = GetParam();
    HostShape *s = triangleShape();
    std::copy(c.own, c.own + 3, s->shapeColour);
    if (c.render) standin::setRender(s, c.renderRgb[0], c.renderRgb[1], c.renderRgb[2], 0);
    Bytes bytes = exportShapes({s});
    // Steps over SHAP to the colour tag.
    ByteReader r(bytes, kFirstRecord + 4);
    ASSERT_EQ(r.tag(), "COLR");
    for (uint8_t b : c.expected) EXPECT_EQ(r.byte(), b);
}

// A render colour wins over the shape's own, and an own colour of pure black comes out as grey
// 0xCC. Render values are held to 0 to 255 and cut rather than rounded: 300 gives 255, -5 gives 0
// and 254.9 gives 254.
INSTANTIATE_TEST_SUITE_P(
    Colours, ColourTest,
    ::testing::Values(
        ColourCase{"RenderOrange", true, {255, 128, 0}, {9, 9, 9}, {0xFF, 0x80, 0x00, 0xFF}},
        ColourCase{"RenderWinsOverOwn", true, {1, 2, 3}, {200, 100, 50}, {1, 2, 3, 0xFF}},
        ColourCase{"OwnBlackIsGrey", false, {}, {0, 0, 0}, {0xCC, 0xCC, 0xCC, 0xFF}},
        ColourCase{"OwnColourKept", false, {}, {10, 0, 255}, {10, 0, 255, 0xFF}},
        ColourCase{"RenderOutOfRangeHeld", true, {300, -5, 254.9f}, {}, {255, 0, 254, 0xFF}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ExportTest, EveryWholeRenderValueSurvives) {
    // Goes through all 256 values, because a conversion that loses precision may miss by one at
    // just a few of them.
    for (int v = 0; v < 256; ++v) {
        HostShape *s = triangleShape();
        standin::setRender(s, float(v), float(v), float(v), 0);
        Bytes bytes = exportShapes({s});
        // Offset 8 within the record, after SHAP and COLR, is the red byte.
        ASSERT_EQ(bytes[kFirstRecord + 8], v) << v;
    }
}

// Red byte of every shape record in file order, and the geometry tag of each.
std::vector<std::pair<int, std::string>> records(const Bytes &bytes) {
    std::vector<std::pair<int, std::string>> out;
    ByteReader r(bytes, kFirstRecord);
    // The loop's own read takes the tag, so the trailer ends the walk, as would a record that
    // starts with anything else.
    while (r.tag() == "SHAP") {
        r.tag();  // COLR
        int red = r.byte();
        r.skip(3);
        std::string geometry = r.tag();
        if (geometry == "GEOM") {
            r.i32();
            int32_t v = r.i32();
            r.i32();
            int32_t w = r.i32();
            // Skips the smoothing word, 12 bytes for each vertex and 4 for each list word. For a
            // triangle that is 4 + 36 + 16 = 56, which with the three words already read makes the
            // length of 68.
            r.skip(4 + 12 * std::size_t(v) + 4 * std::size_t(w));
        } else {
            // Fits the patch of patchShape and no other size: the length word, seven integers,
            // then 8 knots and 16 point values of 4 bytes each.
            r.skip(4 + 7 * 4 + 4 * 24);
        }
        // Reaching the closing tag exactly shows that the counts in the record agree with its
        // size.
        EXPECT_EQ(r.tag(), "ESHA");
        out.emplace_back(red, geometry);
    }
    return out;
}

TEST_F(ExportTest, GroupsAreFlattenedDepthFirst) {
    HostShape *outer = shape(HOST_STATUS_GROUP);
    HostShape *inner = standin::newShape(HOST_STATUS_GROUP, "inner");
    standin::appendChild(outer, inner);
    for (uint8_t red : {10, 11})
        standin::appendChild(inner, [&] {
            HostShape *s = standin::newShape(HOST_STATUS_MESH, "leaf");
            standin::setMesh(s, {0, 0, 0}, {});
            s->shapeColour[0] = red;
            return s;
        }());
    // Stands between visible leaves, so the walk must pass over it and still go on to its sibling.
    HostShape *hiddenLeaf = standin::newShape(HOST_STATUS_MESH | HOST_STATUS_HIDDEN, "hidden");
    standin::appendChild(outer, hiddenLeaf);
    HostShape *after = standin::newShape(HOST_STATUS_MESH, "after");
    after->shapeColour[0] = 12;
    standin::appendChild(outer, after);

    HostShape *hiddenGroup = shape(HOST_STATUS_GROUP | HOST_STATUS_HIDDEN);
    HostShape *lost = standin::newShape(HOST_STATUS_MESH, "lost");
    // The leaf itself is visible, so a record with red 99 would mean that hiding a group does not
    // hide its children.
    lost->shapeColour[0] = 99;
    standin::appendChild(hiddenGroup, lost);

    Bytes bytes = exportShapes({outer, hiddenGroup, triangleShape(HOST_STATUS_MESH, 13)});
    // The inner group's leaves 10 and 11 come before 12, the later child of the outer group, and
    // 13 is the last array entry.
    std::vector<std::pair<int, std::string>> expected = {
        {10, "GEOM"}, {11, "GEOM"}, {12, "GEOM"}, {13, "GEOM"}};
    EXPECT_EQ(records(bytes), expected);
    // One dialog step per array entry, not per written shape.
    int steps = 0;
    for (const auto &e : standin::waitEvents()) steps += e.kind == standin::WaitEvent::Step;
    // The outer group, the hidden group and the triangle count one step each, although four
    // records are written and none comes from the hidden group.
    EXPECT_EQ(steps, 3);
}

struct StatusCase {
    const char *name;
    uint32_t status;
    bool withPatch;
    const char *written;  // geometry tag, or "" for no record
};

class StatusTest : public ExportTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusTest, StatusBitsChooseTheRecord) {
    const StatusCase &c = GetParam();
    HostShape *s = c.withPatch ? patchShape(c.status, 7) : triangleShape(c.status, 7);
    Bytes bytes = exportShapes({s});
    auto written = records(bytes);
    // An empty expectation means that nothing of the shape may reach the file, which is then as
    // long as that of an empty scene.
    if (*c.written == 0) {
        EXPECT_TRUE(written.empty());
        EXPECT_EQ(bytes.size(), kFirstRecord + 4);
    } else {
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].second, c.written);
    }
}

// A patch comes out as NURB when the mesh bit is set too, and as GEOM when it is not. The hidden
// and generated bits suppress the record in the cases that carry them, and so does having no
// geometry bit.
INSTANTIATE_TEST_SUITE_P(
    Walk, StatusTest,
    ::testing::Values(
        StatusCase{"Mesh", HOST_STATUS_MESH, false, "GEOM"},
        StatusCase{"Hidden", HOST_STATUS_MESH | HOST_STATUS_HIDDEN, false, ""},
        StatusCase{"GeneratedOnly", HOST_STATUS_GENERATED | HOST_STATUS_MESH, false, ""},
        StatusCase{"NoGeometryBits", 0, false, ""},
        StatusCase{"PatchWithoutMeshBit", HOST_STATUS_PATCH, true, "GEOM"},
        StatusCase{"NurbsPatch", HOST_STATUS_PATCH | HOST_STATUS_MESH, true, "NURB"},
        StatusCase{"GeneratedPatch", HOST_STATUS_PATCH | HOST_STATUS_MESH | HOST_STATUS_GENERATED,
                   true, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ExportTest, ShapeWithoutGeneratedMeshLeavesNoRecord) {
    // Comes first in the array, so a record begun and then abandoned would spoil the reading of
    // the triangle after it.
    HostShape *nothing = shape(HOST_STATUS_PATCH);  // no patch record, no vertices
    Bytes bytes = exportShapes({nothing, triangleShape(HOST_STATUS_MESH, 5)});
    auto written = records(bytes);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].first, 5);
}

struct SmoothingCase {
    const char *name;
    uint32_t status;
    uint8_t flags;
    int32_t expectedOption;  // 0 or kGenerateSmoothed
    int32_t expectedValue;
};

class SmoothingTest : public ExportTest, public ::testing::WithParamInterface<SmoothingCase> {};

TEST_P(SmoothingTest, OptionAndValue) {
    const SmoothingCase &c = GetParam();
    HostShape *s = triangleShape(c.status);
    s->smoothing.flags = c.flags;
    // 42 and -1 are chosen to be told apart: a 42 in the file came from the smoothing value, and a
    // -1 is a parameter that the export never set.
    s->smoothing.value = 42;
    s->shapeParam1 = -1;
    EXPECT_EQ(generationOptions(s), kGenerateBase | c.expectedOption);
    Bytes bytes = exportShapes({s});
    // The first 16 bytes are SHAP, COLR, the colour and GEOM; the next 16 are the length and three
    // counts. The smoothing word follows.
    ByteReader r(bytes, kFirstRecord + 16 + 16);
    EXPECT_EQ(r.i32(), c.expectedValue);
    // The export also stores the value in the shape, so it changes its input here.
    EXPECT_EQ(s->shapeParam1, c.expectedValue);
}

// The value counts just when the shape is smoothed and the flag is set. A smoothed shape without a
// value asks for kGenerateSmoothed instead and writes 0.
INSTANTIATE_TEST_SUITE_P(
    Smoothing, SmoothingTest,
    ::testing::Values(SmoothingCase{"NotSmoothed", HOST_STATUS_MESH, HOST_SMOOTHING_HAS_VALUE, 0,
                                    0},
                      SmoothingCase{"SmoothedWithValue", HOST_STATUS_MESH | HOST_STATUS_SMOOTHED,
                                    HOST_SMOOTHING_HAS_VALUE, 0, 42},
                      SmoothingCase{"SmoothedWithoutValue", HOST_STATUS_MESH | HOST_STATUS_SMOOTHED,
                                    0, kGenerateSmoothed, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ExportTest, PatchChunkBytes) {
    HostShape *s = patchShape(HOST_STATUS_PATCH | HOST_STATUS_MESH);
    s->shapeParam1 = 0;
    // A value found nowhere else in the chunk's integers, so its place at the end of them is
    // certain.
    s->shapeParam2 = 9;
    Bytes bytes = exportShapes({s});
    ByteReader r(bytes, kFirstRecord + 12);
    EXPECT_EQ(r.tag(), "NURB");
    const std::size_t bodyStart = r.at() + 4;
    // Seven integers take 28 bytes, eight knots 32 and four points of four floats 64, which makes
    // 124.
    EXPECT_EQ(r.i32(), 124);
    for (int32_t v : {2, 2, 4, 4, 1, 0, 9}) EXPECT_EQ(r.i32(), v);
    for (float k : {0.f, 0.f, 1.f, 1.f, 0.f, 0.f, 1.f, 1.f}) EXPECT_EQ(r.f32(), k);
    // v outermost: (i, j) = (0,0), (1,0), (0,1), (1,1); point (i, j) is k = i*2 + j.
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const int k = i * 2 + j;
            EXPECT_EQ(r.f32(), float(k));
            EXPECT_EQ(r.f32(), float(k) * 2.f + 0.25f);
            EXPECT_EQ(r.f32(), 1.5f);
            EXPECT_EQ(r.f32(), 0.5f + float(k));
        }
    EXPECT_EQ(r.at() - bodyStart, 124u);
    EXPECT_EQ(r.tag(), "ESHA");
}

TEST_F(ExportTest, UnopenableOutputFails) {
    // The parent directories do not exist, so the file cannot be created.
    EXPECT_FALSE(exportTo({triangleShape()}, dir_.file("no/such/dir/out.v3d")));
    EXPECT_TRUE(standin::waitEvents().empty());  // no dialog for a file that never opened
}

TEST_F(ExportTest, DiskFullFailsAndLeavesDeviceAlone) {
    struct stat info;
    // Writes to /dev/full fail as on a full disk. Systems without the device skip the test.
    if (stat("/dev/full", &info) != 0) GTEST_SKIP() << "no /dev/full here";
    HostShape *big = shape(HOST_STATUS_MESH);
    // 20000 vertices make 240000 bytes of coordinates, so this is the large counterpart of the
    // small file in the next test.
    std::vector<float> xyz(3 * 20000, 1.0f);
    standin::setMesh(big, xyz, {{0, 1, 2}});
    EXPECT_FALSE(exportTo({big}, "/dev/full"));
    EXPECT_EQ(stat("/dev/full", &info), 0);
    // An export that deleted or replaced its output after the failure would leave something other
    // than a character device here.
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    // The dialog was closed all the same.
    ASSERT_FALSE(standin::waitEvents().empty());
    EXPECT_EQ(standin::waitEvents().back().kind, standin::WaitEvent::Close);
}

TEST_F(ExportTest, EvenASmallFileFailsOnAFullDisk) {
    struct stat info;
    if (stat("/dev/full", &info) != 0) GTEST_SKIP() << "no /dev/full here";
    EXPECT_FALSE(exportTo({}, "/dev/full"));  // fits the stream buffer: seen at the flush
}

// Both exports use the same state_, so an error remembered from the first would make the second
// fail. Without /dev/full just the second one runs.
TEST_F(ExportTest, SuccessfulExportClearsAnEarlierFailure) {
    struct stat info;
    if (stat("/dev/full", &info) == 0) {
        EXPECT_FALSE(exportTo({}, "/dev/full"));
    }
    EXPECT_TRUE(exportTo({}, dir_.file("fine.v3d")));
}

TEST(WriterTest, SwappedWritesAreBigEndianAndLeaveTheSourceAlone) {
    TempDir dir;
    std::string path = dir.file("w.bin");
    std::FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    unsigned char buffer[4096];  // smaller than the long run, which crosses it
    filtershell::OutputStream stream(file, buffer, sizeof buffer);
    OutputStream *f = &stream;
    std::vector<int32_t> many(10000);
    // Counting upwards makes a lost, repeated or misplaced element visible by its position in the
    // check below.
    for (int i = 0; i < 10000; ++i) many[i] = i;
    writeInt32(f, 1);
    writeFloat32(f, 1.0f);
    writeTag(f, "EOF ");
    writeByte(f, 0x7F);
    const uint16_t shorts[2] = {0x0102, 0x0304};
    // Bytes are swapped within an element and the elements keep their order, so the file holds 1,
    // 2, 3, 4.
    writeSwapped(f, shorts, 2, 2);
    writeSwapped(f, many.data(), many.size(), 4);
    // The stream collects bytes in buffer, so it is flushed before the file is closed and read
    // back.
    EXPECT_TRUE(stream.flush());
    EXPECT_FALSE(writeErrorSoFar(f));
    std::fclose(file);
    Bytes bytes = readFileBytes(path);
    const Bytes head = {0, 0, 0, 1, 0x3F, 0x80, 0, 0, 'E', 'O', 'F', ' ', 0x7F, 1, 2, 3, 4};
    // 17 bytes from the small writes, then 10000 integers of 4 bytes.
    ASSERT_EQ(bytes.size(), head.size() + 40000);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    ByteReader r(bytes, head.size());
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(r.i32(), i);
    // Had the swap been done in place on a little-endian machine, this would read 0x01000000.
    EXPECT_EQ(many[1], 1);
}

}  // namespace
