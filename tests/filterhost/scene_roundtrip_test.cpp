// Tests of the round-trip rule: for every scene that an import or a document
// gives, writing it as a document and reading that back gives the same
// scene, and exporting either gives the same bytes.  Run over crafted VOR
// files holding what the host keeps but a document once refused, and over
// the example scenes, through the real filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>

#include "../vorplug/vor_builder.h"
#include "document_writer.h"
#include "filtershell/material_library.h"
#include "host/standin.h"
#include "rtlib/rtlib.h"
#include "scene_files.h"
#include "scene_host.h"
#include "scene_summary.h"
#include "session.h"

#ifdef FILTERHOST_HAVE_PLUGINS

namespace filterhost {
namespace {

namespace fs = std::filesystem;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

const std::string kExamples = FILTERHOST_EXAMPLES_DIR;

std::string documentOfHostScene() { return formatDocument(writeSceneDocument(captureHostScene())); }

void writeText(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// (Not the builder's readFileBytes: this program has another function of
// that name and those parameters.)
Bytes fileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file with the image of its "MAPP" chunks left out (its size and
// components, the length and the JPEG stream): a decoded image is encoded
// again on every export, and its pixels do not travel in documents, so the
// images are compared elsewhere, within the error of one more pass.
Bytes withoutImageData(const Bytes &file) {
    Bytes out;
    size_t at = 0;
    const uint8_t tag[4] = {'M', 'A', 'P', 'P'};
    for (;;) {
        auto found = std::search(file.begin() + long(at), file.end(), tag, tag + 4);
        const size_t mapp = size_t(found - file.begin());
        if (found == file.end() || mapp + 4 + 84 > file.size()) {
            out.insert(out.end(), file.begin() + long(at), file.end());
            return out;
        }
        out.insert(out.end(), file.begin() + long(at), file.begin() + long(mapp + 4));
        out.insert(out.end(), file.begin() + long(mapp + 4 + 12),
                   file.begin() + long(mapp + 4 + 80));
        const size_t length = (size_t(file[mapp + 84]) << 24) | (size_t(file[mapp + 85]) << 16) |
                              (size_t(file[mapp + 86]) << 8) | size_t(file[mapp + 87]);
        at = std::min(file.size(), mapp + 4 + 84 + length);
    }
}

class SceneRoundTrip : public ::testing::Test {
   protected:
    void SetUp() override {
        standin::setQuiet(true);
        standin::reset();
        session_.pluginOption = FILTERHOST_PLUGIN_DIR;
        session_.quiet = true;
        // The textured example's image, found beside the documents written here.
        fs::copy_file(kExamples + "/checker.png", dir_.file("checker.png"));
    }
    void TearDown() override { standin::reset(); }

    // A fresh scene holding what the input gives.
    void readAlone(const std::string &input) {
        standin::reset();
        readInputs(session_, {input});
    }
    Bytes exportScene(const std::string &name) {
        const std::string path = dir_.file(name);
        writeOutput(session_, path, std::nullopt);
        return fileBytes(path);
    }

    // The scene the input gives, written as a document, read back alone:
    // the same document, and the same bytes from both exports.
    void expectRoundTrip(const std::string &input) {
        readAlone(input);
        const std::string document = documentOfHostScene();
        const Bytes vor = exportScene("first.v3d");
        const Bytes cinema = exportScene("first.c4d");
        ASSERT_FALSE(vor.empty());

        const std::string written = dir_.file("written.json");
        writeText(written, document);
        readAlone(written);
        EXPECT_EQ(documentOfHostScene(), document);
        EXPECT_TRUE(withoutImageData(exportScene("second.v3d")) == withoutImageData(vor))
            << "the VOR exports differ";
        EXPECT_TRUE(exportScene("second.c4d") == cinema) << "the Cinema 4D exports differ";
    }

    Session session_;
    TempDir dir_;
};

// ---- crafted VOR files ---------------------------------------------------------

struct CraftedCase {
    const char *name;
    std::function<void(VorBuilder &)> shapes;  // the shape records
    size_t shapeCount;                         // that the import gives
};

void PrintTo(const CraftedCase &c, std::ostream *out) { *out << c.name; }

class CraftedFile : public SceneRoundTrip, public ::testing::WithParamInterface<CraftedCase> {};

TEST_P(CraftedFile, DocumentReadsBackTheSameScene) {
    VorBuilder b;
    b.header().view();
    GetParam().shapes(b);
    b.tag("EOF ");
    const std::string input = dir_.file("crafted.v3d");
    writeFileBytes(input, b.bytes());
    readAlone(input);
    ASSERT_EQ(standin::topLevel().size(), GetParam().shapeCount);
    expectRoundTrip(input);
}

const std::vector<float> kTriangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};

// A patch record: counts, knots, then points as x, y, z, w with v outermost.
VorBuilder &patchRecord(VorBuilder &b, int32_t nu, int32_t nv, const std::vector<float> &uKnots,
                        const std::vector<float> &vKnots, const std::vector<float> &points,
                        int32_t param1 = 3, int32_t param2 = 2) {
    b.tag("SHAP").colour(40, 80, 120).tag("NURB").i32(0).i32(nu).i32(nv);
    b.i32(int32_t(uKnots.size())).i32(int32_t(vKnots.size())).i32(1).i32(param1).i32(param2);
    for (float k : uKnots) b.f32(k);
    for (float k : vKnots) b.f32(k);
    for (float p : points) b.f32(p);
    return b.tag("ESHA");
}

// A 2 x 2 degree-1 patch with the given four weights.
VorBuilder &bilinearPatch(VorBuilder &b, std::vector<float> uKnots, std::vector<float> weights) {
    std::vector<float> points;
    for (int p = 0; p < 4; ++p)
        points.insert(points.end(), {float(p % 2), float(p / 2), 0.5f, weights[size_t(p)]});
    return patchRecord(b, 2, 2, uKnots, {0, 0, 1, 1}, points);
}

// A "TX2D" chunk with the given turbulence and colour-map entries (red,
// green, blue, position, alpha, interpolation).
VorBuilder &proceduralTexture(VorBuilder &b, float turbulence, int32_t count,
                              const std::vector<std::array<float, 6>> &entries) {
    b.tag("TX2D").i32(2);
    for (float a : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f}) b.f32(a);
    b.i32(3).f32(80).f32(turbulence).f32(4).f32(0.5f).f32(0.5f).f32(2).f32(2).f32(0.25f);
    b.i32(count);
    for (const auto &e : entries)
        b.f32(e[0]).f32(e[1]).f32(e[2]).f32(e[3]).f32(e[4]).i32(int32_t(e[5]));
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Files, CraftedFile,
    ::testing::Values(
        CraftedCase{"FacesOfAnyCornerCount",
                    [](VorBuilder &b) {
                        b.tag("SHAP")
                            .geom(kTriangle, {{}, {0}, {0, 1}, {0, 1, 2}, {2, 1, 0, 1, 2}})
                            .tag("ESHA");
                    },
                    1},
        CraftedCase{"NonFiniteCoordinates",
                    [](VorBuilder &b) {
                        b.tag("SHAP")
                            .geom({kNaN, 0, 0, kInfinity, 1, 0, 0, -kInfinity, 0}, {{0, 1, 2}})
                            .tag("ESHA");
                    },
                    1},
        CraftedCase{"NegativeFaceCount",
                    [](VorBuilder &b) {
                        b.tag("SHAP").tag("GEOM").i32(0).i32(3).i32(-4).i32(4).i32(0);
                        for (float c : kTriangle) b.f32(c);
                        b.i32(3).i32(0).i32(1).i32(2).tag("ESHA");
                        b.tag("SHAP").triangle().tag("ESHA");
                    },
                    2},
        CraftedCase{"FewerFacesThanTheList",
                    [](VorBuilder &b) {
                        b.tag("SHAP").tag("GEOM").i32(0).i32(3).i32(1).i32(8).i32(0);
                        for (float c : kTriangle) b.f32(c);
                        for (int32_t w : {3, 0, 1, 2, 3, 2, 1, 0}) b.i32(w);
                        b.tag("ESHA");
                    },
                    1},
        CraftedCase{"SmoothedMeshWithColour",
                    [](VorBuilder &b) {
                        b.tag("SHAP").colour(1, 2, 3).geom(kTriangle, {{0, 1, 2}}, 9).tag("ESHA");
                    },
                    1},
        CraftedCase{"PatchKnotsDecrease",
                    [](VorBuilder &b) {
                        bilinearPatch(b, {0, 1, 0.5f, 1}, {1, 1, 1, 1});
                    },
                    1},
        CraftedCase{"PatchWeightsZeroAndNegative",
                    [](VorBuilder &b) {
                        bilinearPatch(b, {0, 0, 1, 1}, {1, 0, -2, 1});
                    },
                    1},
        CraftedCase{"PatchNonFiniteKnotAndWeight",
                    [](VorBuilder &b) {
                        bilinearPatch(b, {0, kNaN, 1, 1}, {1, kInfinity, 1, kNaN});
                    },
                    1},
        CraftedCase{"PatchDegreeZero",
                    [](VorBuilder &b) {
                        patchRecord(b, 2, 1, {0, 1, 2}, {0, 1}, {0, 0, 0, 1, 1, 0, 0, 1}, 0, 0);
                    },
                    1},
        CraftedCase{"PatchWithoutPointsInU",
                    [](VorBuilder &b) {
                        patchRecord(b, 0, 2, {4}, {0, 0, 1, 1}, {});
                    },
                    1},
        CraftedCase{"PatchBesideMeshInOneRecord",
                    [](VorBuilder &b) { b.tag("SHAP").triangle().patch().tag("ESHA"); }, 1},
        CraftedCase{"AnimationWithNegativeMoveCount",
                    [](VorBuilder &b) {
                        b.tag("ANIM").i32(0).i32(0).tag("MOVE").i32(0).i32(0).i32(0).i32(-1);
                        b.tag("EANI").tag("SHAP").triangle().tag("ESHA");
                    },
                    1},
        CraftedCase{"ProceduralTexture",
                    [](VorBuilder &b) {
                        b.tag("SHAP");
                        proceduralTexture(b, 0.5f, 3,
                                          {{0.1f, 0.2f, 0.3f, 0.4f, 1, 2},
                                           {0, 0, 0, 0, 1, 1},
                                           {0.9f, 0.8f, 0.7f, 0.4f, 0.5f, 1}});
                        b.triangle().tag("ESHA");
                        b.tag("SHAP");
                        proceduralTexture(b, 0.5f, 0, {});
                        b.patch().tag("ESHA");
                    },
                    2},
        CraftedCase{"TwoProceduralTexturesInOneRecord",
                    [](VorBuilder &b) {
                        b.tag("SHAP");
                        proceduralTexture(b, 0.25f, 1, {{0.3f, 0.3f, 0.3f, 0.5f, 1, 1}});
                        proceduralTexture(b, 0.75f, 0, {});
                        b.triangle().tag("ESHA");
                    },
                    1},
        CraftedCase{"ProceduralTextureWithNonFiniteValues",
                    [](VorBuilder &b) {
                        b.tag("SHAP");
                        proceduralTexture(b, kNaN, 1, {{kInfinity, 0, 0, kNaN, -kInfinity, 1}});
                        b.triangle().tag("ESHA");
                    },
                    1},
        CraftedCase{"ProceduralTextureWithNegativeEntryCount",
                    [](VorBuilder &b) {
                        b.tag("SHAP");
                        proceduralTexture(b, 0.5f, -3, {});
                        b.triangle().tag("ESHA").tag("SHAP").triangle().tag("ESHA");
                    },
                    2}),
    [](const ::testing::TestParamInfo<CraftedCase> &info) { return std::string(info.param.name); });

// ---- the example scenes ----------------------------------------------------------

class ExampleScene : public SceneRoundTrip, public ::testing::WithParamInterface<const char *> {};

TEST_P(ExampleScene, DocumentReadsBackTheSameScene) {
    expectRoundTrip(kExamples + "/" + GetParam());
}

TEST_P(ExampleScene, ImportOfItsExportReadsBackTheSameScene) {
    readAlone(kExamples + "/" + GetParam());
    exportScene("example.v3d");
    expectRoundTrip(dir_.file("example.v3d"));
}

// Written one shape at a time (as info --json and convert write), the
// document is the same text as the whole document formatted at once; so is
// the summary.
TEST_P(ExampleScene, StreamedDocumentAndSummaryAreTheWholeOnes) {
    readAlone(kExamples + "/" + GetParam());
    const std::vector<HostShape *> top = standin::topLevel();
    std::string streamed;
    std::size_t pieces = 0;
    auto collect = [&](std::string_view piece) {
        streamed += piece;
        ++pieces;
        return true;
    };
    streamDocument(
        documentWithoutShapes(), top.size(),
        [&](std::size_t i) { return writeShape(captureShape(*top[i])); }, collect);
    EXPECT_EQ(streamed, documentOfHostScene());
    streamed.clear();
    streamSceneSummary(
        captureHostView(), top.size(), [&](std::size_t i) { return captureShape(*top[i]); },
        collect);
    EXPECT_EQ(streamed, summariseScene(captureHostScene()));
    // So is the summary of shapes captured with their counts only (info).
    streamed.clear();
    streamSceneSummary(
        captureHostView(), top.size(),
        [&](std::size_t i) { return captureShape(*top[i], 1, CaptureArrays::CountsOnly); },
        collect);
    EXPECT_EQ(streamed, summariseScene(captureHostScene()));
    // A writer that fails stops the writing.
    pieces = 0;
    streamDocument(
        documentWithoutShapes(), 100000,
        [&](std::size_t) { return writeShape(captureShape(*top[0])); },
        [&](std::string_view) { return ++pieces, false; });
    EXPECT_EQ(pieces, 1u);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleScene, ::testing::Values("scene.json", "textured.json"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

// The "MAPP" chunks of a file, whole (tag to the end of the JPEG stream).
std::vector<Bytes> mappingChunks(const Bytes &file) {
    std::vector<Bytes> chunks;
    const uint8_t tag[4] = {'M', 'A', 'P', 'P'};
    for (auto at = file.begin();;) {
        auto found = std::search(at, file.end(), tag, tag + 4);
        if (found == file.end() || file.end() - found < 88) return chunks;
        const size_t mapp = size_t(found - file.begin());
        const size_t length = (size_t(file[mapp + 84]) << 24) | (size_t(file[mapp + 85]) << 16) |
                              (size_t(file[mapp + 86]) << 8) | size_t(file[mapp + 87]);
        const size_t end = std::min(file.size(), mapp + 88 + length);
        chunks.emplace_back(found, file.begin() + long(end));
        at = file.begin() + long(end);
    }
}

// Export and import again and again: the images keep their JPEG streams
// (every "MAPP" chunk the same bytes from the first export on), and the
// files are the same from the second export on (the first import drops the
// view and gives each colour map the default map's entries, which the
// stored twins then stand for).
TEST_P(ExampleScene, ExportAndImportCyclesSettleAfterTheFirst) {
    readAlone(kExamples + "/" + GetParam());
    std::vector<Bytes> exports{exportScene("cycle0.v3d")};
    for (int cycle = 1; cycle <= 3; ++cycle) {
        readAlone(dir_.file("cycle" + std::to_string(cycle - 1) + ".v3d"));
        exports.push_back(exportScene("cycle" + std::to_string(cycle) + ".v3d"));
    }
    const std::vector<Bytes> images = mappingChunks(exports[0]);
    for (int cycle = 1; cycle <= 3; ++cycle)
        EXPECT_TRUE(mappingChunks(exports[size_t(cycle)]) == images)
            << "cycle " << cycle << " changed an image";
    EXPECT_TRUE(exports[2] == exports[1]) << "the second cycle changed the file";
    EXPECT_TRUE(exports[3] == exports[1]) << "the third cycle changed the file";
}

// A shape whose material holds two image textures and a procedural one
// comes back as one material named after the shape ("Shape": a VOR file
// names no shapes), its textures in the
// order written, and is exported again as the same bytes.
TEST_F(SceneRoundTrip, MaterialOfImagesAndAProceduralTextureComesBackWhole) {
    const std::string document = dir_.file("three.json");
    writeText(document, R"({
  "images": [{"name": "checker", "file": "checker.png"}],
  "materials": [{"name": "three", "textures": [
      {"mapping": {"image_name": "checker"}},
      {"mapping": {"image_name": "checker", "repeat_u": 2}},
      {"mapping": {"texture2d": {"pattern": 3}}}]}],
  "shapes": [{"name": "Tile", "material": "three",
              "vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "faces": [[0, 1, 2]]}]
})");
    readAlone(document);
    const Bytes first = exportScene("three.v3d");
    ASSERT_EQ(mappingChunks(first).size(), 2u);
    readAlone(dir_.file("three.v3d"));
    rt_scene *scene = filtershell::currentMaterialLibrary();
    ASSERT_EQ(rt_foreach_material(scene, nullptr, nullptr), 1);
    rt_material *material = rt_material_find(scene, "Shape");  // a VOR file names no shapes
    ASSERT_NE(material, nullptr);
    ASSERT_EQ(rt_material_texture_count(material), 3);
    EXPECT_EQ(rt_mapping_texture2d(rt_texture_mapping(rt_material_texture(material, 2))), nullptr);
    EXPECT_NE(rt_mapping_texture2d(rt_texture_mapping(rt_material_texture(material, 3))), nullptr);
    EXPECT_EQ(standin::materialStamp(standin::topLevel()[0]), "Shape");
    const Bytes second = exportScene("again.v3d");
    EXPECT_TRUE(mappingChunks(second) == mappingChunks(first));
    readAlone(dir_.file("again.v3d"));
    EXPECT_TRUE(exportScene("third.v3d") == second);
}

// A colour map keeps its entries and their count through three cycles,
// with and without duplicate entries of its own: the first import adds the
// default map's two entries (less one that a stored entry is the twin of),
// and from then on nothing changes.
TEST_F(SceneRoundTrip, ColourMapsKeepTheirEntriesThroughCycles) {
    struct Case {
        const char *entries;
        int afterImport;
    };
    for (
        const Case &c :
        {Case{
             R"([{"position": 0.25, "colour": [1, 0, 0]}, {"position": 0.5, "colour": [0, 1, 0]}])",
             4},
         Case{R"([{"position": 0.5, "colour": [0, 1, 0]}, {"position": 0.5, "colour": [0, 1, 0]},
                   {"position": 0, "colour": [0, 0, 0]}, {"position": 0, "colour": [0, 0, 0]}])",
              5}}) {
        SCOPED_TRACE(c.entries);
        const std::string document = dir_.file("map.json");
        writeText(document, std::string(R"({"materials": [{"name": "m", "textures": [
            {"mapping": {"texture2d": {"pattern": 2, "colormap": )") +
                                c.entries + R"(}}}]}],
          "shapes": [{"name": "S", "material": "m", "vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]],
                      "faces": [[0, 1, 2]]}]})");
        readAlone(document);
        std::vector<Bytes> exports{exportScene("map0.v3d")};
        for (int cycle = 1; cycle <= 3; ++cycle) {
            readAlone(dir_.file("map" + std::to_string(cycle - 1) + ".v3d"));
            rt_material *material =
                rt_material_find(filtershell::currentMaterialLibrary(), "Shape");
            ASSERT_NE(material, nullptr);
            EXPECT_EQ(rt_colormap_count(rt_texture2d_colormap(rt_mapping_texture2d(
                          rt_texture_mapping(rt_material_texture(material, 1))))),
                      c.afterImport)
                << "cycle " << cycle;
            exports.push_back(exportScene("map" + std::to_string(cycle) + ".v3d"));
        }
        EXPECT_TRUE(exports[2] == exports[1] && exports[3] == exports[1]);
    }
}

}  // namespace
}  // namespace filterhost

#endif  // FILTERHOST_HAVE_PLUGINS
