// Images: the registry, the token interface and the callback protocol that
// loads and releases pixels with the scene's byte total.
#include <cstring>
#include <string>
#include <vector>

#include "rt_test_support.h"

namespace {

// A host callback that records its calls and serves one image size.
struct FakeHost {
    // Non-zero makes a load report failure. The pixels have been handed over by then, so a failed
    // load can still leave the image pointing at them.
    int load_result = 0;
    int release_result = 0;
    // When false, a load returns its result without touching the image, which lets a test have
    // success reported with no pixels behind it.
    bool provide_pixels = true;
    // 10 x 20 is 200 pixels, so a load at RGB's three bytes each counts 600 bytes, the figure most
    // tests below expect.
    int32_t width = 10, height = 20, format = RT_IMAGE_RGB;
    float detail_seen = -1;
    std::vector<int> operations;
    std::vector<std::string> files;
    // The image is given a pointer into this buffer, not a copy, so the buffer has to outlive the
    // loaded image. 4096 bytes cover the largest load served here, 10 x 20 x 4 = 800.
    std::vector<unsigned char> pixels = std::vector<unsigned char>(4096);

    // Static, so that it fits the scene's plain function pointer; the FakeHost arrives through
    // data. Each call appends one entry to both operations and files, so the two lists stay in
    // step. On a load it answers by setting the pixels and their description on the image through
    // the token interface, and the return value alone tells success (0) from failure.
    static int callback(rt_scene *, rt_image *image, const char *file, float detail, int op,
                        void *data) {
        auto *host = static_cast<FakeHost *>(data);
        host->operations.push_back(op);
        host->files.push_back(file);
        host->detail_seen = detail;
        if (op == RT_IMAGE_OP_LOAD) {
            if (host->provide_pixels)
                rt_image_interface(image, RT_IMAGE_PIXELS, host->pixels.data(), RT_IMAGE_WIDTH,
                                   host->width, RT_IMAGE_HEIGHT, host->height, RT_IMAGE_FORMAT,
                                   host->format, RT_IMAGE_LOADED_DETAIL,
                                   static_cast<double>(detail), RT_END);
            return host->load_result;
        }
        return host->release_result;
    }
};

class ImageTest : public SceneTest {
   protected:
    // The base SetUp has to run first, because the lines after it write into the scene.
    void SetUp() override {
        SceneTest::SetUp();
        scene->image_callback = FakeHost::callback;
        scene->image_callback_data = &host;
        image = rt_image_get(scene, "bricks");
        rt_image_interface(image, RT_IMAGE_FILE_NAME, "/textures/bricks.png", RT_END);
    }
    FakeHost host;
    rt_image *image = nullptr;
};

TEST_F(SceneTest, ImageRegistryGetFindAndNamesWithoutUniqueness) {
    rt_image *a = rt_image_get(scene, "a");
    EXPECT_EQ(a->scene, scene);
    EXPECT_EQ(rt_image_get(scene, "a"), a);
    EXPECT_EQ(rt_image_find(scene, "a"), a);
    EXPECT_EQ(rt_image_find(scene, nullptr), nullptr);
    rt_image *nameless = rt_image_get(scene, nullptr);
    EXPECT_STREQ(nameless->name, "");
    // A new image goes to the front of the registry, ahead of the older one.
    EXPECT_EQ(scene->images, nameless);
    EXPECT_EQ(nameless->next, a);
    // Renaming through the token allows duplicates.
    EXPECT_EQ(rt_image_interface(nameless, RT_IMAGE_NAME, "a", RT_END), 0);
    EXPECT_STREQ(nameless->name, "a");
    EXPECT_EQ(nameless->modified, 0x1u);
    // Two images now carry the name, and the search gives the one nearest the front, which is the
    // one registered last.
    EXPECT_EQ(rt_image_find(scene, "a"), nameless);
    // An image made with rt_image_new belongs to the scene but does not enter its registry, so the
    // count stays at 2 both before and after it is freed.
    rt_image *loose = rt_image_new(scene);
    EXPECT_EQ(loose->width, 0);
    EXPECT_EQ(loose->pixels, nullptr);
    EXPECT_EQ(rt_foreach_image(scene, nullptr, nullptr), 2);
    rt_image_free(&loose);
    EXPECT_EQ(rt_foreach_image(scene, nullptr, nullptr), 2);
}

TEST_F(SceneTest, NewImageReadsBackZeroThroughEveryGetToken) {
    rt_image *image = rt_image_new(scene);
    // Every output starts with a value other than the expected one, so a get token that wrote
    // nothing would show up as a failure.
    char name[RT_NAME_SIZE] = "junk", file[RT_FILE_NAME_SIZE] = "junk";
    // A non-null marker that is only compared, never dereferenced.
    unsigned char *pixels = reinterpret_cast<unsigned char *>(1);
    int32_t format = -1, width = -1, height = -1, reload = -1;
    float detail = -1;
    unsigned char palette[1024];
    std::memset(palette, 0xff, sizeof palette);
    EXPECT_EQ(
        rt_image_interface(image, RT_GET | RT_IMAGE_NAME, name, RT_GET | RT_IMAGE_FILE_NAME, file,
                           RT_GET | RT_IMAGE_PIXELS, &pixels, RT_GET | RT_IMAGE_FORMAT, &format,
                           RT_GET | RT_IMAGE_WIDTH, &width, RT_GET | RT_IMAGE_HEIGHT, &height,
                           RT_GET | RT_IMAGE_PALETTE, palette, RT_GET | RT_IMAGE_LOADED_DETAIL,
                           &detail, RT_GET | RT_IMAGE_RELOAD_ON_DETAIL, &reload, RT_END),
        0);
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(file, "");
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(format, 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(detail, 0.0f);
    EXPECT_EQ(reload, 0);
    for (unsigned char byte : palette) ASSERT_EQ(byte, 0);
    EXPECT_EQ(image->scene, scene);
    EXPECT_EQ(image->owns_pixels, 0);
    EXPECT_EQ(image->byte_size, 0u);
    EXPECT_EQ(image->modified, 0u);
    rt_image_free(&image);
}

TEST_F(SceneTest, ImageFieldsThroughTheInterface) {
    rt_image *image = rt_image_new(scene);
    unsigned char palette[1024];
    // The cast wraps at 256, so the 1024 bytes hold the ramp 0 to 255 four times over.
    for (int i = 0; i < 1024; ++i) palette[i] = static_cast<unsigned char>(i);
    unsigned char pixel_block[4];
    EXPECT_EQ(rt_image_interface(image, RT_IMAGE_FILE_NAME, "file.png", RT_IMAGE_PIXELS,
                                 pixel_block, RT_IMAGE_FORMAT, 4, RT_IMAGE_WIDTH, 3,
                                 RT_IMAGE_HEIGHT, 2, RT_IMAGE_PALETTE, palette,
                                 RT_IMAGE_LOADED_DETAIL, 0.5, RT_IMAGE_RELOAD_ON_DETAIL, 1, RT_END),
              0);
    EXPECT_EQ(image->modified, 0x2u);  // the other fields have no bit
    char file[RT_FILE_NAME_SIZE];
    unsigned char *pixels = nullptr;
    int32_t format = 0, width = 0, height = 0, reload = 0;
    float detail = 0;
    unsigned char palette_out[1024] = {};
    EXPECT_EQ(
        rt_image_interface(image, RT_GET | RT_IMAGE_FILE_NAME, file, RT_GET | RT_IMAGE_PIXELS,
                           &pixels, RT_GET | RT_IMAGE_FORMAT, &format, RT_GET | RT_IMAGE_WIDTH,
                           &width, RT_GET | RT_IMAGE_HEIGHT, &height, RT_GET | RT_IMAGE_PALETTE,
                           palette_out, RT_GET | RT_IMAGE_LOADED_DETAIL, &detail,
                           RT_GET | RT_IMAGE_RELOAD_ON_DETAIL, &reload, RT_END),
        0);
    EXPECT_STREQ(file, "file.png");
    EXPECT_EQ(pixels, pixel_block);
    EXPECT_EQ(format, 4);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(std::memcmp(palette, palette_out, 1024), 0);
    EXPECT_EQ(detail, 0.5f);
    EXPECT_EQ(reload, 1);
    // The pixels are a local array that the image does not own. Clearing the pointer first leaves
    // rt_image_free with nothing to release.
    image->pixels = nullptr;
    rt_image_free(&image);
}

// Overlong names are shortened, not refused: 80 characters become 63 and 300 become 255, in each
// case with the terminator after them.
TEST_F(SceneTest, ImageNameAndFileNameAreCutToTheirFields) {
    rt_image *image = rt_image_get(scene, std::string(80, 'n').c_str());
    EXPECT_EQ(std::string(image->name), std::string(63, 'n'));
    rt_image_interface(image, RT_IMAGE_FILE_NAME, std::string(300, 'f').c_str(), RT_END);
    EXPECT_EQ(std::string(image->file_name), std::string(255, 'f'));
}

TEST_F(ImageTest, LoadCountsBytesAndReleaseSubtractsThem) {
    ASSERT_EQ(rt_image_load(image), 0);
    // 10 x 20 pixels at three bytes each.
    EXPECT_EQ(image->byte_size, 600u);
    EXPECT_EQ(scene->image_bytes, 600u);
    EXPECT_EQ(host.files, (std::vector<std::string>{"/textures/bricks.png"}));
    EXPECT_EQ(host.detail_seen, 1.0f);
    EXPECT_EQ(rt_image_unload(image), 0);
    EXPECT_EQ(image->pixels, nullptr);
    EXPECT_EQ(scene->image_bytes, 0u);
    EXPECT_EQ(host.operations, (std::vector<int>{RT_IMAGE_OP_LOAD, RT_IMAGE_OP_RELEASE}));
    // Loading over loaded pixels replaces their bytes in the total.
    ASSERT_EQ(rt_image_load(image), 0);
    host.format = RT_IMAGE_RGBA;
    ASSERT_EQ(rt_image_load(image), 0);
    // 10 x 20 x 4 = 800. Had the earlier 600 bytes stayed in the total, it would read 1400.
    EXPECT_EQ(scene->image_bytes, 800u);
    ASSERT_EQ(rt_image_unload(image), 0);
    EXPECT_EQ(scene->image_bytes, 0u);
    // Cuts the record back to a known length of 2, so that a further callback call would make it
    // 3.
    host.operations.resize(2);
    // Nothing loaded: nothing to release, the callback is not called.
    EXPECT_EQ(rt_image_unload(image), 0);
    EXPECT_EQ(host.operations.size(), 2u);
}

struct FormatCase {
    int32_t format;
    uint32_t bytes;  // for 10 x 20
};

// Joins the loaded-image fixture with a test parameter, so each format case gets a fresh scene,
// host and image.
class ImageFormats : public ImageTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(ImageFormats, ByteSizeFollowsTheFormat) {
    host.format = GetParam().format;
    ASSERT_EQ(rt_image_load(image), 0);
    EXPECT_EQ(image->byte_size, GetParam().bytes);
    EXPECT_EQ(scene->image_bytes, GetParam().bytes);
}

// For 200 pixels the expected sizes come to 4, 3, 1 and 1 bytes per pixel for formats 1 to 4.
// Format 0, the value a new image starts with, is counted at one byte per pixel as well.
INSTANTIATE_TEST_SUITE_P(Formats, ImageFormats,
                         ::testing::Values(FormatCase{1, 800}, FormatCase{2, 600},
                                           FormatCase{3, 200}, FormatCase{4, 200},
                                           FormatCase{0, 200}));

TEST_F(ImageTest, FailedLoads) {
    // The host hands over its pixels and then reports failure; the load has to go by the result
    // and leave the byte total alone.
    host.load_result = 1;
    EXPECT_EQ(rt_image_load(image), -1);
    EXPECT_EQ(scene->image_bytes, 0u);
    // Success without pixels is a failure too, with no message.
    image->pixels = nullptr;
    host.load_result = 0;
    host.provide_pixels = false;
    EXPECT_EQ(rt_image_load(image), -1);
    EXPECT_EQ(error(), "");
    EXPECT_EQ(scene->image_bytes, 0u);
}

// A release the host refuses must leave the pointer and the byte total as they were, since the
// pixels are still held. Through the tokens the same failure shows as a return value of 1 instead
// of -1.
TEST_F(ImageTest, FailedReleaseKeepsEverything) {
    ASSERT_EQ(rt_image_load(image), 0);
    host.release_result = 1;
    EXPECT_EQ(rt_image_unload(image), -1);
    EXPECT_NE(image->pixels, nullptr);
    EXPECT_EQ(scene->image_bytes, 600u);
    EXPECT_EQ(rt_image_interface(image, RT_IMAGE_RELEASE, RT_END), 1);
    // Reload: the release fails, so nothing is loaded on top.
    EXPECT_EQ(rt_image_interface(image, RT_IMAGE_RELOAD, RT_END), 1);
    EXPECT_EQ(scene->image_bytes, 600u);
    // Set back to success, so that a release made after the test body is not refused by this host.
    host.release_result = 0;
}

TEST_F(ImageTest, ReloadAndReleaseTokensTakeNoArgument) {
    // The get token follows RT_IMAGE_RELOAD directly; if the reload took an argument, it would
    // swallow that token and the rest of the list would be misread. The width read back into
    // host.width is the 10 just loaded, so the next load still serves 10 x 20.
    EXPECT_EQ(
        rt_image_interface(image, RT_IMAGE_RELOAD, RT_GET | RT_IMAGE_WIDTH, &host.width, RT_END),
        0);
    EXPECT_EQ(scene->image_bytes, 600u);
    EXPECT_EQ(rt_image_interface(image, RT_IMAGE_RELOAD, RT_END),
              0);  // release, load again
    EXPECT_EQ(scene->image_bytes, 600u);
    EXPECT_EQ(host.operations,
              (std::vector<int>{RT_IMAGE_OP_LOAD, RT_IMAGE_OP_RELEASE, RT_IMAGE_OP_LOAD}));
    // The second release finds nothing loaded, which counts as success, so the whole list still
    // returns 0.
    EXPECT_EQ(rt_image_interface(image, RT_IMAGE_RELEASE, RT_IMAGE_RELEASE, RT_END), 0);
    EXPECT_EQ(scene->image_bytes, 0u);
    EXPECT_EQ(image->pixels, nullptr);
}

TEST_F(SceneTest, WithoutACallbackLoadingFailsWithItsMessage) {
    rt_image *image = rt_image_get(scene, "x");
    // RT_IMAGE_RELOAD: the release succeeds (nothing loaded), the load fails.
    EXPECT_EQ(rt_image_interface(image, RT_IMAGE_RELOAD, RT_END), 1);
    EXPECT_EQ(error(), "No rt_image_callback");
    // Emptied so that the next check sees only the message of the next call.
    std::strcpy(scene->error_text, "");
    unsigned char pixel;
    image->pixels = &pixel;
    // With pixels set, a release needs the callback, unlike the empty image above. Without one it
    // fails and the pointer stays.
    EXPECT_EQ(rt_image_unload(image), -1);
    EXPECT_EQ(error(), "No rt_image_callback");
    EXPECT_EQ(image->pixels, &pixel);
    std::strcpy(scene->error_text, "");
    // The image's loaded detail is still 0 and differs from the scene's, so with this switch on
    // the refresh has to attempt a release, which fails for lack of a callback.
    image->reload_on_detail = 1;
    EXPECT_EQ(rt_image_refresh(image), -1);
    EXPECT_EQ(error(), "");  // refresh reports nothing
    // The pointer refers to a local variable, so it must not stay in the image once the test
    // returns.
    image->pixels = nullptr;
}

TEST_F(ImageTest, RefreshReloadsOnlyWhenAskedAndTheDetailChanged) {
    // Not loaded: refresh loads.
    ASSERT_EQ(rt_image_refresh(image), 0);
    EXPECT_EQ(host.operations.size(), 1u);
    // Loaded, no reload_on_detail: nothing, even at another detail.
    scene->image_detail = 2.0f;
    EXPECT_EQ(rt_image_refresh(image), 0);
    EXPECT_EQ(host.operations.size(), 1u);
    // Loaded with reload_on_detail at the same detail: nothing.
    image->reload_on_detail = 1;
    // Set by hand to match the scene's detail of 2, because the pixels were really loaded at the
    // earlier detail.
    image->loaded_detail = 2.0f;
    EXPECT_EQ(rt_image_refresh(image), 0);
    EXPECT_EQ(host.operations.size(), 1u);
    // Another detail: release and load at the new one.
    scene->image_detail = 3.0f;
    EXPECT_EQ(rt_image_refresh(image), 0);
    EXPECT_EQ(host.operations,
              (std::vector<int>{RT_IMAGE_OP_LOAD, RT_IMAGE_OP_RELEASE, RT_IMAGE_OP_LOAD}));
    // The callback is given the scene's current detail, and the image takes it over as its loaded
    // detail, so a further refresh at 3 would find no change.
    EXPECT_EQ(host.detail_seen, 3.0f);
    EXPECT_EQ(image->loaded_detail, 3.0f);
    EXPECT_EQ(scene->image_bytes, 600u);
    // A failed release fails the refresh.
    scene->image_detail = 4.0f;
    host.release_result = 1;
    EXPECT_EQ(rt_image_refresh(image), -1);
    host.release_result = 0;
}

TEST_F(ImageTest, FreeReleasesThroughTheCallbackAndLeavesTheRegistry) {
    // Registered after the fixture's image and so in front of it; freeing the fixture's image
    // therefore unlinks the tail, and other must end up with no next.
    rt_image *other = rt_image_get(scene, "other");
    ASSERT_EQ(rt_image_load(image), 0);
    rt_image_free(&image);
    // Freeing takes the address of the caller's pointer and sets it to null.
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(host.operations.back(), RT_IMAGE_OP_RELEASE);
    EXPECT_EQ(scene->image_bytes, 0u);
    EXPECT_EQ(scene->images, other);
    EXPECT_EQ(other->next, nullptr);
    EXPECT_EQ(rt_image_find(scene, "bricks"), nullptr);
    // Pixels the library owns go back through the release hook instead.
    other->pixels = static_cast<unsigned char *>(rt_allocate(8, 1));
    // This flag decides which way the pixels go when the image is freed: 1 for the library's own
    // memory, 0 for the host's callback.
    other->owns_pixels = 1;
    size_t calls = host.operations.size();
    rt_image_free(&other);
    EXPECT_EQ(host.operations.size(), calls);
    EXPECT_EQ(scene->images, nullptr);
}

// Pixels set from memory: the library's own copy, kept by release and
// reload (nothing to reload them from), freed with the image; pixels loaded
// through the callback before are released first.
TEST_F(ImageTest, PixelsSetFromMemoryAreTheLibrarysOwn) {
    ASSERT_EQ(rt_image_load(image), 0);
    ASSERT_EQ(scene->image_bytes, 600u);
    // 3 x 2 grey pixels at one byte each, all 7, so index 5 below is the last byte of the copy.
    std::vector<unsigned char> grey(6, 7);
    ASSERT_EQ(rt_image_set_pixels(image, grey.data(), 3, 2, RT_IMAGE_GREY), 0);
    EXPECT_EQ(host.operations.back(), RT_IMAGE_OP_RELEASE);
    EXPECT_EQ(scene->image_bytes, 0u) << "callback bytes only";
    ASSERT_NE(image->pixels, grey.data()) << "a copy";
    EXPECT_EQ(image->owns_pixels, 1);
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->format, RT_IMAGE_GREY);
    const size_t calls = host.operations.size();
    EXPECT_EQ(rt_image_interface(image, RT_IMAGE_RELOAD, RT_IMAGE_RELEASE, RT_END), 0)
        << "reload and release succeed";
    EXPECT_EQ(host.operations.size(), calls) << "without the callback";
    ASSERT_NE(image->pixels, nullptr);
    EXPECT_EQ(image->pixels[5], 7);
    // 2 x 2 pixels at four bytes make 16, so index 15 is the last byte and lies beyond the old
    // six-byte copy.
    std::vector<unsigned char> rgba(4 * 4, 9);
    ASSERT_EQ(rt_image_set_pixels(image, rgba.data(), 2, 2, RT_IMAGE_RGBA), 0);
    EXPECT_EQ(image->pixels[15], 9) << "the owned copy replaced";
    rt_image_free(&image);  // the copy goes with it (the leak checkers watch)
}

// The encoded stream kept beside the pixels is handed out only while the
// pixels, their size and format are the ones it was kept with.
TEST_F(ImageTest, EncodedStreamStandsForTheUnchangedPixelsOnly) {
    const unsigned char stream[5] = {0xFF, 0xD8, 1, 2, 3};
    // Starts at 99 to show that a refused request writes 0 to the length as well as returning
    // null.
    uint32_t length = 99;
    EXPECT_EQ(rt_image_set_encoded(image, stream, 5), -1) << "no pixels yet";
    EXPECT_EQ(rt_image_encoded(image, &length), nullptr);
    EXPECT_EQ(length, 0u);
    // 5 x 3 pixels at three bytes make 45, so index 44 below is the last byte; a change there is
    // noticed only if the whole block is compared or summed.
    std::vector<unsigned char> rgb(3 * 5 * 3, 40);
    ASSERT_EQ(rt_image_set_pixels(image, rgb.data(), 5, 3, RT_IMAGE_RGB), 0);
    ASSERT_EQ(rt_image_set_encoded(image, stream, 5), 0);
    const unsigned char *kept = rt_image_encoded(image, &length);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, stream) << "a copy";
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(std::vector<unsigned char>(kept, kept + 5),
              std::vector<unsigned char>(stream, stream + 5));

