// Material records: the byte layout of the attributes and the texture list,
// round trips through save and load, version failures, malformed blocks,
// every truncated prefix and failed reservations.
#include "records_support.h"

#include <climits>

namespace {

using namespace records_test;

class MaterialRecord : public SceneTest {
   protected:
    Bytes save(rt_material *m, int expected = 0) {
        // Block and size start with values that are no valid result, so a save that failed to
        // write either of them would not pass unnoticed.
        void *block = reinterpret_cast<void *>(1);
        uint32_t size = 77;
        EXPECT_EQ(rt_material_save(m, &block, &size), expected);
        return takeBlock(block, size);
    }

    // A texture of kind 2 whose mapping names "wood" and holds a texture2d
    // with a two-entry colour map.
    rt_texture *addWoodTexture(rt_material *m) {
        // INT_MAX as the position appends the texture after those already there. The returned
        // pointer belongs to the material: freeing the material is enough, and it must not be used
        // after that.
        rt_texture *t = rt_material_add_texture(m, INT_MAX);
        rt_mapping *mapping = rt_texture_make_mapping(t);
        std::strcpy(mapping->image_name, "wood");
        rt_texture2d *t2 = rt_mapping_make_texture2d(mapping);
        setEntries(t2->colormap, {{0, 0, 0, 0, 1, 1}, {1, 1, 1, 1, 1, 1}});
        return t;
    }

