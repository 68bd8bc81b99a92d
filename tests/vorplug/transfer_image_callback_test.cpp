// The host's material library: the scene context in the window record, the
// image callback that reads image files (formats, folder, failures, the
// bookkeeping of loaded bytes) and reset().
#include <gtest/gtest.h>

#include <fstream>

#include "host/standin.h"
#include "rtlib/rtlib.h"
#include "transfer_support.h"

using namespace transfer_test;

namespace {

// Exercises the callback that the host installs in its scene, through the image interface of the
// library. Tests write a file, name it on a registry image, and ask for a reload or a release; the
// callback then fills or drops the image's pixels and keeps the scene's image_bytes in step. Both
// requests return 0 on success, and a failed load returns 1. The reset in SetUp must precede
// reading the scene pointer, since a reset replaces the library.
class HostImages : public ::testing::Test {
   protected:
    void SetUp() override {
        standin::reset();
        scene_ = gWindow->materialLibrary;
        ASSERT_NE(scene_, nullptr);
    }
    void TearDown() override { standin::reset(); }

    // An image of the scene's registry that names `file`.
    rt_image *imageFor(const std::string &file) {
        // The tests share this one registry name, and the reset test relies on it when it looks
        // for "picture" in the new library.
        rt_image *image = rt_image_get(scene_, "picture");
        rt_image_interface(image, RT_IMAGE_FILE_NAME, file.c_str(), RT_END);
        return image;
    }
    static int reload(rt_image *image) {
        return rt_image_interface(image, RT_IMAGE_RELOAD, RT_END);
    }
    static int release(rt_image *image) {
        return rt_image_interface(image, RT_IMAGE_RELEASE, RT_END);
    }

    ScratchDirectory folder_;
    rt_scene *scene_ = nullptr;
};

TEST_F(HostImages, SceneHasTheCallbackInstalled) {
    EXPECT_NE(scene_->image_callback, nullptr);
    EXPECT_EQ(scene_->image_bytes, 0u);
}

struct ChannelCase {
    const char *name;
    int channels;      // in the file
    int32_t format;    // as loaded
    // The file's bytes count up from 10, so grey 10 with alpha 11 is expected to load as 10, 10,
    // 10, 11: grey repeated for each colour, alpha last.
    Bytes firstPixel;  // as loaded
};

class HostImageChannels : public HostImages, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(HostImageChannels, LoadGivesFormatSizeAndBytes) {
    const ChannelCase &c = GetParam();
    Bytes pixels(size_t(5) * 3 * c.channels);
    // The largest case has 5 x 3 x 4 = 60 bytes, so the values end at 69 and do not wrap.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(10 + i);
    const std::string path = folder_.path() + "/image.png";
    ASSERT_TRUE(writePng(path, 5, 3, c.channels, pixels));
    // Has to be set before the load, which records the scene's detail on the image. The size
    // checks below show that a detail of 0.5 does not shrink the picture.
    scene_->image_detail = 0.5f;
    rt_image *image = imageFor(path);

    EXPECT_EQ(reload(image), 0);
    // Follows the loaded format, not the file's channels. A grey-alpha file holds 30 bytes of
    // samples, yet counts 5 x 3 x 4 = 60 in image_bytes.
    const int bytesPerPixel = c.format == RT_IMAGE_RGBA ? 4 : c.format == RT_IMAGE_RGB ? 3 : 1;
    EXPECT_EQ(image->width, 5);
    EXPECT_EQ(image->height, 3);
    EXPECT_EQ(image->format, c.format);
    EXPECT_EQ(image->loaded_detail, 0.5f);
    ASSERT_NE(image->pixels, nullptr);
    EXPECT_EQ(Bytes(image->pixels, image->pixels + bytesPerPixel), c.firstPixel);
    EXPECT_EQ(scene_->image_bytes, uint32_t(5 * 3 * bytesPerPixel));

