// Texture chunks on export: which material, which textures in which order,
// every field of "MAPP" and "TX2D" with its source, the embedded image and
// the chunk that stays readable when the image cannot be had.
#include <algorithm>
#include <gtest/gtest.h>

#include "format/export_driver.h"
#include "host/standin.h"
#include "rtlib/rtlib.h"
#include "shell/filter_state.h"
#include "transfer/texture_chunks.h"
#include "transfer_support.h"

using namespace transfer_test;

namespace {

// Checks the bytes that a shape's material textures become in the output. Helpers build materials,
// mappings and PNG files in the host's library; written() then runs writeTextureChunks on shape_,
// and the tests read the result back by fixed offsets. A "MAPP" chunk is a 4-byte tag, 80 bytes of
// fields, a 4-byte image length and a JPEG stream; a "TX2D" chunk is a tag, 76 bytes of fields, a
// 4-byte entry count and 24 bytes per colour entry. The last tests go through exportScene and read
// the file it makes instead.
class TextureExport : public ::testing::Test {
   protected:
    // The reset has to come first: it replaces the material library, so a scene pointer read
    // before it would belong to the old one. The image folder is set after it for the same reason,
    // as a reset empties that too.
    void SetUp() override {
        standin::reset();
        scene_ = gWindow->materialLibrary;
        ASSERT_NE(scene_, nullptr);
        ASSERT_NE(output_.stream(), nullptr);
        state_.outFile = output_.stream();
        gFilterState = &state_;
        shape_ = standin::newShape(HOST_STATUS_MESH, "Box");
        standin::setMaterialStamp(shape_, "painted");
        standin::setImageFolder(images_.path());
    }
    // The global pointer is cleared because state_ belongs to the fixture and dies with it. This
    // also covers the test that points it at a local state.
    void TearDown() override {
        gFilterState = nullptr;
        standin::freeShape(shape_);
        standin::reset();
    }

    // Calls the chunk writer directly, not the whole export, so the output has no file header and
    // the first texture tag is expected at offset 0.
    Bytes written() {
        writeTextureChunks(&state_, shape_);
        return output_.bytes();
    }
    rt_material *material() { return rt_material_add(scene_, "painted"); }

    // An image mapping at the end of the material's list naming `image`.
    rt_mapping *addImageMapping(rt_material *m, const char *image) {
        // Passing the current count as the position appends: with two textures present the new one
        // goes in after position 2. Reading back counts from 1, so the first texture is
        // rt_material_texture(m, 1).
        rt_texture *t = rt_material_add_texture(m, rt_material_texture_count(m));
        rt_mapping *mapping = rt_texture_make_mapping(t);
        rt_mapping_interface(mapping, RT_MAPPING_IMAGE_NAME, image, RT_END);
        return mapping;
    }
    // Making a 2D texture on the mapping is what sets this apart from addImageMapping, which gives
    // the mapping an image name and no texture of its own.
    rt_texture2d *addProcedural(rt_material *m) {
        rt_texture *t = rt_material_add_texture(m, rt_material_texture_count(m));
        return rt_mapping_make_texture2d(rt_texture_make_mapping(t));
    }
    // Registers image `name` read from a PNG of the given size (RGB ramp).
    void addImageFile(const char *name, int width, int height, int channels = 3) {
        // Only the bare file name is registered with the image. It resolves because SetUp made
        // images_ the image folder, so a test that resets the host must set that folder again
        // before such an image can load.
        const std::string file = std::string(name) + ".png";
        // A failed ASSERT leaves only this helper, not the calling test, which would go on with no
        // image registered.
        ASSERT_TRUE(writePng(images_.path() + "/" + file, width, height, channels,
                             rampImage(width, height, channels)));
        rt_image *image = rt_image_get(scene_, name);
        rt_image_interface(image, RT_IMAGE_FILE_NAME, file.c_str(), RT_END);
    }

    // The tags of consecutive chunks, skipping each body by its layout.
    static std::vector<std::string> chunkTags(const Bytes &bytes) {
        // Each tag is recorded before its body is skipped, and an unknown tag ends the walk. A
        // body of the wrong length therefore shows up as an odd last entry in the list, not as a
        // silent match.
        std::vector<std::string> tags;
        ItemReader r(bytes);
        while (r.remaining() >= 4) {
            const std::string tag = r.tag();
            tags.push_back(tag);
            if (tag == "MAPP") {
                r.take(80);
                r.take(size_t(r.i32()));
            } else if (tag == "TX2D") {
                r.take(76);
                r.take(size_t(r.i32()) * 24);
            } else {
                break;
            }
        }
        return tags;
    }

