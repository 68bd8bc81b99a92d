// Image textures on import: the "MAPP" chunk's JPEG decoded into an image
// of the material library and its fields into a material made as for
// "TX2D"; export, import and export again keep the fields and the pixels;
// empty, undecodable, damaged and oversized images.
#include <gtest/gtest.h>

#include <cstdlib>

#include "format/export_driver.h"
#include "host/standin.h"
#include "import/import_driver.h"
#include "rtlib/rtlib.h"
#include "shell/filter_state.h"
#include "host_said.h"
#include "transfer_support.h"
#include "vor_builder.h"

namespace {

using transfer_test::ItemReader;
struct MappChunk {
    std::vector<int32_t> fields;  // the 20 fields, as stored
    Bytes stream;                 // the JPEG stream
};

// The first "MAPP" chunk of a file.
std::optional<MappChunk> firstMapp(const Bytes &file) {
    ItemReader reader(file);
    const size_t at = reader.find("MAPP");
    if (at == std::string::npos) return std::nullopt;
    reader.seek(at + 4);
    MappChunk chunk;
    for (int i = 0; i < 20; ++i) chunk.fields.push_back(reader.i32());
    const int32_t length = reader.i32();
    chunk.stream = reader.take(size_t(length));
    return chunk;
}

class ImageImport : public ::testing::Test {
   protected:
    void SetUp() override {
        standin::reset();
        scene_ = gWindow->materialLibrary;
        gFilterState = &state_;
    }
    void TearDown() override {
        gFilterState = nullptr;
        standin::reset();
    }

    // A triangle whose material holds one image texture of a `components`
    // ramp image read from a PNG, with placement values off their defaults.
    HostShape *texturedShape(int components) {
        HostShape *shape = standin::newShape(HOST_STATUS_MESH, "Tile");
        standin::setMesh(shape, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}});
        standin::setMaterialStamp(shape, "tiles");
        rt_material *material = rt_material_add(scene_, "tiles");
        const std::string png = dir_.file("ramp.png");
        EXPECT_TRUE(transfer_test::writePng(png, 21, 13, components,
                                            transfer_test::rampImage(21, 13, components)));
        rt_image_interface(rt_image_get(scene_, "ramp"), RT_IMAGE_FILE_NAME, png.c_str(), RT_END);
        rt_texture *texture = rt_material_add_texture(material, 1);
        rt_texture_interface(texture, RT_TEXTURE_TARGET, 3, RT_TEXTURE_OPERATION, 2, RT_END);
        const float u[3] = {2, 0, 0}, v[3] = {0, 3, 0}, w[3] = {0, 0, 0.5f}, scale[2] = {4, 5};
        rt_mapping_interface(rt_texture_make_mapping(texture), RT_MAPPING_IMAGE_NAME, "ramp",
                             RT_MAPPING_PROJECTION, 3, RT_MAPPING_AXIS_U, u, RT_MAPPING_AXIS_V, v,
                             RT_MAPPING_AXIS_W, w, RT_MAPPING_UV_SCALE, scale,
                             RT_MAPPING_UV_ROTATION, 0.25, RT_MAPPING_REPEAT_U, 2.7,
                             RT_MAPPING_REPEAT_V, -3.5, RT_END);
        return shape;
    }

    Bytes exportShapes(const std::vector<HostShape *> &shapes, const std::string &name) {
        const std::string path = dir_.file(name);
        HostShape **array = standin::newArray(shapes);
        char *text = standin::newText(path);
        EXPECT_TRUE(exportScene(&state_, array, text));
        Free(text);
        Free(array);
        return readFileBytes(path);
    }
    int32_t import(const Bytes &bytes) {
        const std::string path = dir_.file("in.v3d");
        writeFileBytes(path, bytes);
        return importScene(&state_, path.c_str());
    }
    rt_image *imageOf(const char *material) {
        rt_material *m = rt_material_find(scene_, material);
        if (!m || rt_material_texture_count(m) != 1) return nullptr;
        rt_mapping *mapping = rt_texture_mapping(rt_material_texture(m, 1));
        if (!mapping || rt_mapping_texture2d(mapping)) return nullptr;
        char name[RT_NAME_SIZE] = {};
        rt_mapping_interface(mapping, RT_GET | RT_MAPPING_IMAGE_NAME, name, RT_END);
        return rt_image_find(scene_, name);
    }

    TempDir dir_;
    FilterState state_{};
    rt_scene *scene_ = nullptr;
};