    // A material with a texture of every kind: a solid texture with three
    // colour-map entries, a mapping with a texture2d, a mapping without
    // one, and a texture without a source.
    rt_material *richMaterial() {
        // The four textures are added in the order the tests rely on: solid, wood, plain mapping,
        // no source. NestedTexture3dOfAnotherVersionFails needs the solid one to come first.
        rt_material *m = rt_material_new(scene);
        m->diffuse_colour[1] = 0.25f;
        m->shading_flags = 3;
        m->shading_model = 2;
        m->refraction_index = 1.33f;

        rt_texture *solid = rt_material_add_texture(m, INT_MAX);
        solid->operation = 4;
        solid->target = 7;
        solid->amount = 0.125f;
        rt_texture3d *t3 = rt_texture_make_texture3d(solid);
        t3->pattern = 9;
        t3->pattern_scale = 3.5f;
        t3->turbulence = 0.75f;
        t3->detail = 6;
        t3->bias = 0.2f;
        t3->gain = 0.9f;
        const float scale[3] = {1, 2, 3}, offset[3] = {-1, -2, -3}, rotation[3] = {10, 20, 30};
        std::memcpy(t3->solid_scale, scale, sizeof scale);
        std::memcpy(t3->solid_offset, offset, sizeof offset);
        std::memcpy(t3->solid_rotation, rotation, sizeof rotation);
        setEntries(t3->colormap,
                   {{1, 0, 0, 0, 1, 1}, {0, 1, 0, 0.5f, 0.5f, 2}, {0, 0, 1, 1, 0.25f, 1}});

        rt_texture *wood = addWoodTexture(m);
        wood->enabled = 0;
        rt_mapping *mapping = static_cast<rt_mapping *>(wood->source);
        mapping->projection = 5;
        mapping->repeat_u = 3;
        mapping->repeat_v = 4;
        mapping->uv_rotation = 0.5f;
        mapping->texture2d->pattern = 17;

        rt_texture *image = rt_material_add_texture(m, INT_MAX);
        rt_mapping *plain = rt_texture_make_mapping(image);
        // With the terminator, 63 characters fill the 64-byte name field completely, the longest
        // name that can be stored.
        std::strcpy(plain->image_name, std::string(63, 'q').c_str());
        plain->sample_flags = 3;

        rt_texture *none = rt_material_add_texture(m, INT_MAX);
        none->target = 12;
        return m;
    }
};

TEST_F(MaterialRecord, WithoutTexturesIs122BytesReportedAs124) {
    // The attributes end at byte 118, and the closing word brings the record to 122. The two zero
    // bytes after it only round the size up to a multiple of 4.
    rt_material *m = rt_material_new(scene);
    const Bytes b = save(m);
    ASSERT_EQ(b.size(), 124u);
    EXPECT_EQ(versionAt(b, 0), 1u);
    EXPECT_EQ(floatAt(b, 2), 1.0f);     // diffuse red
    EXPECT_EQ(floatAt(b, 50), 120.0f);  // specular exponent
    EXPECT_EQ(intAt(b, 118), 0);        // closing flag word
    EXPECT_EQ(b[122], 0);
    EXPECT_EQ(b[123], 0);
    rt_material_free(&m);
}

// Every attribute lands at its offset: each gets a distinct value.
TEST_F(MaterialRecord, PlacesEveryAttributeAtItsOffset) {
    rt_material *m = rt_material_new(scene);
    // Pairs a byte offset with the field stored there. For most colours the first and last channel
    // are enough, since three 4-byte floats in a row fix the middle one.
    struct Slot {
        size_t offset;
        float *field;
    };
    const Slot slots[] = {
        {2, &m->diffuse_colour[0]},
        {6, &m->diffuse_colour[1]},
        {10, &m->diffuse_colour[2]},
        {14, &m->aux_colour[0]},
        {22, &m->aux_colour[2]},
        {26, &m->ambient_colour[0]},
        {34, &m->ambient_colour[2]},
        {38, &m->ambient},
        {42, &m->diffuse},
        {46, &m->specular},
        {50, &m->specular_exponent},
        {54, &m->specular_colour[0]},
        {62, &m->specular_colour[2]},
        {66, &m->specular_mix},
        {70, &m->specular_threshold},
        {78, &m->transmission_colour[0]},
        {86, &m->transmission_colour[2]},
        {94, &m->reflection_colour[0]},
        {102, &m->reflection_colour[2]},
        {106, &m->refraction_index},
        {110, &m->shadow_cast},
        {114, &m->shadow_receive},
    };
    float value = 0.5f;
    // The fields get 1.5, 2.5 and so on up to 22.5, numbers a float holds exactly. The check below
    // restarts from 0.5 and counts in the same order, so both loops must walk the table alike.
    for (const Slot &s : slots) *s.field = (value += 1.0f);
    // The two integer attributes sit among the floats, at 74 and 90, and are checked apart from
    // the table.
    m->shading_flags = 0x12345678;
    m->shading_model = -7;
    const Bytes b = save(m);
    value = 0.5f;
    for (const Slot &s : slots) EXPECT_EQ(floatAt(b, s.offset), value += 1.0f) << s.offset;
    EXPECT_EQ(intAt(b, 74), 0x12345678);
    EXPECT_EQ(intAt(b, 90), -7);
    rt_material_free(&m);
}

TEST_F(MaterialRecord, WoodMappingExampleHasTheDocumentedLayout) {
    rt_material *m = rt_material_new(scene);
    addWoodTexture(m);
    // Nested records lie inside their parent without padding of their own: the colour map takes 2
    // + 4 + 48 + 4 = 58 bytes from 300, and the texture2d's end word follows directly at 358. Only
    // the finished block is padded, from 386 to 388 bytes. A flag word of 1 announces each
    // optional part, and 0 closes a record or the texture list. Inserting a field shifts each
    // later offset here and in the version tests.
    const Bytes b = save(m);
    ASSERT_EQ(b.size(), 388u);
    EXPECT_EQ(intAt(b, 118), 1);       // a texture follows
    EXPECT_EQ(versionAt(b, 122), 1u);  // texture record
    EXPECT_EQ(intAt(b, 124), 2);       // kind: mapping
    EXPECT_EQ(intAt(b, 128), 1);       // operation
    EXPECT_EQ(intAt(b, 132), 1);       // target
    EXPECT_EQ(floatAt(b, 136), 0.5f);  // amount
    EXPECT_EQ(intAt(b, 140), 1);       // enabled
    EXPECT_EQ(versionAt(b, 144), 1u);  // mapping record
    EXPECT_EQ(intAt(b, 146), 1);       // projection
    EXPECT_EQ(intAt(b, 198), 64);      // sample flags
    EXPECT_EQ(floatAt(b, 202), 1.0f);  // uv scale
    // "wood" with its terminator is 5 bytes, padded to 8, and the stored length counts the
    // padding.
    EXPECT_EQ(intAt(b, 222), 8);       // image name length
    EXPECT_EQ(Bytes(b.begin() + 226, b.begin() + 234), (Bytes{0x77, 0x6f, 0x6f, 0x64, 0, 0, 0, 0}));
    EXPECT_EQ(intAt(b, 234), 1);        // a texture2d follows
    EXPECT_EQ(versionAt(b, 238), 1u);   // texture2d record
    EXPECT_EQ(intAt(b, 240), 1);        // pattern
    EXPECT_EQ(floatAt(b, 244), 10.0f);  // pattern scale
    for (size_t i = 264; i < 300; ++i) EXPECT_EQ(b[i], 0) << "reserved byte " << i;
    EXPECT_EQ(versionAt(b, 300), 1u);            // colour map record
    EXPECT_EQ(intAt(b, 302), 2);                 // entries
    // Entries start at 306 and take 24 bytes each; the position comes after three colour floats,
    // hence 306 + 24 + 12 = 342.
    EXPECT_EQ(floatAt(b, 306 + 24 + 12), 1.0f);  // second entry's position
    EXPECT_EQ(intAt(b, 354), 0);                 // colour map end word
    EXPECT_EQ(intAt(b, 358), 0);                 // texture2d end word
    EXPECT_EQ(intAt(b, 362), 1);                 // repeat counts follow
    EXPECT_EQ(floatAt(b, 366), 1.0f);
    EXPECT_EQ(floatAt(b, 370), 1.0f);
    EXPECT_EQ(intAt(b, 374), 0);  // mapping end word
    EXPECT_EQ(intAt(b, 378), 0);  // texture end word
    EXPECT_EQ(intAt(b, 382), 0);  // no more textures
    EXPECT_EQ(b[386], 0);
    EXPECT_EQ(b[387], 0);
    rt_material_free(&m);
}

// Compares the plain settings only; the colour map is a separate object, which the caller passes
// to expectSameColormap.
void expectSameTexture2d(const rt_texture2d *a, const rt_texture2d *b) {
    EXPECT_EQ(a->pattern, b->pattern);
    EXPECT_EQ(a->pattern_scale, b->pattern_scale);
    EXPECT_EQ(a->turbulence, b->turbulence);
    EXPECT_EQ(a->detail, b->detail);
    EXPECT_EQ(a->bias, b->bias);
    EXPECT_EQ(a->gain, b->gain);
}

void expectSameColormap(const rt_colormap *a, const rt_colormap *b) {
    // The counts must agree before the loop, which indexes both maps by the first one's count. A
    // failed ASSERT leaves only this helper, so the calling test goes on.
    ASSERT_EQ(a->count, b->count);
    for (int i = 0; i < a->count; ++i) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(a->color[i][c], b->color[i][c]);
        EXPECT_EQ(a->position[i], b->position[i]);
        EXPECT_EQ(a->alpha[i], b->alpha[i]);
        EXPECT_EQ(a->interpolation[i], b->interpolation[i]);
    }
}