    // Order matters here: tempVariable_ is initialised from temp_.path(), so temp_ has to be
    // declared before it. Temporaries of the image compression then land in temp_, where tests can
    // check that none are left.
    ScratchDirectory images_;
    ScratchDirectory temp_;
    EnvironmentOverride tempVariable_{"TEMP", temp_.path()};
    rt_scene *scene_ = nullptr;
    ScratchOutput output_;
    FilterState state_{};
    HostShape *shape_ = nullptr;
};

TEST_F(TextureExport, NothingWithoutAMaterialWithTextures) {
    EXPECT_TRUE(written().empty()) << "no such material";
    material();
    EXPECT_TRUE(written().empty()) << "material without textures";
    standin::setMaterialStamp(shape_, "");
    // The material gets a texture here, so that the empty stamp on the shape is the only reason
    // left for writing nothing.
    addProcedural(material());
    EXPECT_TRUE(written().empty()) << "shape without a material name";
}

// Image, image, procedural, image: the list ends at the procedural one.  A
// texture without a mapping (here a 3D texture) is passed over.
TEST_F(TextureExport, ImageMappingsUpToTheFirstProceduralTexture) {
    addImageFile("a", 2, 2);
    rt_material *m = material();
    rt_texture_make_texture3d(rt_material_add_texture(m, 0));
    addImageMapping(m, "a");
    addImageMapping(m, "a");
    addProcedural(m);
    addImageMapping(m, "a");
    // The list is now 3D, image, image, procedural, image. The first has no mapping and is
    // skipped, the fourth ends the walk, and so the fifth yields no chunk although it is a valid
    // image mapping.
    ASSERT_EQ(rt_material_texture_count(m), 5);
    EXPECT_EQ(chunkTags(written()), (std::vector<std::string>{"MAPP", "MAPP", "TX2D"}));
}

TEST_F(TextureExport, MappingChunkFieldsAndImage) {
    addImageFile("brick", 2, 2);
    rt_material *m = material();
    rt_mapping *mapping = addImageMapping(m, "brick");
    // The values are exact in binary and mostly distinct, so the reads below can compare with
    // equality and a swapped field is noticed.
    const float u[3] = {0.5f, 0, 0}, v[3] = {0, 2, 0}, w[3] = {0, 0, -1}, scale[2] = {3, 4};
    rt_mapping_interface(mapping, RT_MAPPING_PROJECTION, 3, RT_MAPPING_AXIS_U, u, RT_MAPPING_AXIS_V,
                         v, RT_MAPPING_AXIS_W, w, RT_MAPPING_UV_SCALE, scale,
                         RT_MAPPING_UV_ROTATION, 0.25, RT_MAPPING_REPEAT_U, 2.7,
                         RT_MAPPING_REPEAT_V, -1.9, RT_END);
    rt_texture_interface(rt_material_texture(m, 1), RT_TEXTURE_TARGET, 4, RT_TEXTURE_OPERATION, 7,
                         RT_END);

    const Bytes bytes = written();
    ItemReader r(bytes);
    ASSERT_EQ(r.tag(), "MAPP");
    // The first three fields come from the loaded image, not from the mapping: its two dimensions,
    // both 2 here, and then its 3 components.
    EXPECT_EQ(r.i32(), 2);
    EXPECT_EQ(r.i32(), 2);
    EXPECT_EQ(r.i32(), 3);
    EXPECT_EQ(r.i32(), 3);  // projection
    for (float expected : {0.5f, 0.f, 0.f, 0.f, 2.f, 0.f, 0.f, 0.f, -1.f, 3.f, 4.f, 0.25f})
        EXPECT_EQ(r.f32(), expected);
    EXPECT_EQ(r.i32(), 4);   // target
    EXPECT_EQ(r.i32(), 7);   // operation
    EXPECT_EQ(r.i32(), 2);   // repeat U 2.7
    // Truncation and rounding down differ only for negative values: -1.9 gives -1 here, where
    // rounding down would give -2.
    EXPECT_EQ(r.i32(), -1);  // repeat V -1.9, toward zero
    const int32_t length = r.i32();
    ASSERT_GT(length, 0);
    // After the 4-byte tag come 80 bytes of fields and the 4-byte length, 84 in all, and then the
    // stream. Equality shows that nothing follows the image.
    EXPECT_EQ(bytes.size() - 4, 84u + size_t(length));
    auto decoded = decodeJpeg(r.take(size_t(length)));
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->jfif);
    EXPECT_EQ(decoded->width, 2);
    EXPECT_EQ(decoded->height, 2);
    EXPECT_EQ(decoded->components, 3);
    // The JPEG passes through a file in the TEMP folder; it must be gone once the chunk is
    // written.
    EXPECT_TRUE(temp_.entries().empty());
}

