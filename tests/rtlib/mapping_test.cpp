// Mappings: defaults, tokens and mask bits, the owned 2D texture and what a
// duplicate carries over.
#include <cstring>
#include <string>
#include <vector>

#include "rt_test_support.h"

namespace {

using Floats = std::vector<float>;

// One row drives a whole run of the parameterised test. The defaults hold one element for widths 0
// and 1, because get returns a vector of that length and the comparison includes the length. The
// bit is compared with the whole modified mask, so it must be everything that setting this token
// marks.
struct MappingField {
    int token;
    int width;  // 0: integer, 1: float, 2 or 3: array
    Floats defaults;
    uint32_t bit;
};

const MappingField kFields[] = {
    {RT_MAPPING_PROJECTION, 0, {1}, 0x1},    {RT_MAPPING_ORIGIN, 3, {0, 0, 0}, 0x8},
    {RT_MAPPING_AXIS_U, 3, {1, 0, 0}, 0x10}, {RT_MAPPING_AXIS_V, 3, {0, 1, 0}, 0x20},
    {RT_MAPPING_AXIS_W, 3, {0, 0, 1}, 0x40}, {RT_MAPPING_SAMPLE_FLAGS, 0, {64}, 0x1000},
    {RT_MAPPING_UV_SCALE, 2, {1, 1}, 0x80},  {RT_MAPPING_UV_OFFSET, 2, {0, 0}, 0x100},
    {RT_MAPPING_UV_ROTATION, 1, {0}, 0x200}, {RT_MAPPING_REPEAT_U, 1, {1}, 0x400},
    {RT_MAPPING_REPEAT_V, 1, {1}, 0x800},
};

// Returns every width as Floats so that one comparison serves the whole table. The outputs start
// at -1, which is no field's default, so a read that reports 0 without writing anything still
// fails.
Floats get(rt_mapping *m, const MappingField &f) {
    if (f.width == 0) {
        int32_t v = -1;
        // The arguments after the token are variadic and not type-checked, so an integer token
        // needs the address of an int32_t and the other tokens a float pointer.
        EXPECT_EQ(rt_mapping_interface(m, f.token | RT_GET, &v, RT_END), 0);
        return {static_cast<float>(v)};
    }
    float v[3] = {-1, -1, -1};
    EXPECT_EQ(rt_mapping_interface(m, f.token | RT_GET, v, RT_END), 0);
    return Floats(v, v + (f.width == 1 ? 1 : f.width));
}

// WithParamInterface adds only the parameter. SceneTest is already a test fixture, and
// TestWithParam would bring in a second Test base.
class MappingFields : public SceneTest, public ::testing::WithParamInterface<MappingField> {};

TEST_P(MappingFields, DefaultSetAndBit) {
    const MappingField &f = GetParam();
    rt_mapping *m = rt_mapping_new(scene);
    EXPECT_EQ(get(m, f), f.defaults);
    const float values[3] = {7, 8, 9};
    // Integer fields are set with RT_SCALED on purpose: 7 must come back as 7, so the flag has no
    // effect on them. The float branch passes 7.0 because a variadic float arrives as a double.
    if (f.width == 0)
        rt_mapping_interface(m, f.token | RT_SCALED, 7, RT_END);
    else if (f.width == 1)
        rt_mapping_interface(m, f.token, 7.0, RT_END);
    else
        rt_mapping_interface(m, f.token, values, RT_END);
    // Equality with a single row's bit also shows that a new mapping starts with a zero mask and
    // that the read above marked nothing.
    EXPECT_EQ(m->modified, f.bit);
    // Widths 0 and 1 expect {7}, width 2 expects {7, 8} and width 3 expects {7, 8, 9}.
    EXPECT_EQ(get(m, f), Floats(values, values + (f.width < 2 ? 1 : f.width)));
    rt_mapping_free(&m);
}

// Test names are built from the token number, so two rows with the same token would clash.
INSTANTIATE_TEST_SUITE_P(Tokens, MappingFields, ::testing::ValuesIn(kFields), [](const auto &info) {
    return "token" + std::to_string(info.param.token);
});

TEST_F(SceneTest, NewMappingHasNoImageNameAndNoTexture2d) {
    rt_mapping *m = rt_mapping_new(scene);
    // The buffer starts as "junk" so that an empty result proves the call wrote to it.
    char name[RT_NAME_SIZE] = "junk";
    EXPECT_EQ(rt_mapping_interface(m, RT_GET | RT_MAPPING_IMAGE_NAME, name, RT_END), 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(rt_mapping_texture2d(m), nullptr);
    EXPECT_EQ(rt_mapping_texture2d(nullptr), nullptr);
    EXPECT_EQ(m->scene, scene);
    rt_mapping_free(&m);
    EXPECT_EQ(m, nullptr);
    // The first free has nulled m, so this one receives the address of a null pointer and must do
    // nothing.
    rt_mapping_free(&m);
}

TEST_F(SceneTest, ImageNameBitsFollowEmptiness) {
    struct Step {
        const char *name;
        uint32_t mask_after;
    };
    const Step steps[] = {
        {"wood", 0x6},  // empty to non-empty: 0x2 and 0x4
        {"oak", 0x6},
        {"", 0x6},
    };
    rt_mapping *m = rt_mapping_new(scene);
    // The mask is not cleared between steps. Once it holds 0x6 the later steps can only show that
    // no bit is lost or added, which is why a second mapping is used below.
    for (const Step &s : steps) {
        rt_mapping_interface(m, RT_MAPPING_IMAGE_NAME, s.name, RT_END);
        EXPECT_EQ(m->modified, s.mask_after) << s.name;
        EXPECT_STREQ(m->image_name, s.name);
    }
    // Changing between non-empty names sets 0x2 only.
    rt_mapping *n = rt_mapping_new(scene);
    // Writing the field directly bypasses the interface and leaves the mask at 0, so the next
    // call's bits can be seen alone.
    std::strcpy(n->image_name, "wood");
    rt_mapping_interface(n, RT_MAPPING_IMAGE_NAME, "oak", RT_END);
    EXPECT_EQ(n->modified, 0x2u);
    rt_mapping_interface(n, RT_MAPPING_IMAGE_NAME, "", RT_END);
    // Going from "oak" to empty adds 0x4 to the 0x2 already there, which gives 0x6.
    EXPECT_EQ(n->modified, 0x6u);
    rt_mapping_free(&m);
    rt_mapping_free(&n);
}

TEST_F(SceneTest, ImageNamesAreCutToTheField) {
    rt_mapping *m = rt_mapping_new(scene);
    const std::string long_name(100, 'i');
    rt_mapping_interface(m, RT_MAPPING_IMAGE_NAME, long_name.c_str(), RT_END);
    // Of 100 characters 63 are kept. Building a string from the field reads up to the terminator,
    // so this also checks that one was written after the cut.
    EXPECT_EQ(std::string(m->image_name), long_name.substr(0, 63));
    rt_mapping_free(&m);
}

TEST_F(SceneTest, MakeTexture2dReplacesThePreviousOne) {
    rt_mapping *m = rt_mapping_new(scene);
    rt_texture2d *first = rt_mapping_make_texture2d(m);
    first->pattern = 3;
    rt_texture2d *second = rt_mapping_make_texture2d(m);
    EXPECT_EQ(rt_mapping_texture2d(m), second);
    // The replacement starts from the default pattern 1 and does not inherit the 3 set on the
    // first texture. The old pointer is not used again after the second call.
    EXPECT_EQ(second->pattern, 1);
    EXPECT_EQ(second->scene, scene);
    rt_mapping_free(&m);
}

TEST_F(SceneTest, DuplicateMappingKeepsTheDefaultUvTransform) {
    rt_mapping *m = rt_mapping_new(scene);
    const float o[3] = {1, 2, 3}, u[3] = {0, 0, 1}, v[3] = {1, 0, 0}, w[3] = {0, 1, 0},
                two[2] = {2, 3};
    // All pairs go through one variadic call that ends with RT_END. Float tokens need double
    // literals such as 3.0, since an int in that place would be read with the wrong type.
    rt_mapping_interface(m, RT_MAPPING_IMAGE_NAME, "wood", RT_MAPPING_PROJECTION, 4,
                         RT_MAPPING_ORIGIN, o, RT_MAPPING_AXIS_U, u, RT_MAPPING_AXIS_V, v,
                         RT_MAPPING_AXIS_W, w, RT_MAPPING_SAMPLE_FLAGS, 5, RT_MAPPING_UV_SCALE, two,
                         RT_MAPPING_UV_OFFSET, two, RT_MAPPING_UV_ROTATION, 0.5,
                         RT_MAPPING_REPEAT_U, 3.0, RT_MAPPING_REPEAT_V, 4.0, RT_END);
    rt_mapping_make_texture2d(m)->pattern = 9;
    rt_mapping *d = rt_mapping_duplicate(m);
    EXPECT_EQ(d->scene, scene);
    EXPECT_EQ(d->projection, 4);
    EXPECT_EQ(Floats(d->origin, d->origin + 3), Floats(o, o + 3));
    EXPECT_EQ(Floats(d->axis_u, d->axis_u + 3), Floats(u, u + 3));
    EXPECT_EQ(Floats(d->axis_v, d->axis_v + 3), Floats(v, v + 3));
    EXPECT_EQ(Floats(d->axis_w, d->axis_w + 3), Floats(w, w + 3));
    EXPECT_EQ(d->sample_flags, 5);
    EXPECT_STREQ(d->image_name, "wood");
    // The source has repeats 3 and 4, scale and offset {2, 3} and rotation 0.5, yet the copy holds
    // the values of a new mapping for all of these.
    EXPECT_EQ(d->repeat_u, 1.0f);
    EXPECT_EQ(d->repeat_v, 1.0f);
    EXPECT_EQ(Floats(d->uv_scale, d->uv_scale + 2), (Floats{1, 1}));
    EXPECT_EQ(Floats(d->uv_offset, d->uv_offset + 2), (Floats{0, 0}));
    EXPECT_EQ(d->uv_rotation, 0.0f);
    EXPECT_EQ(d->modified, 0u);
    ASSERT_NE(d->texture2d, nullptr);
    // Both mappings are freed below, so the copy needs a texture of its own; pattern 9 shows that
    // its contents were copied.
    EXPECT_NE(d->texture2d, m->texture2d);
    EXPECT_EQ(d->texture2d->pattern, 9);
    rt_mapping *plain = rt_mapping_new(scene);
    rt_mapping *plain_copy = rt_mapping_duplicate(plain);
    // A source without a texture gives a copy without one, not a fresh default texture.
    EXPECT_EQ(plain_copy->texture2d, nullptr);
    rt_mapping_free(&m);
    rt_mapping_free(&d);
    rt_mapping_free(&plain);
    rt_mapping_free(&plain_copy);
}

}  // namespace