// Compares what a record stores, not the whole struct: name, modified flags and aux_values are
// left out. The memcmp ranges depend on the order of the fields, so a field added between their
// bounds is compared as well.
void expectSameMaterial(const rt_material *a, const rt_material *b) {
    // The stored attributes run from diffuse_colour to shading_model and
    // from shadow_cast to refraction_index, around aux_values.
    EXPECT_EQ(
        std::memcmp(a->diffuse_colour, b->diffuse_colour,
                    offsetof(rt_material, aux_values) - offsetof(rt_material, diffuse_colour)),
        0);
    EXPECT_EQ(std::memcmp(&a->shadow_cast, &b->shadow_cast,
                          offsetof(rt_material, textures) - offsetof(rt_material, shadow_cast)),
              0);
    ASSERT_EQ(rt_material_texture_count(a), rt_material_texture_count(b));
    // Texture numbers start at 1, so the loop includes the count itself.
    for (int i = 1; i <= rt_material_texture_count(a); ++i) {
        SCOPED_TRACE(i);
        const rt_texture *ta = rt_material_texture(a, i), *tb = rt_material_texture(b, i);
        EXPECT_EQ(ta->kind, tb->kind);
        EXPECT_EQ(ta->operation, tb->operation);
        EXPECT_EQ(ta->target, tb->target);
        EXPECT_EQ(ta->amount, tb->amount);
        EXPECT_EQ(ta->enabled, tb->enabled);
        // The accessors give null for a texture of another kind, so each branch runs only for its
        // own kind. The second texture is checked for null before its fields are read.
        if (const rt_texture3d *sa = rt_texture_texture3d(ta)) {
            const rt_texture3d *sb = rt_texture_texture3d(tb);
            ASSERT_NE(sb, nullptr);
            EXPECT_EQ(sa->pattern, sb->pattern);
            EXPECT_EQ(sa->pattern_scale, sb->pattern_scale);
            EXPECT_EQ(sa->turbulence, sb->turbulence);
            EXPECT_EQ(sa->detail, sb->detail);
            EXPECT_EQ(sa->bias, sb->bias);
            EXPECT_EQ(sa->gain, sb->gain);
            // Nine floats from solid_scale take in scale, offset and rotation together, which
            // holds as long as these three arrays stay next to each other.
            EXPECT_EQ(std::memcmp(sa->solid_scale, sb->solid_scale, 9 * sizeof(float)), 0);
            expectSameColormap(sa->colormap, sb->colormap);
        }
        if (const rt_mapping *ma = rt_texture_mapping(ta)) {
            const rt_mapping *mb = rt_texture_mapping(tb);
            ASSERT_NE(mb, nullptr);
            EXPECT_EQ(ma->projection, mb->projection);
            EXPECT_EQ(std::memcmp(ma->origin, mb->origin, 12 * sizeof(float)), 0);
            EXPECT_STREQ(ma->image_name, mb->image_name);
            EXPECT_EQ(ma->sample_flags, mb->sample_flags);
            EXPECT_EQ(ma->repeat_u, mb->repeat_u);
            EXPECT_EQ(ma->repeat_v, mb->repeat_v);
            EXPECT_EQ(std::memcmp(ma->uv_scale, mb->uv_scale, 4 * sizeof(float)), 0);
            EXPECT_EQ(ma->uv_rotation, mb->uv_rotation);
            // The nested texture must be present in both mappings or absent from both; after that,
            // checking the first pointer is enough to follow the two.
            ASSERT_EQ(ma->texture2d == nullptr, mb->texture2d == nullptr);
            if (ma->texture2d) {
                expectSameTexture2d(ma->texture2d, mb->texture2d);
                expectSameColormap(ma->texture2d->colormap, mb->texture2d->colormap);
            }
        }
        // The original here has neither kind of source, so the loaded texture must not have gained
        // one.
        if (ta->kind != RT_TEXTURE_SOURCE_3D && ta->kind != RT_TEXTURE_SOURCE_MAPPING) {
            EXPECT_EQ(tb->source, nullptr);
        }
    }
}