// The two counts differ for grey with alpha: the host loads a 2-channel file as RGBA, so the chunk
// and its JPEG both have 4 components.
struct FormatCase {
    int channels;        // of the file
    int32_t components;  // in the chunk
};

class MappingComponents : public TextureExport, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(MappingComponents, FollowTheImageFormat) {
    addImageFile("img", 3, 2, GetParam().channels);
    addImageMapping(material(), "img");
    const Bytes bytes = written();
    // Offset 12 skips the tag and the two size fields, 4 + 8 bytes, and lands on the component
    // count. Offset 84 below is the image length, after the tag and all 20 fields.
    ItemReader r(bytes, 12);
    EXPECT_EQ(r.i32(), GetParam().components);
    r.seek(84);
    const int32_t length = r.i32();
    auto decoded = decodeJpeg(r.take(size_t(length)));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->components, GetParam().components);
}

INSTANTIATE_TEST_SUITE_P(Formats, MappingComponents,
                         ::testing::Values(FormatCase{4, 4}, FormatCase{3, 3}, FormatCase{1, 1},
                                           FormatCase{2, 4}));

// The image cannot be had: the chunk keeps its fields and ends with an
// image length of 0, so the next tag follows at once.
TEST_F(TextureExport, MappingWithoutPixelsEndsWithLengthZero) {
    struct Case {
        const char *what;
        void (*prepare)(rt_scene *);
    };
    const Case cases[] = {
        {"no image of that name, nothing loads", [](rt_scene *) {}},
        {"no callback", [](rt_scene *s) { s->image_callback = nullptr; }},
    };
    for (const Case &c : cases) {
        // Each case starts from a new library, so the scene pointer is read again and the output
        // emptied; otherwise the offsets below would count from the previous case's bytes. shape_
        // and its stamp stay in use across the reset.
        standin::reset();
        scene_ = gWindow->materialLibrary;
        output_.clear();
        state_.outFile = output_.stream();
        c.prepare(scene_);
        rt_material *m = material();
        addImageMapping(m, "missing");
        // The procedural texture gives a tag to look for: finding "TX2D" right after the zero
        // length shows that no stray image bytes were written.
        addProcedural(m);
        const Bytes bytes = written();
        ItemReader r(bytes);
        EXPECT_EQ(r.tag(), "MAPP") << c.what;
        r.seek(84);
        EXPECT_EQ(r.i32(), 0) << c.what;
        EXPECT_EQ(r.tag(), "TX2D") << c.what;
    }
}

// The image follows the chunk's own fields into the same file, whatever
// the module-wide state points at.
TEST_F(TextureExport, ImageGoesWhereTheChunkGoes) {
    addImageFile("a", 2, 2);
    addImageMapping(material(), "a");
    // This state has no output file of its own. An image writer that took its target from
    // gFilterState instead of the state passed in would not put the stream behind the fields.
    FilterState other{};
    gFilterState = &other;
    const Bytes bytes = written();
    ItemReader r(bytes, 84);
    const int32_t length = r.i32();
    ASSERT_GT(length, 0);
    EXPECT_EQ(bytes.size(), 88u + size_t(length));
    EXPECT_TRUE(decodeJpeg(r.take(size_t(length))));
}

TEST_F(TextureExport, UnwritableTemporaryDirectoryStillEndsTheChunk) {
    // Overrides the fixture's TEMP for this test alone, so the image itself loads but the
    // temporary file for its JPEG cannot be created.
    EnvironmentOverride t("TEMP", "/nonexistent-transfer-test");
    addImageFile("a", 2, 2);
    addImageMapping(material(), "a");
    testing::internal::CaptureStderr();
    const Bytes bytes = written();
    // The message shows the name pattern with its X's still in place, joined to the folder by a
    // backslash and then put through nativeForm.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "can't open " + nativeForm("/nonexistent-transfer-test\\tmpXXXXXX.jpg") + "\n");
    // Tag, 80 bytes of fields and a zero length: the chunk is complete and a reader stays in step.
    EXPECT_EQ(bytes.size(), 4u + 84u);
    ItemReader r(bytes, 84);
    EXPECT_EQ(r.i32(), 0);
}

