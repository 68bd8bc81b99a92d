// Texture chunks on import: the colour, the new material of a "TX2D" with
// every value in its place, unique names across imports, bodies cut short,
// "MAPP" images that do not decode, and a procedural texture's way out and back.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>

#include "format/export_driver.h"
#include "host/standin.h"
#include "import/import_driver.h"
#include "format/read_cursor.h"
#include "rtlib/rtlib.h"
#include "shell/filter_state.h"
#include "host_said.h"
#include "transfer_support.h"
#include "vor_builder.h"

using namespace vorplug;  // the read cursor

namespace {

// The values of one "TX2D" body as a test writes them.
struct Tx2d {
    int32_t projection = 4;
    float axes[9] = {1, 0, 0, 0, 0.5f, 0, 0, 0, 2};
    int32_t pattern = 2;
    float storedScale = 100.0f;
    float parameters[4] = {0.5f, 3.0f, 0.25f, 0.75f};  // turbulence, detail, bias, gain
    float uvScale[2] = {2, 3};
    float uvRotation = 0.5f;
    int32_t count = 2;
    // red, green, blue, position, alpha, interpolation
    std::vector<std::array<float, 6>> entries = {{0.1f, 0.2f, 0.3f, 0.6f, 0.9f, 2},
                                                 {0.4f, 0.5f, 0.6f, 0.3f, 0.8f, 1}};
};

VorBuilder &fixedPart(VorBuilder &b, const Tx2d &t) {
    b.tag("TX2D").i32(t.projection);
    for (float a : t.axes) b.f32(a);
    b.i32(t.pattern).f32(t.storedScale);
    for (float p : t.parameters) b.f32(p);
    return b.f32(t.uvScale[0]).f32(t.uvScale[1]).f32(t.uvRotation);
}

VorBuilder &tx2d(VorBuilder &b, const Tx2d &t) {
    fixedPart(b, t).i32(t.count);
    for (const auto &e : t.entries)
        b.f32(e[0]).f32(e[1]).f32(e[2]).f32(e[3]).f32(e[4]).i32(int32_t(e[5]));
    return b;
}

class TextureImport : public ::testing::Test {
   protected:
    void SetUp() override {
        standin::reset();
        scene_ = gWindow->materialLibrary;
        ASSERT_NE(scene_, nullptr);
        gFilterState = &state_;
    }
    void TearDown() override {
        gFilterState = nullptr;
        standin::reset();
    }

    int32_t import(const Bytes &bytes) {
        const std::string path = dir_.file("in.v3d");
        writeFileBytes(path, bytes);
        return importScene(&state_, path.c_str());
    }
    // A whole file with one shape record holding the given chunks.
    static Bytes fileWith(const std::function<void(VorBuilder &)> &chunks) {
        VorBuilder b;
        b.header().view().tag("SHAP");
        chunks(b);
        b.triangle().tag("ESHA").tag("EOF ");
        return b.bytes();
    }
    static std::vector<std::array<float, 6>> entriesOf(const rt_colormap *map) {
        std::vector<std::array<float, 6>> out;
        for (int i = 0; i < rt_colormap_count(map); ++i) {
            float e[5];
            int interpolation = 0;
            rt_colormap_get_entry(map, i, e, &interpolation);
            out.push_back({e[1], e[2], e[3], e[0], e[4], float(interpolation)});
        }
        return out;
    }
    rt_texture2d *texture2dOf(const char *material) {
        rt_material *m = rt_material_find(scene_, material);
        if (!m) return nullptr;
        return rt_mapping_texture2d(rt_texture_mapping(rt_material_texture(m, 1)));
    }