TEST_F(MaterialRecord, RoundTripsTexturesOfEveryKind) {
    rt_material *original = richMaterial();
    const Bytes b = save(original);

    rt_material *copy = rt_material_new(scene);
    // The copy begins with its own name and two wood textures. Loading has to replace these
    // textures, not append to them, while the name is kept because the record does not hold it.
    std::strcpy(copy->name, "keeps its name");
    addWoodTexture(copy);
    addWoodTexture(copy);
    const Bytes untouched = b;
    EXPECT_EQ(rt_material_load(copy, b.data(), static_cast<uint32_t>(b.size())), 0);
    EXPECT_EQ(b, untouched) << "a load must not change the caller's block";
    expectSameMaterial(original, copy);
    EXPECT_STREQ(copy->name, "keeps its name");
    EXPECT_EQ(copy->modified, 0xffffffffu);
    // Positions are not compared in expectSameMaterial, so the renumbering from 1 to 4 is checked
    // here.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(rt_material_texture(copy, i)->position, i);

    // Saving the loaded copy gives the same bytes, and a second save of the
    // original an independent block.
    EXPECT_EQ(save(copy), b);
    void *first = nullptr, *second = nullptr;
    uint32_t firstSize = 0, secondSize = 0;
    ASSERT_EQ(rt_material_save(original, &first, &firstSize), 0);
    ASSERT_EQ(rt_material_save(original, &second, &secondSize), 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(takeBlock(first, firstSize), takeBlock(second, secondSize));
    rt_material_free(&original);
    rt_material_free(&copy);
}

TEST_F(MaterialRecord, FreshMaterialRoundTripsItsDefaults) {
    rt_material *a = rt_material_new(scene);
    rt_material *b = rt_material_new(scene);
    // Two attributes are moved away from their defaults first; otherwise a load that did nothing
    // would pass.
    b->diffuse_colour[0] = 0.0f;
    b->specular_exponent = 3.0f;
    const Bytes block = save(a);
    ASSERT_EQ(rt_material_load(b, block.data(), static_cast<uint32_t>(block.size())), 0);
    expectSameMaterial(a, b);
    rt_material_free(&a);
    rt_material_free(&b);
}

TEST_F(MaterialRecord, LoadsTexturesInTheirSavedOrder) {
    rt_material *m = rt_material_new(scene);
    for (int target : {3, 5, 7}) rt_material_add_texture(m, INT_MAX)->target = target;
    const Bytes b = save(m);
    rt_material *other = rt_material_new(scene);
    // The texture already present must disappear: the count is 3 afterwards, not 4, and the
    // targets appear in the order they were saved.
    addWoodTexture(other);
    ASSERT_EQ(rt_material_load(other, b.data(), static_cast<uint32_t>(b.size())), 0);
    ASSERT_EQ(rt_material_texture_count(other), 3);
    EXPECT_EQ(rt_material_texture(other, 1)->target, 3);
    EXPECT_EQ(rt_material_texture(other, 2)->target, 5);
    EXPECT_EQ(rt_material_texture(other, 3)->target, 7);
    rt_material_free(&m);
    rt_material_free(&other);
}

// The texture list is emptied even though the record is refused, so a failed load is not without
// effect. The attributes stay: specular is 0.8, not the saved 0.125, and modified keeps its 0x4.
TEST_F(MaterialRecord, WrongVersionLeavesAttributesButRemovesTextures) {
    rt_material *source = rt_material_new(scene);
    source->specular = 0.125f;
    Bytes b = save(source);
    putVersion(b, 0, 2);

    rt_material *m = rt_material_new(scene);
    addWoodTexture(m);
    m->modified = 0x4;
    EXPECT_EQ(rt_material_load(m, b.data(), static_cast<uint32_t>(b.size())), -1);
    EXPECT_EQ(lastError(), "unknown mtl version 2\n");
    EXPECT_EQ(rt_material_texture_count(m), 0);
    EXPECT_EQ(m->specular, 0.8f);
    EXPECT_EQ(m->modified, 0x4u);
    rt_material_free(&source);
    rt_material_free(&m);
}

// A nested record of another version: the message names that record, the
// total is negative and the material's own attributes were loaded.
struct NestedVersion {
    const char *record;
    size_t offset;  // of the version word in the wood example block
    const char *message;
};

class MaterialNestedVersion : public MaterialRecord,
                              public ::testing::WithParamInterface<NestedVersion> {};

TEST_P(MaterialNestedVersion, FailsWithTheNestedRecordsMessage) {
    rt_material *source = rt_material_new(scene);
    addWoodTexture(source);
    // A second texture follows the damaged one in the block, so the count of 1 at the end shows
    // that reading stopped there. The failed texture itself remains in the material.
    addWoodTexture(source);
    source->ambient = 0.75f;
    Bytes b = save(source);
    putVersion(b, GetParam().offset, 3);

    rt_material *m = rt_material_new(scene);
    const int result = rt_material_load(m, b.data(), static_cast<uint32_t>(b.size()));
    EXPECT_LT(result, 0);
    EXPECT_EQ(lastError(), GetParam().message);
    EXPECT_EQ(m->ambient, 0.75f);
    EXPECT_EQ(m->modified, 0xffffffffu);
    EXPECT_EQ(rt_material_texture_count(m), 1) << "reading stops after the failed texture";
    rt_material_free(&source);
    rt_material_free(&m);
}

// The offsets are those of the layout test above: the first texture record at 122, its mapping at
// 144, the texture2d at 238 and the colour map at 300.
INSTANTIATE_TEST_SUITE_P(
    Records, MaterialNestedVersion,
    ::testing::Values(NestedVersion{"texture", 122, "unknown texture version 3\n"},
                      NestedVersion{"mapping", 144, "unknown mapping version 3\n"},
                      NestedVersion{"texture2d", 238, "unknown texture2d version 3\n"},
                      NestedVersion{"colormap", 300, "unknown colormap version 3\n"}),
    [](const auto &info) { return std::string(info.param.record); });

TEST_F(MaterialRecord, NestedTexture3dOfAnotherVersionFails) {
    rt_material *source = richMaterial();
    Bytes b = save(source);
    // A texture record starts with a 2-byte version and five 4-byte words, kind to enabled, so its
    // source record begins 22 bytes in, at 144.
    putVersion(b, 122 + 22, 5);  // the solid texture's own record
    rt_material *m = rt_material_new(scene);
    EXPECT_EQ(rt_material_load(m, b.data(), static_cast<uint32_t>(b.size())), -1);
    EXPECT_EQ(lastError(), "unknown texture3d version 5\n");
    rt_material_free(&source);
    rt_material_free(&m);
}

// Every prefix of a saved block is a block that ends too early: the load
// fails without reading past it (the copy is exactly as long as the prefix).
TEST_F(MaterialRecord, EveryTruncatedPrefixFailsWithinTheBlock) {
    rt_material *source = richMaterial();
    const Bytes b = save(source);
    const size_t record = b.size() - 2;  // the block is padded by two bytes
    // Loading without the two padding bytes succeeds, which proves that record is the shortest
    // complete length and that each length in the loop below really cuts something off.
    ASSERT_EQ(rt_material_load(source, b.data(), static_cast<uint32_t>(record)), 0);
    for (size_t length = 0; length < record; ++length) {
        SCOPED_TRACE(length);
        rt_material *m = rt_material_new(scene);
        auto copy = exactCopy(b, length);
        // The message is cleared before each load, so the non-empty text checked afterwards must
        // come from this very prefix.
        rt_set_error(scene, "%s", "");
        EXPECT_LT(rt_material_load(m, copy.get(), static_cast<uint32_t>(length)), 0);
        EXPECT_NE(lastError(), "");
        rt_material_free(&m);
    }
    rt_material *m = rt_material_new(scene);
    // A null block of length 0 has to be refused before anything is read from it.
    EXPECT_EQ(rt_material_load(m, nullptr, 0), -1);
    EXPECT_EQ(lastError(), "truncated mtl record\n");
    rt_material_free(&m);
    rt_material_free(&source);
}

TEST_F(MaterialRecord, TruncatedAttributesLeaveTheMaterialUnchanged) {
    rt_material *source = rt_material_new(scene);
    source->diffuse = 0.0f;
    const Bytes b = save(source);
    rt_material *m = rt_material_new(scene);
    // The 100 bytes end inside the attributes, which run to 118. They are taken over as a whole or
    // not at all: diffuse stays at 0.8 although its stored 0 lies within the prefix, and no
    // modified flag is set.
    auto copy = exactCopy(b, 100);
    EXPECT_EQ(rt_material_load(m, copy.get(), 100), -1);
    EXPECT_EQ(lastError(), "truncated mtl record\n");
    EXPECT_EQ(m->diffuse, 0.8f);
    EXPECT_EQ(m->modified, 0u);
    rt_material_free(&source);
    rt_material_free(&m);
}

// The length 68 is a multiple of 4 and lies within the block, so only the field's size speaks
// against it. The mapping exists by then, but its name must still be empty.
TEST_F(MaterialRecord, OverlongImageNameIsRefused) {
    rt_material *source = rt_material_new(scene);
    addWoodTexture(source);
    Bytes b = save(source);
    putWord(b, 222, 68);  // longer than the 64-byte field
    rt_material *m = rt_material_new(scene);
    EXPECT_LT(rt_material_load(m, b.data(), static_cast<uint32_t>(b.size())), 0);
    EXPECT_EQ(lastError(), "bad string in mapping record\n");
    const rt_mapping *mapping = rt_texture_mapping(rt_material_texture(m, 1));
    ASSERT_NE(mapping, nullptr);
    EXPECT_STREQ(mapping->image_name, "");
    rt_material_free(&source);
    rt_material_free(&m);
}

// A length of 4 fits both block and field, but the bytes it covers are just the four letters.
// Accepting them would leave the name without an end.
TEST_F(MaterialRecord, UnterminatedImageNameIsRefused) {
    rt_material *source = rt_material_new(scene);
    addWoodTexture(source);
    Bytes b = save(source);
    putWord(b, 222, 4);  // "wood" without its terminator
    rt_material *m = rt_material_new(scene);
    EXPECT_LT(rt_material_load(m, b.data(), static_cast<uint32_t>(b.size())), 0);
    EXPECT_EQ(lastError(), "bad string in mapping record\n");
    rt_material_free(&source);
    rt_material_free(&m);
}

// Memory hooks that refuse every resize and every allocation after a given
// number, to reach each reservation of a save in turn.
int gAllowedAllocations = 0;
// With gAllowedAllocations at 2, two calls succeed and the third gets null, as does each one after
// it, because the counter only goes down. The resize hook draws on the same counter.
void *limitedAllocate(size_t count, size_t size) {
    if (gAllowedAllocations-- <= 0) return nullptr;
    return calloc(count, size);
}
void *limitedResize(void *block, size_t size) {
    // Refusing a resize leaves the old block valid, as realloc does on failure, so the code under
    // test still has to release it.
    if (gAllowedAllocations-- <= 0) return nullptr;
    return realloc(block, size);
}

TEST_F(MaterialRecord, FailedReservationHandsBackNoBlock) {
    rt_material *m = richMaterial();
    int failures = 0;
    // The allowance grows by one until a save gets through, so each round fails one request later
    // than the round before. The limit of 64 keeps the loop finite should no save ever succeed.
    for (int allowed = 0; allowed < 64; ++allowed) {
        gAllowedAllocations = allowed;
        rt_set_memory_hooks(limitedAllocate, limitedResize, free);
        void *block = reinterpret_cast<void *>(1);
        uint32_t size = 5;
        const int result = rt_material_save(m, &block, &size);
        // The hooks are reset as soon as the save returns, so that allocations made by the checks
        // and the cleanup neither use up the allowance nor get refused.
        rt_set_memory_hooks(nullptr, nullptr, nullptr);
        if (result == 0) {
            EXPECT_NE(block, nullptr);
            rt_release(block);
            break;
        }
        ++failures;
        // A failed save reports a positive number, unlike the negative results of a failed load.
        // It must also overwrite the 1 and the 5 set above, so the caller is not left with a stale
        // pointer.
        EXPECT_GT(result, 0);
        EXPECT_EQ(block, nullptr) << allowed;
        EXPECT_EQ(size, 0u) << allowed;
    }
    // The lower bound shows that the save needs several reservations and that more than the first
    // was refused; the upper bound shows that the loop ended with a successful save, not by
    // running out.
    EXPECT_GT(failures, 3) << "each reservation should have been refused once";
    EXPECT_LT(failures, 64);
    rt_material_free(&m);
}

}  // namespace