    EXPECT_EQ(release(image), 0);
    EXPECT_EQ(image->pixels, nullptr);
    EXPECT_EQ(scene_->image_bytes, 0u);
}

INSTANTIATE_TEST_SUITE_P(Channels, HostImageChannels,
                         ::testing::Values(ChannelCase{"Grey", 1, RT_IMAGE_GREY, {10}},
                                           ChannelCase{
                                               "GreyAlpha", 2, RT_IMAGE_RGBA, {10, 10, 10, 11}},
                                           ChannelCase{"Rgb", 3, RT_IMAGE_RGB, {10, 11, 12}},
                                           ChannelCase{"Rgba", 4, RT_IMAGE_RGBA, {10, 11, 12, 13}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(HostImages, RelativeNamesStartAtTheImageFolder) {
    ASSERT_TRUE(writePng(folder_.path() + "/tile.png", 2, 2, 3, Bytes(12, 7)));
    rt_image *image = imageFor("tile.png");
    // SetUp's reset left the image folder empty, so the bare name does not lead to the scratch
    // directory yet.
    EXPECT_EQ(reload(image), 1) << "not found without the folder";
    standin::setImageFolder(folder_.path());
    EXPECT_EQ(standin::imageFolder(), folder_.path());
    EXPECT_EQ(reload(image), 0);
    EXPECT_EQ(image->width, 2);
    // An absolute name does not depend on the folder.
    standin::setImageFolder("/nonexistent");
    // The folder now points nowhere, so this load can succeed only if the absolute name is used as
    // it stands.
    rt_image_interface(image, RT_IMAGE_FILE_NAME, (folder_.path() + "/tile.png").c_str(), RT_END);
    EXPECT_EQ(reload(image), 0);
}

TEST_F(HostImages, UnreadableFilesMakeTheLoadFail) {
    const std::string notImage = folder_.path() + "/not-an-image.png";
    { std::ofstream(notImage) << "this is text"; }
    // Three ways to fail: no name, no such file, and a file that exists but holds no image. Each
    // must leave the image without pixels and the byte count at 0.
    for (const std::string &file : {std::string(""), folder_.path() + "/missing.png", notImage}) {
        rt_image *image = imageFor(file);
        EXPECT_EQ(reload(image), 1) << file;
        EXPECT_EQ(image->pixels, nullptr) << file;
        EXPECT_EQ(scene_->image_bytes, 0u) << file;
    }
    // Called directly because the reload and release helpers have no way to pass an operation
    // number of one's own.
    EXPECT_NE(scene_->image_callback(scene_, imageFor(notImage), "", 1.0f, 99, nullptr), 0)
        << "unknown operation";
}

// Pixels someone else put on the image are not freed by the callback (the
// sanitizer build would catch a bad free).
TEST_F(HostImages, ReleaseLeavesForeignPixelsAlone) {
    // Static storage, 2 x 2 pixels of 3 bytes, so it must never reach a heap free. Release only
    // detaches it from the image.
    static uint8_t foreign[12];
    rt_image *image = imageFor("");
    rt_image_interface(image, RT_IMAGE_PIXELS, foreign, RT_IMAGE_FORMAT, RT_IMAGE_RGB,
                       RT_IMAGE_WIDTH, 2, RT_IMAGE_HEIGHT, 2, RT_END);
    EXPECT_EQ(release(image), 0);
    EXPECT_EQ(image->pixels, nullptr);
}

// Loading twice without a release keeps no stale buffer (leak check).
TEST_F(HostImages, SecondLoadReplacesTheFirstBuffer) {
    const std::string path = folder_.path() + "/twice.png";
    ASSERT_TRUE(writePng(path, 2, 2, 1, Bytes(4, 1)));
    rt_image *image = imageFor(path);
    ASSERT_EQ(rt_image_load(image), 0);
    // No release is requested in between. The assertions see only the status, so a first buffer
    // left behind would show up only under a leak checker.
    ASSERT_EQ(rt_image_load(image), 0);
    EXPECT_EQ(release(image), 0);
}

TEST_F(HostImages, ResetGivesAFreshLibrary) {
    ASSERT_NE(rt_material_add(scene_, "wood"), nullptr);
    const std::string path = folder_.path() + "/kept.png";
    ASSERT_TRUE(writePng(path, 2, 2, 3, Bytes(12, 9)));
    // The image is still loaded when the reset comes, so the zero byte count below belongs to the
    // new scene and does not follow from a release.
    ASSERT_EQ(reload(imageFor(path)), 0);
    standin::setImageFolder(folder_.path());

    standin::reset();
    // Read again from the window record, since scene_ still holds the pointer from before the
    // reset.
    rt_scene *fresh = gWindow->materialLibrary;
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(rt_material_find(fresh, "wood"), nullptr);
    EXPECT_EQ(rt_image_find(fresh, "picture"), nullptr);
    EXPECT_NE(fresh->image_callback, nullptr);
    EXPECT_EQ(fresh->image_bytes, 0u);
    EXPECT_EQ(standin::imageFolder(), "");
}

}  // namespace
