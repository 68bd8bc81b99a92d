// Texture, texture2d, texture3d and mapping records written and read at
// stream level: sizes, the optional blocks of a mapping and the nested
// results.
#include "records_support.h"

namespace {

using namespace records_test;

// The derived fixture only gives the suite its name. Each test gets its own scene and frees its
// textures and mappings before TearDown frees that scene.
class TextureRecords : public SceneTest {};

TEST_F(TextureRecords, TextureWithoutSourceIs26Bytes) {
    rt_texture *t = rt_texture_new(scene);
    t->operation = 3;
    t->target = 12;
    t->amount = 0.25f;
    t->enabled = 0;
    WriteStream out;
    ASSERT_EQ(rt_write_texture(out.s, t), 0);
    const Bytes b = out.bytes();
    // A two-byte version and six words, 2 + 6 * 4 = 26. The version makes every later word sit at
    // an offset that is not a multiple of four, which is why the fields are read through the byte
    // helpers.
    ASSERT_EQ(b.size(), 26u);
    // The stream starts with no capacity, so the reservation of 26 shows directly as 28, rounded
    // up to a multiple of four.
    EXPECT_EQ(out.s->capacity, 28u);
    EXPECT_EQ(intAt(b, 2), 0);
    EXPECT_EQ(intAt(b, 6), 3);
    EXPECT_EQ(intAt(b, 10), 12);
    EXPECT_EQ(floatAt(b, 14), 0.25f);
    EXPECT_EQ(intAt(b, 18), 0);
    // Without a source a zero word stands here. In a record of kind 2 the mapping record starts at
    // this same offset.
    EXPECT_EQ(intAt(b, 22), 0);

    rt_texture *back = rt_texture_new(scene);
    ReadStream in(b);
    ASSERT_EQ(rt_read_texture(&in.s, back), 0);
    EXPECT_EQ(in.s.cursor, 26u);
    EXPECT_EQ(back->kind, 0);
    EXPECT_EQ(back->source, nullptr);
    EXPECT_EQ(back->target, 12);
    rt_texture_free(&t);
    rt_texture_free(&back);
}

TEST_F(TextureRecords, Texture3dWithEmptyColormapIs76Bytes) {
    rt_texture3d *t3 = rt_texture3d_new(scene);
    // Removes the entries a new texture3d may carry, leaving the 62-byte head and the 14 bytes of
    // an empty colour map: a version and three words.
    rt_colormap_clear(t3->colormap);
    t3->solid_rotation[2] = 90.0f;
    WriteStream out;
    ASSERT_EQ(rt_write_texture3d(out.s, t3), 0);
    const Bytes b = out.bytes();
    ASSERT_EQ(b.size(), 76u);
    EXPECT_EQ(floatAt(b, 26), 4.0f);   // solid_scale x
    // The z component is the last float before the colour map, so the vector starts at 50 and 58
    // is its third component.
    EXPECT_EQ(floatAt(b, 58), 90.0f);  // solid_rotation z
    EXPECT_EQ(versionAt(b, 62), 1u);   // colour map record
    EXPECT_EQ(intAt(b, 64), 0);
    EXPECT_EQ(intAt(b, 72), 0);
    rt_texture3d_free(&t3);
}

// A texture without a colour map to read into fails with a message.
TEST_F(TextureRecords, TextureWithoutColourMapSaysSoOnRead) {
    rt_texture2d *t2 = rt_texture2d_new(scene);
    WriteStream out;
    ASSERT_EQ(rt_write_texture2d(out.s, t2), 0);
    // The map is freed only after writing, so the record is complete and the missing destination
    // is the sole reason for the read to fail.
    rt_colormap_free(&t2->colormap);
    ReadStream in(out.bytes());
    EXPECT_EQ(rt_read_texture2d(&in.s, t2), -1);
    EXPECT_EQ(lastError(), "no colormap to read into in texture2d record\n");
    rt_texture2d_free(&t2);
}

TEST_F(TextureRecords, Texture2dWritesZerosAndIgnoresReservedBytes) {
    rt_texture2d *t2 = rt_texture2d_new(scene);
    t2->bias = 0.25f;
    WriteStream out;
    ASSERT_EQ(rt_write_texture2d(out.s, t2), 0);
    Bytes b = out.bytes();
    // Each colour map entry adds six words, 24 bytes. The count is taken from the object because a
    // new texture2d brings its own default entries.
    ASSERT_EQ(b.size(), 76u + 24u * static_cast<size_t>(t2->colormap->count));
    // These 36 bytes are where a texture3d record keeps its solid vectors. A texture2d writes
    // zeros there, which keeps the colour map at offset 62 in both records.
    for (size_t i = 26; i < 62; ++i) EXPECT_EQ(b[i], 0) << i;
    // Nonzero filler shows that the reader steps over the range without checking or using it.
    for (size_t i = 26; i < 62; ++i) b[i] = 0xa5;
    rt_texture2d *back = rt_texture2d_new(scene);
    ReadStream in(b);
    ASSERT_EQ(rt_read_texture2d(&in.s, back), 0);
    EXPECT_EQ(in.s.cursor, b.size());
    EXPECT_EQ(back->bias, 0.25f);
    // With 1 / 0.25 = 4 the expected pair is 2 - 4 = -2 and 4 - 1 = 3. Reading has to bring these
    // coefficients in line with the new bias, or the object would keep those of its default.
    EXPECT_EQ(back->derived[0], 2.0f - 4.0f) << "coefficients follow the loaded bias";
    EXPECT_EQ(back->derived[1], 3.0f);
    rt_texture2d_free(&t2);
    rt_texture2d_free(&back);
}

TEST_F(TextureRecords, MappingWithoutNameOrTexture2dIs102Bytes) {
    rt_mapping *m = rt_mapping_new(scene);
    WriteStream out;
    ASSERT_EQ(rt_write_mapping(out.s, m), 0);
    const Bytes b = out.bytes();
    ASSERT_EQ(b.size(), 102u);
    // 102 + 4 = 106 rounds up to 108. The reservation may exceed what is written, so the record
    // size has to be taken from the cursor and not from the capacity.
    EXPECT_EQ(out.s->capacity, 108u) << "reserves 102 + 4 for the empty name";
    EXPECT_EQ(intAt(b, 78), 0);  // empty name
    EXPECT_EQ(intAt(b, 82), 0);  // no texture2d
    // The repeat block is two floats, followed by the closing zero word at 98.
    EXPECT_EQ(intAt(b, 86), 1);  // repeat block follows
    EXPECT_EQ(floatAt(b, 90), 1.0f);
    EXPECT_EQ(floatAt(b, 94), 1.0f);
    EXPECT_EQ(intAt(b, 98), 0);
    rt_mapping_free(&m);
}

TEST_F(TextureRecords, MappingRoundTripsWithAndWithoutTexture2d) {
    for (bool withTexture2d : {false, true}) {
        SCOPED_TRACE(withTexture2d);
        rt_mapping *m = rt_mapping_new(scene);
        // 63 characters plus the terminator make 64 bytes, already a multiple of four, so the name
        // adds exactly 64 to the record.
        std::strcpy(m->image_name, std::string(63, 'w').c_str());
        m->axis_w[1] = 0.5f;
        m->uv_offset[1] = -2.0f;
        m->repeat_v = 6.0f;
        if (withTexture2d) {
            rt_texture2d *t2 = rt_mapping_make_texture2d(m);
            t2->pattern = 3;
            // Replaces the default entries by a single one, so the texture2d adds exactly 76 + 24
            // bytes.
            setEntries(t2->colormap, {{1, 1, 0, 0.5f, 1, 2}});
        }
        WriteStream out;
        ASSERT_EQ(rt_write_mapping(out.s, m), 0);
        const Bytes b = out.bytes();
        EXPECT_EQ(intAt(b, 78), 64);
        EXPECT_EQ(b.size(), 102u + 64u + (withTexture2d ? 76u + 24u : 0u));

        rt_mapping *back = rt_mapping_new(scene);
        ReadStream in(b);
        ASSERT_EQ(rt_read_mapping(&in.s, back), 0);
        EXPECT_EQ(in.s.cursor, b.size());
        EXPECT_STREQ(back->image_name, m->image_name);
        EXPECT_EQ(back->axis_w[1], 0.5f);
        EXPECT_EQ(back->uv_offset[1], -2.0f);
        EXPECT_EQ(back->repeat_v, 6.0f);
        // Reading assigns many fields, yet the mapping must not count as modified afterwards.
        EXPECT_EQ(back->modified, 0u);
        ASSERT_EQ(back->texture2d != nullptr, withTexture2d);
        if (withTexture2d) {
            EXPECT_EQ(back->texture2d->pattern, 3);
            expectEntries(back->texture2d->colormap, {{1, 1, 0, 0.5f, 1, 2}});
        }
        rt_mapping_free(&m);
        rt_mapping_free(&back);
    }
}

TEST_F(TextureRecords, MappingEndsAtASecondFlagWordZero) {
    rt_mapping *m = rt_mapping_new(scene);
    WriteStream out;
    ASSERT_EQ(rt_write_mapping(out.s, m), 0);
    Bytes b = out.bytes();
    // With an empty name and no texture2d the second flag word is at 86. Clearing it ends the
    // record at 90, without a repeat block or a closing word.
    putWord(b, 86, 0);
    b.resize(90);  // nothing after the second flag word
    rt_mapping *back = rt_mapping_new(scene);
    // A value other than the default of 1 shows that the reader leaves the repeat fields alone
    // when their block is absent, and does not reset them.
    back->repeat_u = 2.0f;
    ReadStream in(b);
    ASSERT_EQ(rt_read_mapping(&in.s, back), 0);
    EXPECT_EQ(in.s.cursor, 90u);
    EXPECT_EQ(back->repeat_u, 2.0f);
    EXPECT_EQ(back->repeat_v, 1.0f);
    EXPECT_EQ(back->texture2d, nullptr);
    rt_mapping_free(&m);
    rt_mapping_free(&back);
}

TEST_F(TextureRecords, NestedResultsPassUpward) {
    // A texture of kind 2 over a mapping whose texture2d's colour map has
    // another version: -1 from the colour map reaches the texture reader.
    rt_texture *t = rt_texture_new(scene);
    rt_mapping *m = rt_texture_make_mapping(t);
    rt_mapping_make_texture2d(m);
    WriteStream out;
    ASSERT_EQ(rt_write_texture(out.s, t), 0);
    Bytes b = out.bytes();
    // The mapping contributes 86 bytes because its texture2d record follows the flag word at 82.
    // The sum is 170, and the version check below guards this offset against layout changes.
    const size_t colormap = 22 + 86 + 62;  // texture, mapping, texture2d heads
    ASSERT_EQ(versionAt(b, colormap), 1u);
    putVersion(b, colormap, 9);
    rt_texture *back = rt_texture_new(scene);
    ReadStream in(b);
    EXPECT_EQ(rt_read_texture(&in.s, back), -1);
    EXPECT_EQ(lastError(), "unknown colormap version 9\n");
    // A failed read is not rolled back: the kind, the mapping and its texture2d were set up before
    // the colour map was reached, and they stay with the texture, to be freed with it.
    EXPECT_EQ(back->kind, RT_TEXTURE_SOURCE_MAPPING);
    ASSERT_NE(rt_texture_mapping(back), nullptr);
    EXPECT_NE(rt_texture_mapping(back)->texture2d, nullptr);
    rt_texture_free(&t);
    rt_texture_free(&back);
}

TEST_F(TextureRecords, KindDecidesTheNestedObject) {
    // A texture that had a solid source loads a kind 2 record as a mapping.
    rt_texture *t = rt_texture_new(scene);
    rt_texture_make_mapping(t);
    WriteStream out;
    ASSERT_EQ(rt_write_texture(out.s, t), 0);
    rt_texture *back = rt_texture_new(scene);
    // Gives the target a source of the other type, which the reader must replace before it loads
    // the mapping.
    rt_texture_make_texture3d(back);
    ReadStream in(out.bytes());
    ASSERT_EQ(rt_read_texture(&in.s, back), 0);
    EXPECT_EQ(back->kind, RT_TEXTURE_SOURCE_MAPPING);
    // The typed accessor returns null when the source is of another kind, so this also confirms
    // that the solid source is no longer the current one.
    EXPECT_EQ(rt_texture_texture3d(back), nullptr);
    EXPECT_NE(rt_texture_mapping(back), nullptr);
    rt_texture_free(&t);
    rt_texture_free(&back);
}

}  // namespace

namespace {

using namespace records_test;

TEST_F(TextureRecords, KindWithoutSourceDropsTheOldSource) {
    rt_texture *t = rt_texture_new(scene);
    WriteStream out;
    ASSERT_EQ(rt_write_texture(out.s, t), 0);
    // The same record of kind 0 is read over each type of source, since both must be dropped.
    // Every pass builds a new ReadStream, which has its own copy of the bytes and a cursor at 0.
    for (bool solid : {false, true}) {
        rt_texture *back = rt_texture_new(scene);
        if (solid)
            rt_texture_make_texture3d(back);
        else
            rt_texture_make_mapping(back);
        ReadStream in(out.bytes());
        ASSERT_EQ(rt_read_texture(&in.s, back), 0);
        EXPECT_EQ(back->kind, 0);
        EXPECT_EQ(back->source, nullptr);
        rt_texture_free(&back);
    }
    rt_texture_free(&t);
}

}  // namespace