class ImageRoundTrip : public ImageImport, public ::testing::WithParamInterface<int> {};

// Export, import, export: the second file's MAPP chunk is the first's, the
// JPEG stream the same bytes; an image whose pixels changed is encoded
// anew.
TEST_P(ImageRoundTrip, ExportImportExportKeepsFieldsAndPixels) {
    const int components = GetParam();
    HostShape *shape = texturedShape(components);
    const Bytes first = exportShapes({shape}, "first.v3d");
    standin::freeShape(shape);
    auto before = firstMapp(first);
    ASSERT_TRUE(before);
    ASSERT_FALSE(before->stream.empty());

    ASSERT_EQ(import(first), 1);
    EXPECT_EQ(transfer_test::diagnosticText(), "");
    ASSERT_EQ(standin::topLevel().size(), 1u);
    HostShape *back = standin::topLevel()[0];
    EXPECT_EQ(standin::materialStamp(back), "Shape");
    rt_image *image = imageOf("Shape");
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->pixels, nullptr);
    EXPECT_EQ(image->width, 21);
    EXPECT_EQ(image->height, 13);
    EXPECT_EQ(image->format, components == 4   ? RT_IMAGE_RGBA
                             : components == 3 ? RT_IMAGE_RGB
                                               : RT_IMAGE_GREY);

    const Bytes second = exportShapes({back}, "second.v3d");
    auto after = firstMapp(second);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->fields, before->fields);
    // The image kept its stream: written again unchanged, the same bytes.
    EXPECT_TRUE(after->stream == before->stream) << "the JPEG stream was encoded anew";
    // Pixels changed since are encoded anew.
    image->pixels[0] ^= 0x80;
    auto changed = firstMapp(exportShapes({back}, "changed.v3d"));
    ASSERT_TRUE(changed);
    EXPECT_FALSE(changed->stream == before->stream);
    image->pixels[0] ^= 0x80;
    auto a = transfer_test::decodeJpeg(before->stream);
    auto b = transfer_test::decodeJpeg(after->stream);
    ASSERT_TRUE(a && b);
    const Bytes original = transfer_test::rampImage(21, 13, components);
    ASSERT_EQ(a->pixels.size(), original.size());
    ASSERT_EQ(b->pixels.size(), original.size());
    // The first export's own error bounds what one more pass may add.
    int firstError = 0, secondError = 0;
    for (size_t i = 0; i < original.size(); ++i) {
        firstError = std::max(firstError, std::abs(int(a->pixels[i]) - int(original[i])));
        secondError = std::max(secondError, std::abs(int(b->pixels[i]) - int(a->pixels[i])));
    }
    EXPECT_LE(secondError, std::max(firstError, 2)) << "first pass error " << firstError;
}

INSTANTIATE_TEST_SUITE_P(Components, ImageRoundTrip, ::testing::Values(1, 3, 4));

TEST_F(ImageImport, ReimportMakesNamesUnique) {
    HostShape *shape = texturedShape(3);
    const Bytes file = exportShapes({shape}, "tile.v3d");
    standin::freeShape(shape);
    ASSERT_EQ(import(file), 1);
    ASSERT_EQ(import(file), 1);
    ASSERT_EQ(standin::topLevel().size(), 2u);
    EXPECT_EQ(standin::materialStamp(standin::topLevel()[1]), "Shape.1");
    rt_image *first = imageOf("Shape");
    rt_image *second = imageOf("Shape.1");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second) << "each material has its own image";
    EXPECT_NE(second->pixels, nullptr);
}

