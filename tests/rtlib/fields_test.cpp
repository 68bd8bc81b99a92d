// The field tables by name (rt_field_count, rt_field_at): what each kind
// lists, and that every listed field is one its interface takes.
#include <set>
#include <string>

#include "rt_test_support.h"

namespace {

const int kKinds[] = {RT_FIELDS_MATERIAL, RT_FIELDS_TEXTURE, RT_FIELDS_MAPPING, RT_FIELDS_TEXTURE2D,
                      RT_FIELDS_TEXTURE3D};

std::set<std::string> keysOf(int kind) {
    std::set<std::string> keys;
    for (int i = 0; i < rt_field_count(kind); ++i) {
        rt_field_info info{};
        if (rt_field_at(kind, i, &info) == 0) keys.insert(info.key);
    }
    return keys;
}

// Each listed field has a lower-case key of its own within its kind, a
// form and a size a caller can hold, and is read through the kind's
// interface without an unknown token.
TEST_F(SceneTest, EveryListedFieldIsReadThroughItsInterface) {
    rt_material *material = rt_material_add(scene, "m");
    rt_texture *slot = rt_material_add_texture(material, 1);
    rt_mapping *mapping = rt_texture_make_mapping(slot);
    rt_texture2d *pattern = rt_mapping_make_texture2d(mapping);
    rt_texture3d *solid = rt_texture_make_texture3d(rt_material_add_texture(material, 2));
    ASSERT_TRUE(material && slot && mapping && pattern && solid);
    for (int kind : kKinds) {
        SCOPED_TRACE(kind);
        const int count = rt_field_count(kind);
        EXPECT_GT(count, 0);
        std::set<std::string> keys;
        for (int i = 0; i < count; ++i) {
            rt_field_info info{};
            ASSERT_EQ(rt_field_at(kind, i, &info), 0);
            ASSERT_NE(info.key, nullptr);
            SCOPED_TRACE(info.key);
            EXPECT_TRUE(keys.insert(info.key).second);
            EXPECT_EQ(
                std::string(info.key).find_first_not_of("abcdefghijklmnopqrstuvwxyz_0123456789"),
                std::string::npos);
            switch (info.form) {
            case RT_FIELD_INTEGER:
            case RT_FIELD_FLAG:
            case RT_FIELD_NUMBER: EXPECT_EQ(info.count, 0); break;
            case RT_FIELD_FLOATS:
                EXPECT_GE(info.count, 1);
                EXPECT_LE(info.count, RT_FIELD_FLOATS_MAX);
                break;
            case RT_FIELD_TEXT:
                EXPECT_GE(info.count, 2);
                EXPECT_LE(info.count, RT_FIELD_TEXT_MAX);
                break;
            default: ADD_FAILURE() << "form " << info.form;
            }
            alignas(8) char value[RT_FIELD_TEXT_MAX] = {};
            const int get = RT_GET | info.token;
            int unknown = -1;
            switch (kind) {
            case RT_FIELDS_MATERIAL:
                unknown = rt_material_interface(material, get, value, RT_END);
                break;
            case RT_FIELDS_TEXTURE: unknown = rt_texture_interface(slot, get, value, RT_END); break;
            case RT_FIELDS_MAPPING:
                unknown = rt_mapping_interface(mapping, get, value, RT_END);
                break;
            case RT_FIELDS_TEXTURE2D:
                unknown = rt_texture2d_interface(pattern, get, value, RT_END);
                break;
            case RT_FIELDS_TEXTURE3D:
                unknown = rt_texture3d_interface(solid, get, value, RT_END);
                break;
            }
            EXPECT_EQ(unknown, 0) << error();
        }
    }
}

// The names documents use, as they have always been; a material's own
// name is not among its fields, and the enabled switch is a flag.
TEST(Fields, KindsListTheDocumentsKeys) {
    EXPECT_EQ(keysOf(RT_FIELDS_TEXTURE),
              (std::set<std::string>{"target", "operation", "amount", "enabled"}));
    EXPECT_EQ(keysOf(RT_FIELDS_TEXTURE2D),
              (std::set<std::string>{"pattern", "pattern_scale", "turbulence", "detail", "bias",
                                     "gain"}));
    EXPECT_EQ(keysOf(RT_FIELDS_TEXTURE3D),
              (std::set<std::string>{"pattern", "pattern_scale", "turbulence", "detail", "bias",
                                     "gain", "solid_scale", "solid_offset", "solid_rotation"}));
    EXPECT_EQ(keysOf(RT_FIELDS_MAPPING),
              (std::set<std::string>{"projection", "origin", "axis_u", "axis_v", "axis_w",
                                     "image_name", "sample_flags", "repeat_u", "repeat_v",
                                     "uv_scale", "uv_offset", "uv_rotation"}));
    EXPECT_EQ(keysOf(RT_FIELDS_MATERIAL).count("name"), 0u);
    EXPECT_EQ(keysOf(RT_FIELDS_MATERIAL).size(), 17u);
    for (int i = 0; i < rt_field_count(RT_FIELDS_TEXTURE); ++i) {
        rt_field_info info{};
        ASSERT_EQ(rt_field_at(RT_FIELDS_TEXTURE, i, &info), 0);
        if (std::string(info.key) == "enabled") {
            EXPECT_EQ(info.form, RT_FIELD_FLAG);
            EXPECT_EQ(info.token, RT_TEXTURE_ENABLED);
        }
    }
}

// Past either end, or for another kind, nothing is listed and info stays
// as it was.
TEST(Fields, OutOfRangeListsNothing) {
    rt_field_info info{"untouched", 7, 8, 9};
    for (int kind : {0, 6, -1}) {
        EXPECT_EQ(rt_field_count(kind), 0);
        EXPECT_EQ(rt_field_at(kind, 0, &info), -1);
    }
    for (int kind : kKinds) {
        EXPECT_EQ(rt_field_at(kind, rt_field_count(kind), &info), -1);
        EXPECT_EQ(rt_field_at(kind, -1, &info), -1);
    }
    EXPECT_EQ(rt_field_at(RT_FIELDS_MATERIAL, 0, nullptr), -1);
    EXPECT_STREQ(info.key, "untouched");
    EXPECT_EQ(info.token, 7);
}

}  // namespace