    TempDir dir_;
    FilterState state_{};
    rt_scene *scene_ = nullptr;
};

TEST_F(TextureImport, ColourTakesThreeBytesAndDropsAlpha) {
    ASSERT_EQ(import(fileWith([](VorBuilder &b) { b.colour(10, 20, 30, 40); })), 1);
    ASSERT_EQ(standin::topLevel().size(), 1u);
    HostShape *shape = standin::topLevel()[0];
    EXPECT_EQ(shape->shapeColour[0], 10);
    EXPECT_EQ(shape->shapeColour[1], 20);
    EXPECT_EQ(shape->shapeColour[2], 30);
    EXPECT_EQ(shape->hasColour, 1);
}

TEST_F(TextureImport, ProceduralChunkBecomesANewAttachedMaterial) {
    const Tx2d t;
    ASSERT_EQ(import(fileWith([&](VorBuilder &b) { tx2d(b.colour(9, 9, 9), t); })), 1);
    HostShape *shape = standin::topLevel().at(0);
    ASSERT_NE(shape->shapeName, nullptr);
    const std::string name = shape->shapeName;
    EXPECT_EQ(standin::materialStamp(shape), name);

    rt_material *m = rt_material_find(scene_, name.c_str());
    ASSERT_NE(m, nullptr);
    float diffuse[3];
    rt_material_interface(m, RT_GET | RT_MATERIAL_DIFFUSE_COLOUR, diffuse, RT_END);
    EXPECT_EQ(diffuse[0], 1.0f) << "the colour chunk is not copied into the material";
    ASSERT_EQ(rt_material_texture_count(m), 1);
    rt_texture *texture = rt_material_texture(m, 1);
    int32_t target = 0, operation = 0, enabled = 0;
    float amount = 0;
    rt_texture_interface(texture, RT_GET | RT_TEXTURE_TARGET, &target,
                         RT_GET | RT_TEXTURE_OPERATION, &operation, RT_GET | RT_TEXTURE_AMOUNT,
                         &amount, RT_GET | RT_TEXTURE_ENABLED, &enabled, RT_END);
    EXPECT_EQ(target, 1);
    EXPECT_EQ(operation, 1);
    EXPECT_EQ(amount, 0.5f);
    EXPECT_EQ(enabled, 1);

    rt_mapping *mapping = rt_texture_mapping(texture);
    ASSERT_NE(mapping, nullptr);
    int32_t projection = 0, sampleFlags = 0;
    float u[3], v[3], w[3], origin[3], uvScale[2], uvOffset[2], rotation = 0, repeatU = 0;
    char image[RT_NAME_SIZE] = "x";
    rt_mapping_interface(
        mapping, RT_GET | RT_MAPPING_PROJECTION, &projection, RT_GET | RT_MAPPING_AXIS_U, u,
        RT_GET | RT_MAPPING_AXIS_V, v, RT_GET | RT_MAPPING_AXIS_W, w, RT_GET | RT_MAPPING_UV_SCALE,
        uvScale, RT_GET | RT_MAPPING_UV_ROTATION, &rotation, RT_GET | RT_MAPPING_ORIGIN, origin,
        RT_GET | RT_MAPPING_UV_OFFSET, uvOffset, RT_GET | RT_MAPPING_SAMPLE_FLAGS, &sampleFlags,
        RT_GET | RT_MAPPING_REPEAT_U, &repeatU, RT_GET | RT_MAPPING_IMAGE_NAME, image, RT_END);
    EXPECT_EQ(projection, 4);
    EXPECT_EQ(std::vector<float>(u, u + 3), (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(std::vector<float>(v, v + 3), (std::vector<float>{0, 0.5f, 0}));
    EXPECT_EQ(std::vector<float>(w, w + 3), (std::vector<float>{0, 0, 2}));
    EXPECT_EQ(uvScale[0], 2.0f);
    EXPECT_EQ(uvScale[1], 3.0f);
    EXPECT_EQ(rotation, 0.5f);
    // What the chunk does not carry keeps its default.
    EXPECT_EQ(std::vector<float>(origin, origin + 3), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(uvOffset[0], 0.0f);
    EXPECT_EQ(sampleFlags, 64);
    EXPECT_EQ(repeatU, 1.0f);
    EXPECT_STREQ(image, "");

    rt_texture2d *t2d = rt_mapping_texture2d(mapping);
    ASSERT_NE(t2d, nullptr);
    int32_t pattern = 0;
    float scale = 0, turbulence = 0, detail = 0, bias = 0, gain = 0;
    rt_texture2d_interface(
        t2d, RT_GET | RT_TEXTURE2D_PATTERN, &pattern, RT_GET | RT_TEXTURE2D_PATTERN_SCALE, &scale,
        RT_GET | RT_TEXTURE2D_TURBULENCE, &turbulence, RT_GET | RT_TEXTURE2D_DETAIL, &detail,
        RT_GET | RT_TEXTURE2D_BIAS, &bias, RT_GET | RT_TEXTURE2D_GAIN, &gain, RT_END);
    EXPECT_EQ(pattern, 2);
    EXPECT_NEAR(scale, 10.0f, 1e-6f);
    EXPECT_EQ(turbulence, 0.5f);
    EXPECT_EQ(detail, 3.0f);
    EXPECT_EQ(bias, 0.25f);
    EXPECT_EQ(gain, 0.75f);

    // The default map's two entries and the two read, sorted by position.
    const auto entries = entriesOf(rt_texture2d_colormap(t2d));
    const std::vector<std::array<float, 6>> expected = {{0, 0, 0, 0, 1, 1},
                                                        {0.4f, 0.5f, 0.6f, 0.3f, 0.8f, 1},
                                                        {0.1f, 0.2f, 0.3f, 0.6f, 0.9f, 2},
                                                        {1, 1, 1, 1, 1, 1}};
    EXPECT_EQ(entries, expected);
}

// A count of 0 and a negative count alike hold no entries: the material is
// made and attached with the default map, and the record and the next one
// read on.
TEST_F(TextureImport, NoEntriesGivesTheDefaultColourMap) {
    for (int32_t count : {0, -1, INT32_MIN}) {
        SCOPED_TRACE("entry count " + std::to_string(count));
        standin::reset();
        scene_ = gWindow->materialLibrary;
        Tx2d t;
        t.count = count;
        t.entries.clear();
        VorBuilder b;
        b.header().view().tag("SHAP");
        tx2d(b, t).triangle().tag("ESHA").tag("SHAP").colour(7, 7, 7).triangle().tag("ESHA");
        ASSERT_EQ(import(b.tag("EOF ").bytes()), 1);
        ASSERT_EQ(standin::topLevel().size(), 2u);
        rt_texture2d *t2d = texture2dOf("Shape");
        ASSERT_NE(t2d, nullptr);
        EXPECT_EQ(entriesOf(rt_texture2d_colormap(t2d)), entriesOf(scene_->default_colormap));
        EXPECT_EQ(standin::materialStamp(standin::topLevel()[0]), "Shape");
        EXPECT_EQ(standin::topLevel()[0]->vertexCount, 3);
        EXPECT_EQ(standin::topLevel()[1]->hasColour, 1);
    }
}

// A stored entry identical bit for bit to one the map was given from the
// default map takes that entry's place, once for each copied entry; the
// file's own duplicates stay, and an entry differing in any field is new.
TEST_F(TextureImport, StoredTwinsOfTheDefaultEntriesTakeTheirPlace) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Tx2d t;
    t.entries = {{0, 0, 0, 0, 1, 1},              // the default map's first entry
                 {1, 1, 1, 1, 1, 1},              // and its last
                 {0, 0, 0, 0, 1, 1},              // the first again: the file's own
                 {0.1f, 0.2f, 0.3f, 0.5f, 1, 1},  // new
                 {0.1f, 0.2f, 0.3f, 0.5f, 1, 1},  // the same again: the file's own
                 {0.1f, 0.2f, 0.3f, 0.5f, 1, 2},  // differs in interpolation
                 {0, 0, 0, 0, 0.5f, 1},           // differs in alpha
                 {nan, 0, 0, 0.7f, 1, 1},         // new, NaN and all
                 {nan, 0, 0, 0.7f, 1, 1}};        // the file's own again
    t.count = int32_t(t.entries.size());
    ASSERT_EQ(import(fileWith([&](VorBuilder &b) { tx2d(b, t); })), 1);
    rt_texture2d *t2d = texture2dOf("Shape");
    ASSERT_NE(t2d, nullptr);
    EXPECT_EQ(rt_colormap_count(rt_texture2d_colormap(t2d)), 2 + 7);
}

TEST_F(TextureImport, SecondImportGivesSuffixedNames) {
    const Bytes bytes = fileWith([](VorBuilder &b) { tx2d(b, Tx2d{}); });
    ASSERT_EQ(import(bytes), 1);
    ASSERT_EQ(import(bytes), 1);
    ASSERT_EQ(standin::topLevel().size(), 2u);
    EXPECT_NE(rt_material_find(scene_, "Shape"), nullptr);
    EXPECT_NE(rt_material_find(scene_, "Shape.1"), nullptr);
    EXPECT_EQ(standin::materialStamp(standin::topLevel()[0]), "Shape");
    EXPECT_EQ(standin::materialStamp(standin::topLevel()[1]), "Shape.1");
}

// Between two imports the host (through another copy of the library, as
// the Windows build has one) adds a material and renames it in place to the
// next name the import would give: the second import still makes its names
// unique among what the registry holds then, not among what it held at the
// end of the first.
TEST_F(TextureImport, ARecordRenamedInPlaceBetweenImportsIsSeen) {
    const Bytes bytes = fileWith([](VorBuilder &b) { tx2d(b, Tx2d{}); });
    ASSERT_EQ(import(bytes), 1);
    rt_material *host = rt_material_add(scene_, "oak");
    ASSERT_NE(host, nullptr);
    std::snprintf(host->name, RT_NAME_SIZE, "Shape.1");
    ASSERT_EQ(import(bytes), 1);
    int named = 0;
    rt_foreach_material(
        scene_,
        [](rt_scene *, rt_material *m, void *count) {
            *static_cast<int *>(count) += std::strcmp(m->name, "Shape.1") == 0;
        },
        &named);
    EXPECT_EQ(named, 1) << "two materials named Shape.1";
    EXPECT_EQ(standin::materialStamp(standin::topLevel()[1]), "Shape.2");
}

// The procedural texture ends a record's material as the export writes it:
// a texture chunk after it begins a new material, so a file without image
// chunks gives a material per "TX2D" and the host keeps the later attach.
TEST_F(TextureImport, TextureChunksAfterAProceduralOneBeginANewMaterial) {
    ASSERT_EQ(import(fileWith([](VorBuilder &b) { tx2d(tx2d(b.mapp(0), Tx2d{}), Tx2d{}); })), 1);
    rt_material *first = rt_material_find(scene_, "Shape");
    rt_material *second = rt_material_find(scene_, "Shape.1");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(rt_material_texture_count(first), 2) << "the image and the procedural texture";
    EXPECT_EQ(rt_material_texture_count(second), 1);
    EXPECT_EQ(rt_foreach_material(scene_, nullptr, nullptr), 2);
    EXPECT_EQ(standin::materialStamp(standin::topLevel()[0]), "Shape.1")
        << "the later attach holds";
}

// A record with an image chunk of odd length whose bytes are no JPEG,
// before the procedural one: the image texture comes without pixels and a
// warning, and the rest reads in step.
TEST_F(TextureImport, UndecodableImageChunkGivesATextureWithoutPixels) {
    testing::internal::CaptureStderr();
    ASSERT_EQ(import(fileWith([](VorBuilder &b) { tx2d(b.mapp(5), Tx2d{}); })), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the plug-in prints nothing";
    EXPECT_EQ(standin::diagnostics(),
              hostShouldHear(
                  {"warning: image texture of material \"Shape\": the JPEG data do not decode"}))
        << "the warning goes to the host's diagnostic service, when there is one";
    ASSERT_EQ(standin::topLevel().size(), 1u);
    EXPECT_EQ(standin::topLevel()[0]->vertexCount, 3);
    rt_material *image = rt_material_find(scene_, "Shape");
    ASSERT_NE(image, nullptr);
    rt_mapping *mapping = rt_texture_mapping(rt_material_texture(image, 1));
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(rt_mapping_texture2d(mapping), nullptr);
    EXPECT_EQ(rt_image_find(scene_, "Shape")->pixels, nullptr);
    // One material for the record: the image texture, then the procedural one.
    ASSERT_EQ(rt_material_texture_count(image), 2);
    EXPECT_NE(rt_mapping_texture2d(rt_texture_mapping(rt_material_texture(image, 2))), nullptr);
    EXPECT_EQ(rt_material_find(scene_, "Shape.1"), nullptr);
    EXPECT_EQ(standin::materialStamp(standin::topLevel()[0]), "Shape");
}

struct CutCase {
    const char *name;
    std::function<void(VorBuilder &)> chunks;  // the last record, cut or bad
    bool materialMade;
    int entriesKept;  // beyond the default map's two
};

class TextureImportCut : public TextureImport, public ::testing::WithParamInterface<CutCase> {};

// The first record is whole; the second holds the chunk at fault.  The
// import reports the file as not read through and keeps both shapes.
TEST_P(TextureImportCut, KeepsWhatWasReadBeforeTheFault) {
    const CutCase &c = GetParam();
    VorBuilder b;
    b.header().view().tag("SHAP").triangle().tag("ESHA").tag("SHAP");
    c.chunks(b);
    EXPECT_EQ(import(b.bytes()), 0);
    EXPECT_EQ(standin::topLevel().size(), 2u);
    rt_texture2d *t2d = texture2dOf("Shape");
    EXPECT_EQ(t2d != nullptr, c.materialMade);
    if (t2d) {
        EXPECT_EQ(rt_colormap_count(rt_texture2d_colormap(t2d)), 2 + c.entriesKept);
        EXPECT_EQ(standin::materialStamp(standin::topLevel()[1]), "Shape");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, TextureImportCut,
    ::testing::Values(CutCase{"CutInTheFixedPart",
                              [](VorBuilder &b) { b.tag("TX2D").i32(4).f32(1).f32(0); }, false, 0},
                      CutCase{"CutBeforeTheCount",
                              [](VorBuilder &b) { fixedPart(b, Tx2d{}).fill(2, 0); }, false, 0},
                      CutCase{"CutInTheEntries",
                              [](VorBuilder &b) {
                                  Tx2d t;
                                  t.count = 3;
                                  tx2d(b, t).fill(10, 0);
                              },
                              true, 2},
                      CutCase{"HugeCount",
                              [](VorBuilder &b) {
                                  Tx2d t;
                                  t.count = INT32_MAX;
                                  t.entries.resize(1);
                                  tx2d(b, t);
                              },
                              true, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// Out through the export and back: the pattern scale survives the factor
// ten, and the colour map comes back as it was: its entries that repeat the
// default map's are not added to the copy of the default map again.
TEST_F(TextureImport, ProceduralTextureRoundTrip) {
    HostShape *box = standin::newShape(HOST_STATUS_MESH, "Box");
    standin::setMesh(box, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}});
    standin::setMaterialStamp(box, "painted");
    rt_material *m = rt_material_add(scene_, "painted");
    rt_texture2d *t2d =
        rt_mapping_make_texture2d(rt_texture_make_mapping(rt_material_add_texture(m, 0)));
    rt_texture2d_interface(t2d, RT_TEXTURE2D_PATTERN_SCALE, 10.0, RT_TEXTURE2D_PATTERN, 5, RT_END);
    const float extra[5] = {0.5f, 0.2f, 0.4f, 0.6f, 1.0f};
    rt_colormap_append(rt_texture2d_colormap(t2d), extra, 2);

    const std::string path = dir_.file("round.v3d");
    HostShape **array = standin::newArray({box});
    char *text = standin::newText(path);
    ASSERT_TRUE(exportScene(&state_, array, text));
    Free(text);
    Free(array);
    standin::freeShape(box);
    ASSERT_EQ(importScene(&state_, path.c_str()), 1);

    rt_texture2d *back = texture2dOf("Shape");
    ASSERT_NE(back, nullptr);
    int32_t pattern = 0;
    float scale = 0;
    rt_texture2d_interface(back, RT_GET | RT_TEXTURE2D_PATTERN, &pattern,
                           RT_GET | RT_TEXTURE2D_PATTERN_SCALE, &scale, RT_END);
    EXPECT_EQ(pattern, 5);
    EXPECT_NEAR(scale, 10.0f, 1e-5f);
    // The default map's two entries come back once, with the one added.
    EXPECT_EQ(entriesOf(rt_texture2d_colormap(back)), entriesOf(rt_texture2d_colormap(t2d)));
}

// An image that could not be embedded (no temporary file) leaves a chunk
// with image length 0: the file still reads through.
TEST_F(TextureImport, FileWithAnEmptyImageReadsThrough) {
    transfer_test::EnvironmentOverride temp("TEMP", "/nonexistent-transfer-test");
    HostShape *box = standin::newShape(HOST_STATUS_MESH, "Box");
    standin::setMesh(box, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}});
    standin::setMaterialStamp(box, "painted");
    rt_material *m = rt_material_add(scene_, "painted");
    const std::string png = dir_.file("image.png");
    ASSERT_TRUE(transfer_test::writePng(png, 2, 2, 3, transfer_test::Bytes(12, 5)));
    rt_image_interface(rt_image_get(scene_, "picture"), RT_IMAGE_FILE_NAME, png.c_str(), RT_END);
    rt_mapping_interface(rt_texture_make_mapping(rt_material_add_texture(m, 0)),
                         RT_MAPPING_IMAGE_NAME, "picture", RT_END);
    rt_mapping_make_texture2d(rt_texture_make_mapping(rt_material_add_texture(m, 1)));
    const std::string path = dir_.file("empty-image.v3d");
    HostShape **array = standin::newArray({box});
    char *text = standin::newText(path);
    testing::internal::CaptureStderr();
    const bool written = exportScene(&state_, array, text);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("can't open"), std::string::npos);
    Free(text);
    Free(array);
    standin::freeShape(box);
    ASSERT_TRUE(written);
    testing::internal::CaptureStderr();
    EXPECT_EQ(importScene(&state_, path.c_str()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(transfer_test::diagnosticText().find("no image data") != std::string::npos,
              hostOffersServices());
    ASSERT_EQ(standin::topLevel().size(), 1u);
    EXPECT_EQ(standin::topLevel()[0]->vertexCount, 3);
    EXPECT_EQ(rt_image_find(scene_, "Shape")->pixels, nullptr) << "the empty image";
    rt_material *material = rt_material_find(scene_, "Shape");
    ASSERT_EQ(rt_material_texture_count(material), 2);
    EXPECT_NE(rt_mapping_texture2d(rt_texture_mapping(rt_material_texture(material, 2))), nullptr);
}

// ---- the library running out of memory while the material is made -------

long gLibraryCountdown = 0;  // the library allocation that fails (1 = the next), 0: none
long gLibraryCalls = 0;

void *failingAllocate(size_t count, size_t size) {
    ++gLibraryCalls;
    if (gLibraryCountdown != 0 && --gLibraryCountdown == 0) return nullptr;
    return std::calloc(count, size);
}

void *failingResize(void *block, size_t size) {
    ++gLibraryCalls;
    if (gLibraryCountdown != 0 && --gLibraryCountdown == 0) return nullptr;
    return std::realloc(block, size);
}

// Every library allocation of the import fails in turn.  A material that
// cannot be made whole is neither attached nor left in the library, and the
// import reports failure; otherwise the material is the whole one,
// attached.
TEST_F(TextureImport, MaterialThatCannotBeMadeIsNeitherAttachedNorKept) {
    Tx2d t;
    t.entries.resize(12, {0.5f, 0.5f, 0.5f, 0.5f, 1, 1});  // beyond the map's first capacity
    for (size_t i = 0; i < t.entries.size(); ++i) t.entries[i][3] = float(i) / 16;
    t.count = int32_t(t.entries.size());
    const Bytes bytes = fileWith([&](VorBuilder &b) { tx2d(b, t); });
    ASSERT_EQ(import(bytes), 1);
    const auto reference = entriesOf(rt_texture2d_colormap(texture2dOf("Shape")));
    ASSERT_EQ(reference.size(), 2u + 12u);

    rt_set_memory_hooks(failingAllocate, failingResize, std::free);
    long whole = 0, refused = 0;
    long k = 1;
    for (; k < 1000; ++k) {
        SCOPED_TRACE("library allocation " + std::to_string(k) + " fails");
        standin::reset();
        scene_ = gWindow->materialLibrary;
        const long start = gLibraryCalls;
        gLibraryCountdown = k;
        const int32_t result = import(bytes);
        gLibraryCountdown = 0;
        const bool reached = gLibraryCalls - start >= k;
        ASSERT_EQ(standin::topLevel().size(), 1u);
        const std::string stamp = standin::materialStamp(standin::topLevel()[0]);
        rt_texture2d *t2d = texture2dOf("Shape");
        if (!reached) {
            EXPECT_EQ(result, 1);
            break;
        }
        if (t2d) {  // a failure the library could absorb (a resize to the same size)
            ++whole;
            EXPECT_EQ(result, 1);
            EXPECT_EQ(entriesOf(rt_texture2d_colormap(t2d)), reference);
            EXPECT_EQ(stamp, "Shape");
        } else {
            ++refused;
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(readOutOfMemory()) << "reported as memory running short, not damage";
            EXPECT_EQ(rt_foreach_material(scene_, nullptr, nullptr), 0);
            EXPECT_EQ(stamp, "");
        }
        if (HasFailure()) break;
    }
    standin::installLibraryHooks();
    EXPECT_GT(refused, 4) << "the import made the material without the library's memory";
    RecordProperty("absorbed", std::to_string(whole));
    EXPECT_LT(k, 1000);
}

}  // namespace