struct DamagedCase {
    const char *name;
    // The stored stream from a good one (empty: none to start from).
    std::function<Bytes(const Bytes &)> stream;
    bool pixels;          // the image comes with pixels
    const char *warning;  // part of the warning
};

class DamagedImage : public ImageImport, public ::testing::WithParamInterface<DamagedCase> {};

// The chunk is read whole and the rest of the file in step in every case;
// the texture is made, with or without pixels, and a warning says why.
TEST_P(DamagedImage, GivesTheTextureAndAWarning) {
    const DamagedCase &c = GetParam();
    HostShape *shape = texturedShape(3);
    const Bytes file = exportShapes({shape}, "good.v3d");
    standin::freeShape(shape);
    auto chunk = firstMapp(file);
    ASSERT_TRUE(chunk);
    const Bytes stream = c.stream(chunk->stream);
    VorBuilder b;
    b.header().view().tag("SHAP").tag("MAPP");
    for (int32_t field : chunk->fields) b.i32(field);
    b.i32(int32_t(stream.size())).raw(stream).colour(1, 2, 3, 4).triangle().tag("ESHA").tag("EOF ");

    testing::internal::CaptureStderr();
    ASSERT_EQ(import(b.bytes()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the plug-in prints nothing";
    const std::string said = transfer_test::diagnosticText();
    EXPECT_EQ(said.find(c.warning) != std::string::npos, hostOffersServices()) << said;
    ASSERT_EQ(standin::topLevel().size(), 1u);
    EXPECT_EQ(standin::topLevel()[0]->shapeColour[2], 3) << "read in step after the chunk";
    rt_image *image = imageOf("Shape");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixels != nullptr, c.pixels);
}

// Sets the frame size in the stream's start-of-frame marker.
Bytes withFrameSize(Bytes stream, uint16_t width, uint16_t height) {
    for (size_t i = 0; i + 9 < stream.size(); ++i)
        if (stream[i] == 0xFF && stream[i + 1] == 0xC0) {
            stream[i + 5] = uint8_t(height >> 8);
            stream[i + 6] = uint8_t(height);
            stream[i + 7] = uint8_t(width >> 8);
            stream[i + 8] = uint8_t(width);
        }
    return stream;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, DamagedImage,
    ::testing::Values(
        DamagedCase{"Empty", [](const Bytes &) { return Bytes{}; }, false, "no image data"},
        DamagedCase{"NotJpeg", [](const Bytes &) { return Bytes(7, 0x5A); }, false,
                    "do not decode"},
        DamagedCase{"CutShort", [](const Bytes &s) { return Bytes(s.begin(), s.end() - 40); }, true,
                    "damaged"},
        DamagedCase{"HugeFrame", [](const Bytes &s) { return withFrameSize(s, 60000, 60000); },
                    false, "larger than 256 MiB"},
        DamagedCase{"FrameTooLargeForItsData",
                    [](const Bytes &s) { return withFrameSize(s, 4096, 4096); }, false,
                    "far too short"}),
    [](const auto &info) { return std::string(info.param.name); });

// A chunk whose image length passes the end of the data creates nothing
// and stops the reading; the shape keeps what came before.
TEST_F(ImageImport, ImageLongerThanTheDataCreatesNothing) {
    VorBuilder b;
    b.header().view().tag("SHAP").triangle().tag("MAPP");
    for (int i = 0; i < 20; ++i) b.i32(1);
    b.i32(1000).fill(10, 0);
    EXPECT_EQ(import(b.bytes()), 0);
    ASSERT_EQ(standin::topLevel().size(), 1u);
    EXPECT_EQ(standin::topLevel()[0]->vertexCount, 3);
    EXPECT_EQ(rt_material_find(scene_, "Shape"), nullptr);
}

}  // namespace