    image->pixels[44] ^= 1;  // one bit of the last pixel changed in place
    EXPECT_EQ(rt_image_encoded(image, &length), nullptr);
    image->pixels[44] ^= 1;
    EXPECT_NE(rt_image_encoded(image, &length), nullptr) << "the same pixels again";
    // 3 x 5 covers the same 45 bytes as 5 x 3, so the bytes alone cannot tell the two apart and
    // the size has to be checked too.
    image->width = 3;  // the same bytes, another size
    image->height = 5;
    EXPECT_EQ(rt_image_encoded(image, &length), nullptr);
    image->width = 5;
    image->height = 3;
    // The bytes, size and format are the same as before, yet setting pixels drops the stream for
    // good, unlike the in-place changes above, which could be undone.
    ASSERT_EQ(rt_image_set_pixels(image, rgb.data(), 5, 3, RT_IMAGE_RGB), 0);
    EXPECT_EQ(rt_image_encoded(image, &length), nullptr) << "new pixels leave the stream behind";
    EXPECT_EQ(image->encoded, nullptr);
    ASSERT_EQ(rt_image_set_encoded(image, stream, 5), 0);
    rt_image_free(&image);  // the stream goes with it (the leak checkers watch)
}

TEST_F(ImageTest, PixelsFromMemoryRefuseBadSizesAndFormats) {
    // 16 bytes are enough for 2 x 2 at four bytes per pixel; the 65536 x 65536 case must be
    // refused before anything is read from here.
    std::vector<unsigned char> pixels(16, 1);
    EXPECT_EQ(rt_image_set_pixels(image, nullptr, 2, 2, RT_IMAGE_RGB), -1);
    EXPECT_EQ(rt_image_set_pixels(image, pixels.data(), 0, 2, RT_IMAGE_RGB), -1);
    EXPECT_EQ(rt_image_set_pixels(image, pixels.data(), 2, -1, RT_IMAGE_RGB), -1);
    EXPECT_EQ(rt_image_set_pixels(image, pixels.data(), 2, 2, RT_IMAGE_INDEXED), -1);
    // 65536 x 65536 x 4 is 2 to the power 34, which wraps to 0 in 32 bits, so the limit has to be
    // tested on a product that has not wrapped.
    EXPECT_EQ(rt_image_set_pixels(image, pixels.data(), 65536, 65536, RT_IMAGE_RGBA), -1)
        << "more bytes than an image counts";
    // None of the refused calls may leave a trace: the image still has no pixels and owns nothing.
    EXPECT_EQ(image->pixels, nullptr);
    EXPECT_EQ(image->owns_pixels, 0);
}

}  // namespace