TEST_F(TextureExport, ProceduralChunkFields) {
    rt_material *m = material();
    rt_texture *texture = rt_material_add_texture(m, 0);
    rt_mapping *mapping = rt_texture_make_mapping(texture);
    rt_texture2d *t2d = rt_mapping_make_texture2d(mapping);
    const float u[3] = {1, 2, 3}, v[3] = {4, 5, 6}, w[3] = {7, 8, 9}, scale[2] = {0.5f, 0.75f};
    rt_mapping_interface(mapping, RT_MAPPING_PROJECTION, 5, RT_MAPPING_AXIS_U, u, RT_MAPPING_AXIS_V,
                         v, RT_MAPPING_AXIS_W, w, RT_MAPPING_UV_SCALE, scale,
                         RT_MAPPING_UV_ROTATION, 1.5, RT_END);
    rt_texture2d_interface(t2d, RT_TEXTURE2D_PATTERN, 3, RT_TEXTURE2D_PATTERN_SCALE, 10.0,
                           RT_TEXTURE2D_TURBULENCE, 0.125, RT_TEXTURE2D_DETAIL, 6.0,
                           RT_TEXTURE2D_BIAS, 0.25, RT_TEXTURE2D_GAIN, 0.625, RT_END);
    rt_colormap *map = rt_texture2d_colormap(t2d);
    // Cleared first so that the map holds just the two entries appended here, whatever a new
    // texture starts with.
    rt_colormap_clear(map);
    // An entry is given as position, red, green, blue, alpha. The one at 0.75 is appended before
    // the one at 0.25, so the file order below proves sorting by position.
    const float first[5] = {0.75f, 0.1f, 0.2f, 0.3f, 0.4f};
    const float second[5] = {0.25f, 0.5f, 0.6f, 0.7f, 0.8f};
    rt_colormap_append(map, first, 2);
    rt_colormap_append(map, second, 1);

    const Bytes bytes = written();
    ItemReader r(bytes);
    ASSERT_EQ(r.tag(), "TX2D");
    EXPECT_EQ(r.i32(), 5);
    for (float expected : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f, 9.f})
        EXPECT_EQ(r.f32(), expected);
    EXPECT_EQ(r.i32(), 3);       // pattern
    EXPECT_EQ(r.f32(), 100.0f);  // pattern scale 10 x 10
    for (float expected : {0.125f, 6.f, 0.25f, 0.625f, 0.5f, 0.75f, 1.5f})
        EXPECT_EQ(r.f32(), expected);
    ASSERT_EQ(r.i32(), 2);
    // Map order (by position), each as red, green, blue, position, alpha.
    for (float expected : {0.5f, 0.6f, 0.7f, 0.25f, 0.8f}) EXPECT_EQ(r.f32(), expected);
    EXPECT_EQ(r.i32(), 1);
    for (float expected : {0.1f, 0.2f, 0.3f, 0.75f, 0.4f}) EXPECT_EQ(r.f32(), expected);
    EXPECT_EQ(r.i32(), 2);
    // All 132 bytes are used up: 4 for the tag, 76 of fields, 4 for the count and 2 x 24 for the
    // entries.
    EXPECT_EQ(r.remaining(), 0u);
}

// Through the whole export: the texture chunks sit between "COLR" and the
// geometry of the shape that names the material.
TEST_F(TextureExport, ChunksSitBetweenColourAndGeometry) {
    addImageFile("a", 2, 2);
    rt_material *m = material();
    addImageMapping(m, "a");
    addProcedural(m);
    standin::setMesh(shape_, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}});
    const std::string path = images_.path() + "/out.v3d";
    HostShape **array = standin::newArray({shape_});
    char *text = standin::newText(path);
    ASSERT_TRUE(exportScene(&state_, array, text));
    Free(text);
    Free(array);
    std::FILE *file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    const Bytes bytes = readWholeFile(file);
    std::fclose(file);

    ItemReader r(bytes, 48);
    EXPECT_EQ(r.tag(), "SHAP");
    EXPECT_EQ(r.tag(), "COLR");
    // Skips the 4-byte body of "COLR", so the next tag must be the first texture chunk.
    r.take(4);
    const size_t mapp = r.offset();
    EXPECT_EQ(r.tag(), "MAPP");
    // Jumps to the image length; taking that many bytes has to end exactly at the "TX2D" tag.
    r.seek(mapp + 84);
    r.take(size_t(r.i32()));
    EXPECT_EQ(r.tag(), "TX2D");
    r.take(76);
    r.take(size_t(r.i32()) * 24);
    EXPECT_EQ(r.tag(), "GEOM");
}

