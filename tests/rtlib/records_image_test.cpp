// Image records: layout with empty and padded strings, round trip, and
// loads that fail on version, strings or truncation leaving the image as
// it was.
#include "records_support.h"

namespace {

using namespace records_test;

class ImageRecord : public SceneTest {
   protected:
    Bytes save(rt_image *image) {
        void *block = nullptr;
        uint32_t size = 0;
        EXPECT_EQ(rt_image_save(image, &block, &size), 0);
        EXPECT_EQ(size % 4, 0u);
        return takeBlock(block, size);
    }
    // Makes an image that the caller must free with rt_image_free. The strings are copied without
    // a length check, so they have to fit the record's fields with their terminators.
    rt_image *image(const char *name, const char *file) {
        rt_image *i = rt_image_new(scene);
        std::strcpy(i->name, name);
        std::strcpy(i->file_name, file);
        return i;
    }
};

// An empty string is stored as length 0 with no bytes after it. That leaves version 2, two lengths
// 8, reload flag 4 and end word 4, together 18.
TEST_F(ImageRecord, EmptyStringsGiveEighteenBytesReportedAsTwenty) {
    rt_image *i = image("", "");
    i->reload_on_detail = 1;
    const Bytes b = save(i);
    EXPECT_EQ(b, (Bytes{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
    rt_image_free(&i);
}

// Stored lengths include the terminator and the padding to a multiple of 4: "sky" needs 3 + 1 = 4
// bytes, "sky.jpg" 7 + 1 = 8. The whole is 30 bytes, padded to 32.
TEST_F(ImageRecord, PadsNameAndFileName) {
    rt_image *i = image("sky", "sky.jpg");
    const Bytes b = save(i);
    ASSERT_EQ(b.size(), 32u);
    EXPECT_EQ(intAt(b, 2), 4);
    EXPECT_EQ(Bytes(b.begin() + 6, b.begin() + 10), (Bytes{'s', 'k', 'y', 0}));
    EXPECT_EQ(intAt(b, 10), 8);
    EXPECT_EQ(Bytes(b.begin() + 14, b.begin() + 22), (Bytes{'s', 'k', 'y', '.', 'j', 'p', 'g', 0}));
    EXPECT_EQ(intAt(b, 22), 0);  // reload_on_detail
    EXPECT_EQ(intAt(b, 26), 0);  // end word
    EXPECT_EQ(b[30], 0);
    EXPECT_EQ(b[31], 0);
    rt_image_free(&i);
}

TEST_F(ImageRecord, RoundTripsTheDescriptionAndKeepsPixels) {
    // With its terminator this name takes 256 bytes, already a multiple of 4, so no padding is
    // added.
    const std::string longFile(255, 'f');
    rt_image *source = image("a", longFile.c_str());
    source->reload_on_detail = 7;
    const Bytes b = save(source);

    unsigned char pixels[4] = {1, 2, 3, 4};
    rt_image *target = image("old", "old.png");
    target->pixels = pixels;
    target->width = 1;
    target->height = 1;
    target->format = RT_IMAGE_RGBA;
    ASSERT_EQ(rt_image_load_block(target, b.data(), static_cast<uint32_t>(b.size())), 0);
    EXPECT_STREQ(target->name, "a");
    EXPECT_EQ(std::string(target->file_name), longFile);
    EXPECT_EQ(target->reload_on_detail, 7);
    // A successful load sets every bit of modified, but it must leave the pixels, their size and
    // their format alone, as the record does not contain them.
    EXPECT_EQ(target->modified, 0xffffffffu);
    EXPECT_EQ(target->pixels, pixels);
    EXPECT_EQ(target->width, 1);
    EXPECT_EQ(target->format, RT_IMAGE_RGBA);
    // The pixels are a local array, so they are detached before rt_image_free gets the image.
    target->pixels = nullptr;
    rt_image_free(&source);
    rt_image_free(&target);
}

struct ImageDamage {
    const char *what;
    size_t at;
    uint32_t word;  // written at `at`; the version when `at` is 0
    size_t length;  // bytes of the block kept (0: all)
    const char *message;
};

class ImageRecordDamage : public ImageRecord, public ::testing::WithParamInterface<ImageDamage> {};

TEST_P(ImageRecordDamage, FailsAndLeavesTheImageUntouched) {
    const ImageDamage &d = GetParam();
    rt_image *source = image("sky", "sky.jpg");
    source->reload_on_detail = 1;
    Bytes b = save(source);
    // The version is a 2-byte field and needs its own writer; other damage replaces a 4-byte word.
    // SIZE_MAX means that no byte is changed and only the length is cut.
    if (d.at == 0)
        putVersion(b, 0, d.word);
    else if (d.at != SIZE_MAX)
        putWord(b, d.at, d.word);
    const size_t length = d.length ? d.length : b.size();

    rt_image *target = image("old", "old.png");
    // A value other than 0 or all bits set shows whether a failed load touched the flags at all.
    target->modified = 0x2;
    auto copy = exactCopy(b, length);
    EXPECT_EQ(rt_image_load_block(target, copy.get(), static_cast<uint32_t>(length)), -1);
    EXPECT_EQ(lastError(), d.message);
    EXPECT_STREQ(target->name, "old");
    EXPECT_STREQ(target->file_name, "old.png");
    EXPECT_EQ(target->reload_on_detail, 0);
    EXPECT_EQ(target->modified, 0x2u);
    rt_image_free(&source);
    rt_image_free(&target);
}

// In the intact block the name length is at 2, its text at 6, the file name length at 10 and the
// end word at 26. Length 4 at offset 10 covers only "sky." and so finds no terminator; 0xfffffff0
// is -16 as a signed number. Keeping 29 bytes cuts the end word's last byte.
INSTANTIATE_TEST_SUITE_P(
    Blocks, ImageRecordDamage,
    ::testing::Values(ImageDamage{"version", 0, 2, 0, "unknown image version 2\n"},
                      ImageDamage{"overlong_name", 2, 68, 0, "bad string in image record\n"},
                      ImageDamage{"unterminated_file", 10, 4, 0, "bad string in image record\n"},
                      ImageDamage{"negative_length", 10, 0xfffffff0u, 0,
                                  "bad string in image record\n"},
                      ImageDamage{"name_cut", SIZE_MAX, 0, 8, "truncated image record\n"},
                      ImageDamage{"end_word_cut", SIZE_MAX, 0, 29, "truncated image record\n"},
                      ImageDamage{"version_cut", SIZE_MAX, 0, 1, "truncated image record\n"}),
    [](const auto &info) { return std::string(info.param.what); });

}  // namespace

namespace {

using namespace records_test;

// The record proper is 30 bytes long, so each shorter prefix lacks at least part of the end word.
// Even the longest of them must leave the old name in place.
TEST_F(ImageRecord, EveryTruncatedPrefixFailsWithinTheBlock) {
    rt_image *source = image("sky", "sky.jpg");
    const Bytes b = save(source);
    for (size_t length = 0; length < 30; ++length) {
        rt_image *target = image("old", "");
        auto copy = exactCopy(b, length);
        EXPECT_EQ(rt_image_load_block(target, copy.get(), static_cast<uint32_t>(length)), -1)
            << length;
        EXPECT_STREQ(target->name, "old") << length;
        rt_image_free(&target);
    }
    rt_image_free(&source);
}

}  // namespace
