// The material library as the host application meets it: the module
// carries its own copy of the library (on Windows vorplug.dll links it in)
// beside the host's, and records made by one copy are freed by the other.
// Both allocate on the C runtime's heap through the library's default
// hooks, so a textured scene goes through the module and back to the host
// and nothing is left behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "host/standin.h"
#include "rtlib/rtlib.h"
#include "test_platform.h"
#include "transfer_support.h"

using namespace transfer_test;

namespace {

class LibraryCopies : public ::testing::Test {
   protected:
    void SetUp() override {
        standin::reset();
        std::string error;
        filter_ = standin::loadFilter(VORPLUG_MODULE_PATH, error);
        ASSERT_NE(filter_, nullptr) << error;
        startBlocks_ = standin::liveBlocks();
    }
    void TearDown() override {
        standin::reset();
        EXPECT_EQ(standin::liveBlocks(), startBlocks_);
        if (filter_) standin::unloadFilter(*filter_);
    }

    int32_t run(const std::string &keyword, const std::string &path) {
        standin::Argument argument;
        argument.keyword = keyword;
        argument.type = HOST_ARG_TEXT;
        argument.text = path;
        return standin::runCommand(*filter_, {argument});
    }

    // A triangle on a material of the host's copy with an image texture
    // and a procedural one.
    void buildTexturedScene() {
        rt_scene *scene = gWindow->materialLibrary;
        ASSERT_TRUE(writePng(folder_.path() + "/ramp.png", 8, 8, 3, rampImage(8, 8, 3)));
        standin::setImageFolder(folder_.path());
        rt_image *image = rt_image_get(scene, "ramp");
        rt_image_interface(image, RT_IMAGE_FILE_NAME, "ramp.png", RT_END);
        rt_material *material = rt_material_add(scene, "painted");
        rt_mapping *mapping = rt_texture_make_mapping(rt_material_add_texture(material, 0));
        rt_mapping_interface(mapping, RT_MAPPING_IMAGE_NAME, "ramp", RT_END);
        rt_texture *procedural = rt_material_add_texture(material, 1);
        rt_mapping_make_texture2d(rt_texture_make_mapping(procedural));
        HostShape *shape = standin::newShape(HOST_STATUS_MESH, "t");
        standin::setMesh(shape, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}});
        standin::setMaterialStamp(shape, "painted");
        standin::appendTopLevel(shape);
    }

    // One round: the host's records exported through the module, the file
    // imported (the module's copy makes the new material in the host's
    // context), exported again, and the host frees everything.
    void roundTrip() {
        const std::string first = folder_.path() + "/first.v3d";
        const std::string second = folder_.path() + "/second.v3d";
        buildTexturedScene();
        ASSERT_EQ(run("save", first), 0);
        standin::reset();
        ASSERT_EQ(run("open", first), 0);
        rt_material *material = rt_material_find(gWindow->materialLibrary, "Shape");
        ASSERT_NE(material, nullptr) << "the textures came back as one material";
        EXPECT_EQ(rt_material_texture_count(material), 2) << "the image and the procedural texture";
        ASSERT_EQ(run("save", second), 0);
        EXPECT_TRUE(standin::alerts().empty());
        std::FILE *file = std::fopen(second.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        const Bytes bytes = readWholeFile(file);
        std::fclose(file);
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_NE(text.find("TX2D"), std::string::npos);
        standin::reset();
    }

    ScratchDirectory folder_;
    std::unique_ptr<standin::Filter> filter_;
    long startBlocks_ = 0;
};

TEST_F(LibraryCopies, TexturedSceneThroughTheModuleIsReleasedByTheHost) {
    for (int i = 0; i < 5; ++i)
        roundTrip();  // the heap settles (first allocations of each kind, image
                      // decoding among them)
    const long long before = testplatform::heapBytesInUse();
    constexpr int kRounds = 20;
    for (int i = 0; i < kRounds; ++i) roundTrip();
    const long long after = testplatform::heapBytesInUse();
    if (before < 0 || after < 0) GTEST_SKIP() << "the heap cannot be measured here";
    // A leak of even one record per round would be several kilobytes.
    EXPECT_LT(after - before, 2048) << before << " bytes before, " << after << " after";
}

// The names the host's copy gave are seen by the module's copy: the scene
// keeps the registry and its name index, whichever copy made the records.
TEST_F(LibraryCopies, NamesMadeUniqueAcrossBothCopies) {
    const std::string file = folder_.path() + "/textured.v3d";
    buildTexturedScene();
    ASSERT_EQ(run("save", file), 0);
    standin::reset();
    rt_scene *scene = gWindow->materialLibrary;
    ASSERT_NE(rt_material_add(scene, "Shape"), nullptr);
    ASSERT_NE(rt_material_add(scene, "Shape"), nullptr);  // "Shape.1"
    ASSERT_EQ(run("open", file), 0);
    EXPECT_NE(rt_material_find(scene, "Shape.2"), nullptr) << "the import's material";
    EXPECT_EQ(rt_foreach_material(scene, nullptr, nullptr), 3) << "Shape, Shape.1, Shape.2";
    ASSERT_NE(rt_material_add(scene, "Shape"), nullptr);
    EXPECT_NE(rt_material_find(scene, "Shape.3"), nullptr) << "the host sees the import's names";
}

}  // namespace