// Within one export each image is loaded and compressed once: shapes that
// share an image all get the bytes a lone MAPP of it gets, the image's file
// is loaded once however many shapes use it, and the temporaries are gone
// when the export ends.
rt_image_callback gHostCallback = nullptr;
// Kept at namespace scope because the callback is a plain function pointer and cannot capture the
// test's locals.
int gLoads = 0;

// Counts load requests only and forwards every operation unchanged, so images behave as usual.
// gHostCallback must be set before this is installed.
int countingCallback(rt_scene *scene, rt_image *image, const char *fileName, float detail,
                     int operation, void *data) {
    if (operation == RT_IMAGE_OP_LOAD) ++gLoads;
    return gHostCallback(scene, image, fileName, detail, operation, data);
}

TEST_F(TextureExport, SharedImagesAreLoadedAndCompressedOncePerExport) {
    addImageFile("a", 5, 3);
    addImageFile("b", 4, 4, 1);
    addImageMapping(material(), "a");
    addImageMapping(rt_material_add(scene_, "other"), "b");
    const auto streamOf = [](const Bytes &bytes, size_t mapp) {
        ItemReader r(bytes, mapp + 84);
        const int32_t length = r.i32();
        return Bytes(bytes.begin() + long(mapp) + 88, bytes.begin() + long(mapp) + 88 + length);
    };
    // The reference stream is made before the counter is installed, so its load is not counted.
    const Bytes alone = streamOf(written(), 0);
    ASSERT_FALSE(alone.empty());

    gHostCallback = scene_->image_callback;
    ASSERT_NE(gHostCallback, nullptr);
    scene_->image_callback = countingCallback;
    gLoads = 0;
    std::vector<HostShape *> shapes{shape_};
    // With shape_ in front the materials alternate: shapes 0, 2 and 4 use "painted" with image
    // "a", shapes 1, 3 and 5 use "other" with image "b".
    for (const char *material : {"other", "painted", "other", "painted", "other"}) {
        shapes.push_back(standin::newShape(HOST_STATUS_MESH, "more"));
        standin::setMaterialStamp(shapes.back(), material);
    }
    for (HostShape *shape : shapes)
        standin::setMesh(shape, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}});
    const std::string path = images_.path() + "/out.v3d";
    HostShape **array = standin::newArray(shapes);
    char *text = standin::newText(path);
    // The result is kept and asserted only after the callback is restored and the extra shapes are
    // freed, so a failed export does not skip that cleanup.
    const bool exported = exportScene(&state_, array, text);
    Free(text);
    Free(array);
    scene_->image_callback = gHostCallback;
    for (size_t i = 1; i < shapes.size(); ++i) standin::freeShape(shapes[i]);
    ASSERT_TRUE(exported);
    // Six shapes share two images, so two loads are expected, not six.
    EXPECT_EQ(gLoads, 2) << "each image loaded once";
    EXPECT_TRUE(temp_.entries().empty()) << "the export's temporaries are removed";

    std::FILE *file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    const Bytes bytes = readWholeFile(file);
    std::fclose(file);
    std::vector<Bytes> streams;
    const std::string tag = "MAPP";
    // Searches for the tag through the whole file instead of walking its chunks. A chance match
    // inside other data would make the count below differ from the six shapes.
    for (auto at = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
         at != bytes.end(); at = std::search(at + 1, bytes.end(), tag.begin(), tag.end()))
        streams.push_back(streamOf(bytes, size_t(at - bytes.begin())));
    ASSERT_EQ(streams.size(), shapes.size());
    for (size_t i = 0; i < streams.size(); i += 2)
        EXPECT_TRUE(streams[i] == alone) << "shape " << i << " has the bytes of a lone MAPP";
    for (size_t i = 3; i < streams.size(); i += 2)
        EXPECT_TRUE(streams[i] == streams[1]) << "shape " << i;
    // Guards the comparisons above: if both images gave the same bytes, a mix-up between shapes
    // would go unseen.
    EXPECT_FALSE(streams[1] == alone);
}

}  // namespace
