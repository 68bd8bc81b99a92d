// The block tokens of the material, image and colour-map interfaces: get
// saves into a new block, get with a null size releases it, set loads.
#include "records_support.h"

namespace {

using namespace records_test;

// Saves a material, an image and a colour map into a block, loads that block into a second record
// of the same kind and compares the two. The block belongs to neither record: the source's get
// call makes it and the target's get call with a null size releases it. One further test loads a
// block that is refused and reads the outcome from the scene's error text.
class BlockTokens : public SceneTest {};

TEST_F(BlockTokens, MaterialTokenSavesLoadsAndReleases) {
    rt_material *source = rt_material_new(scene);
    source->specular_mix = 0.25f;
    rt_material_add_texture(source, 0)->target = 6;
    void *block = nullptr;
    uint32_t size = 0;
    // One get token takes two arguments here, the address of the block pointer and the address of
    // the size. The asserts end the test on failure, since the load below reads the block.
    ASSERT_EQ(rt_material_interface(source, RT_GET | RT_MATERIAL_BLOCK, &block, &size, RT_END), 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 122u + 4u + 26u);  // record, flag word, texture

    rt_material *target = rt_material_new(scene);
    EXPECT_EQ(rt_material_interface(target, RT_MATERIAL_BLOCK, block, size, RT_END), 0);
    EXPECT_EQ(target->specular_mix, 0.25f);
    ASSERT_EQ(rt_material_texture_count(target), 1);
    // With a count of 1 the loaded texture is found at 1, so positions start at 1 and not 0.
    EXPECT_EQ(rt_material_texture(target, 1)->target, 6);
    EXPECT_EQ(target->modified, 0xffffffffu);

    EXPECT_EQ(rt_material_interface(target, RT_GET | RT_MATERIAL_BLOCK, &block, nullptr, RT_END),
              0);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(rt_material_interface(target, RT_GET | RT_MATERIAL_BLOCK, &block, nullptr, RT_END), 0)
        << "releasing a null block only keeps it null";
    EXPECT_EQ(block, nullptr);
    rt_material_free(&source);
    rt_material_free(&target);
}

TEST_F(BlockTokens, FailedLoadShowsOnlyInTheErrorText) {
    rt_material *m = rt_material_new(scene);
    // The leading bytes 0, 2 are reported as version 2, so the high byte comes first.
    const unsigned char block[4] = {0, 2, 0, 0};
    // The call returns 0 although the load fails, so a caller must look at the error text to
    // notice it.
    EXPECT_EQ(rt_material_interface(m, RT_MATERIAL_BLOCK, block, 4u, RT_MATERIAL_SHADING_FLAGS, 5,
                                    RT_END),
              0);
    EXPECT_EQ(lastError(), "unknown mtl version 2\n");
    EXPECT_EQ(m->shading_flags, 5) << "the pair after the block still applies";
    rt_material_free(&m);
}

TEST_F(BlockTokens, ImageTokenSavesAndLoadsTheDescription) {
    rt_image *source = rt_image_new(scene);
    std::strcpy(source->name, "sky");
    std::strcpy(source->file_name, "sky.jpg");
    void *block = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(rt_image_interface(source, RT_GET | RT_IMAGE_BLOCK, &block, &size, RT_END), 0);
    EXPECT_EQ(size, 32u);
    rt_image *target = rt_image_new(scene);
    EXPECT_EQ(rt_image_interface(target, RT_IMAGE_BLOCK, block, size, RT_END), 0);
    EXPECT_STREQ(target->name, "sky");
    EXPECT_STREQ(target->file_name, "sky.jpg");
    // The null takes the place of the size address; the block pointer is still passed by address
    // so that it can be set to null.
    EXPECT_EQ(rt_image_interface(target, RT_GET | RT_IMAGE_BLOCK, &block, nullptr, RT_END), 0);
    EXPECT_EQ(block, nullptr);
    rt_image_free(&source);
    rt_image_free(&target);
}

TEST_F(BlockTokens, ColormapTokenSavesAndLoadsTheEntries) {
    rt_colormap *source = rt_colormap_new(scene);
    setEntries(source, {{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 2}});
    void *block = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(rt_colormap_interface(source, RT_GET | RT_COLORMAP_BLOCK, &block, &size, RT_END), 0);
    EXPECT_EQ(size, 36u);
    rt_colormap *target = rt_colormap_new(scene);
    EXPECT_EQ(rt_colormap_interface(target, RT_COLORMAP_BLOCK, block, size, RT_END), 0);
    expectEntries(target, {{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 2}});
    EXPECT_EQ(rt_colormap_interface(target, RT_GET | RT_COLORMAP_BLOCK, &block, nullptr, RT_END),
              0);
    EXPECT_EQ(block, nullptr);
    rt_colormap_free(&source);
    rt_colormap_free(&target);
}

}  // namespace
