// Materials: defaults and every token of the interface, the 0..255 scale,
// the modified mask, the registry and the texture list.
#include <cstring>
#include <vector>

#include "rt_test_support.h"

namespace {

using Floats = std::vector<float>;

// The scaled flag says whether RT_SCALED converts this field by a factor of 255. The bit is the
// exact mask expected after setting only this token on a new material.
struct MaterialField {
    int token;
    int width;  // 1: float, 3: triple, 0: 32-bit integer
    Floats defaults;
    uint32_t bit;
    bool scaled;
};

// Scaling is not limited to colours and weights: the specular exponent takes part too, so its
// default of 120 reads back as 30600 with RT_SCALED. The refraction index and the two integer
// fields ignore the flag.
const MaterialField kFields[] = {
    {RT_MATERIAL_DIFFUSE_COLOUR, 3, {1, 0, 0}, 0x2, true},
    {RT_MATERIAL_AMBIENT_COLOUR, 3, {0.3f, 0.3f, 0.3f}, 0x4, true},
    {RT_MATERIAL_TRANSMISSION_COLOUR, 3, {0, 0, 0}, 0x800, true},
    {RT_MATERIAL_REFLECTION_COLOUR, 3, {0, 0, 0}, 0x4000, true},
    {RT_MATERIAL_AMBIENT, 1, {0}, 0x4, true},
    {RT_MATERIAL_DIFFUSE, 1, {0.8f}, 0x8, true},
    {RT_MATERIAL_SPECULAR, 1, {0.8f}, 0x10, true},
    {RT_MATERIAL_SPECULAR_COLOUR, 3, {1, 1, 1}, 0x20, true},
    {RT_MATERIAL_SPECULAR_THRESHOLD, 1, {0}, 0x100, true},
    {RT_MATERIAL_SPECULAR_MIX, 1, {1}, 0x80, true},
    {RT_MATERIAL_SPECULAR_EXPONENT, 1, {120}, 0x200, true},
    {RT_MATERIAL_SHADING_FLAGS, 0, {0}, 0x400, false},
    {RT_MATERIAL_SHADOW_CAST, 1, {1}, 0x1000, true},
    {RT_MATERIAL_SHADOW_RECEIVE, 1, {1}, 0x2000, true},
    {RT_MATERIAL_REFRACTION_INDEX, 1, {1}, 0x8000, false},
    {RT_MATERIAL_SHADING_MODEL, 0, {0}, 0x20000, false},
    {RT_MATERIAL_AUX_COLOUR, 3, {0, 0, 0}, 0x40, true},
};

// Reads one field on the scale chosen by flags, which is 0 or RT_SCALED. The outputs start at -1,
// a value no row has as its default, so a call that writes nothing is noticed.
Floats get_field(rt_material *m, const MaterialField &f, int flags) {
    int token = f.token | RT_GET | flags;
    if (f.width == 3) {
        float v[3] = {-1, -1, -1};
        EXPECT_EQ(rt_material_interface(m, token, v, RT_END), 0);
        return Floats(v, v + 3);
    }
    if (f.width == 1) {
        float v = -1;
        EXPECT_EQ(rt_material_interface(m, token, &v, RT_END), 0);
        return {v};
    }
    int32_t v = -1;
    EXPECT_EQ(rt_material_interface(m, token, &v, RT_END), 0);
    return {static_cast<float>(v)};
}

void set_field(rt_material *m, const MaterialField &f, int flags, float x) {
    int token = f.token | flags;
    if (f.width == 3) {
        // The three components differ, so swapped or repeated ones show up: x = 128 sends {128,
        // 64, 0}.
        const float v[3] = {x, x / 2, 0};
        EXPECT_EQ(rt_material_interface(m, token, v, RT_END), 0);
    } else if (f.width == 1) {
        // A float passed through variadic arguments is promoted to double, and the cast spells out
        // the type that the callee has to read.
        EXPECT_EQ(rt_material_interface(m, token, static_cast<double>(x), RT_END), 0);
    } else {
        EXPECT_EQ(rt_material_interface(m, token, static_cast<int32_t>(x), RT_END), 0);
    }
}

class MaterialFields : public SceneTest, public ::testing::WithParamInterface<MaterialField> {};

TEST_P(MaterialFields, DefaultReadsBackOnBothScales) {
    const MaterialField &f = GetParam();
    rt_material *m = rt_material_new(scene);
    EXPECT_EQ(get_field(m, f, 0), f.defaults);
    Floats scaled = f.defaults;
    if (f.scaled)
        for (float &v : scaled) v *= 255.0f;
    // Exact comparison works because the expected value comes from the same single-precision
    // multiplication, for example 0.8f * 255.0f.
    EXPECT_EQ(get_field(m, f, RT_SCALED), scaled);
    // Two reads have happened by now, and neither may mark the material as modified.
    EXPECT_EQ(m->modified, 0u);
    rt_material_free(&m);
}

TEST_P(MaterialFields, SetStoresOnTheZeroToOneScaleAndMarksItsBit) {
    const MaterialField &f = GetParam();
    rt_material *m = rt_material_new(scene);
    set_field(m, f, RT_SCALED, 128);
    EXPECT_EQ(m->modified, f.bit);
    Floats expected;
    // A scaled 128 is stored as 128 / 255, about 0.502, while an unscaled field keeps 128 even
    // though RT_SCALED was passed.
    float x = f.scaled ? 128 / 255.0f : 128;
    if (f.width == 3)
        expected = {x, f.scaled ? 64 / 255.0f : 64, 0};
    else
        expected = {x};
    // This is an exact comparison, so the stored value has to equal the single-precision quotient.
    // Multiplying by a rounded 1/255 instead could differ in the last bit.
    EXPECT_EQ(get_field(m, f, 0), expected);
    // Reading back scaled gives the value that was set (within rounding).
    Floats back = get_field(m, f, RT_SCALED);
    // Dividing and then multiplying by 255 may round, hence the tolerance. Only the first
    // component is compared here.
    EXPECT_NEAR(back[0], 128, 1e-3);
    rt_material_free(&m);
}

INSTANTIATE_TEST_SUITE_P(Tokens, MaterialFields, ::testing::ValuesIn(kFields),
                         [](const auto &info) {
                             // Names come from the token number, so tokens have to be unique
                             // within this table.
                             return "token" + std::to_string(info.param.token);
                         });

TEST_F(SceneTest, MaterialNameTokenAndItsBit) {
    rt_material *m = rt_material_add(scene, "wood");
    char name[RT_NAME_SIZE] = {};
    // RT_SCALED has no meaning for a string and must not disturb the read.
    EXPECT_EQ(rt_material_interface(m, RT_GET | RT_SCALED | RT_MATERIAL_NAME, name, RT_END), 0);
    EXPECT_STREQ(name, "wood");
    EXPECT_EQ(m->modified, 0u);
    EXPECT_EQ(rt_material_interface(m, RT_MATERIAL_NAME, "oak", RT_END), 0);
    EXPECT_STREQ(m->name, "oak");
    // Adding the material under a name left the mask at 0, so 0x1 comes from the rename alone.
    EXPECT_EQ(m->modified, 0x1u);
}

TEST_F(SceneTest, MaterialPairsApplyLeftToRight) {
    rt_material *m = rt_material_new(scene);
    float diffuse = 0;
    // The read sits between two writes of the same field. It must see 0.25, the value in force at
    // that point, while the field ends at 0.5.
    EXPECT_EQ(rt_material_interface(m, RT_MATERIAL_DIFFUSE, 0.25, RT_GET | RT_MATERIAL_DIFFUSE,
                                    &diffuse, RT_MATERIAL_DIFFUSE, 0.5, RT_END),
              0);
    EXPECT_EQ(diffuse, 0.25f);
    EXPECT_EQ(m->diffuse, 0.5f);
    // The ambient weight shares the mask bit of the ambient colour.
    EXPECT_EQ(rt_material_interface(m, RT_MATERIAL_AMBIENT, 0.5, RT_END), 0);
    // The mask gathers bits over both calls: 0x8 from the two diffuse writes and 0x4 from the
    // ambient one.
    EXPECT_EQ(m->modified, 0x8u | 0x4u);
    EXPECT_EQ(m->ambient, 0.5f);
    rt_material_free(&m);
}

TEST_F(SceneTest, MaterialBlockTokenIsKnown) {
    rt_material *m = rt_material_new(scene);
    void *block = nullptr;
    uint32_t size = 0;
    // This token takes two pointers, one for the block and one for its size, so both must be
    // passed or the RT_END after them would be taken as an argument.
    EXPECT_EQ(rt_material_interface(m, RT_GET | RT_MATERIAL_BLOCK, &block, &size, RT_END), 0);
    EXPECT_NE(block, nullptr);
    // With a null size pointer the call still succeeds, but it overwrites the block pointer from
    // the previous read with null.
    EXPECT_EQ(rt_material_interface(m, RT_GET | RT_MATERIAL_BLOCK, &block, nullptr, RT_END), 0);
    EXPECT_EQ(block, nullptr);
    rt_material_free(&m);
}

// ---- registry -----------------------------------------------------------

TEST_F(SceneTest, MaterialRegistryFindGetAdd) {
    rt_material *a = rt_material_add(scene, "a");
    rt_material *b = rt_material_add(scene, "b");
    EXPECT_EQ(scene->materials, b);  // newest first
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(a->scene, scene);
    EXPECT_EQ(rt_material_find(scene, "a"), a);
    // The lookup needs the whole name in the same case: neither "A" nor the longer "a.1" matches
    // "a".
    EXPECT_EQ(rt_material_find(scene, "A"), nullptr);
    EXPECT_EQ(rt_material_find(scene, "a.1"), nullptr);
    EXPECT_EQ(rt_material_find(scene, nullptr), nullptr);
    EXPECT_EQ(rt_material_get(scene, "a"), a);
    EXPECT_EQ(rt_material_get(scene, nullptr), nullptr);
    // A get for an unknown name creates the material and pushes it at the head, while the get for
    // "a" above returned the existing one.
    rt_material *c = rt_material_get(scene, "c");
    EXPECT_EQ(scene->materials, c);
    EXPECT_STREQ(c->name, "c");
    // With a null callback the walk simply counts. Three means that the null name created nothing,
    // and that the scene's default material is not in this list.
    EXPECT_EQ(rt_foreach_material(scene, nullptr, nullptr), 3);
}

TEST_F(SceneTest, MaterialLinkPushesWithoutRenaming) {
    rt_material_add(scene, "wood");
    rt_material *m = rt_material_new(scene);
    // The name is written directly so that it duplicates a registered one; linking must accept the
    // clash and leave both names alone.
    std::strcpy(m->name, "wood");
    rt_material_link(scene, m);
    EXPECT_EQ(scene->materials, m);
    EXPECT_STREQ(m->name, "wood");
    rt_material_link(nullptr, m);                     // nothing
    rt_material_link(scene, scene->materials->next);  // registered: nothing
    // Pushing the current head again would make it its own successor, and every later walk would
    // loop. The count of 2 and the unchanged head show that the call was ignored.
    rt_material_link(scene, m);
    EXPECT_EQ(rt_foreach_material(scene, nullptr, nullptr), 2);
    EXPECT_EQ(scene->materials, m);
}

TEST_F(SceneTest, RemovingAMaterialMovesItsObjectsToTheDefault) {
    rt_material *keep = rt_material_add(scene, "keep");
    rt_material *gone = rt_material_add(scene, "gone");
    // Objects using the removed material are added before and after one that does not, so
    // replacing only the first match, or every object's material, would fail.
    rt_object *o1 = rt_scene_add_object(scene, gone);
    rt_object *o2 = rt_scene_add_object(scene, keep);
    rt_object *o3 = rt_scene_add_object(scene, gone);
    rt_material_remove(scene, &gone);
    EXPECT_EQ(gone, nullptr);
    EXPECT_EQ(o1->material, scene->default_material);
    EXPECT_EQ(o2->material, keep);
    EXPECT_EQ(o3->material, scene->default_material);
    EXPECT_EQ(scene->materials, keep);
    // Only "keep" remains registered. The default material that took over the two objects is held
    // by the scene outside this list.
    EXPECT_EQ(keep->next, nullptr);
}

TEST_F(SceneTest, RemovingTheDefaultMaterialLeavesNoFreedReference) {
    // The local variable is a second pointer to the default material. Removal nulls the variable
    // it is given, so the scene's own pointer has to be cleared separately.
    rt_material *fallback = scene->default_material;
    rt_object *o = rt_scene_add_object(scene, fallback);
    rt_material_remove(scene, &fallback);
    EXPECT_EQ(scene->default_material, nullptr);
    // Objects normally move to the default material, but here that is the one being removed, so
    // they end up with null.
    EXPECT_EQ(o->material, nullptr);
    rt_colormap *ramp = scene->default_colormap;
    rt_colormap_remove(scene, &ramp);
    EXPECT_EQ(scene->default_colormap, nullptr);
    // New procedural textures then start with an empty colour map.
    rt_texture2d *t = rt_texture2d_new(scene);
    // The default colour map is gone, so a new texture has nothing to copy, yet it must still have
    // a colour map that can be counted.
    EXPECT_EQ(rt_colormap_count(t->colormap), 0);
    rt_texture2d_free(&t);
}

TEST_F(SceneTest, RemovingAnUnregisteredMaterialOnlyFreesIt) {
    rt_material *a = rt_material_add(scene, "a");
    rt_material *loose = rt_material_new(scene);
    // The material was never linked, so no list entry may be unhooked: "a" stays the head and
    // still has no successor.
    rt_material_remove(scene, &loose);
    EXPECT_EQ(loose, nullptr);
    EXPECT_EQ(scene->materials, a);
    EXPECT_EQ(a->next, nullptr);
    rt_material_free(&loose);  // null reference: nothing
    rt_material_free(nullptr);
}

// ---- duplicate ----------------------------------------------------------

TEST_F(SceneTest, DuplicateCopiesShadingTexturesAndAuxValuesOnly) {
    rt_material *m = rt_material_add(scene, "src");
    const float colour[3] = {0.1f, 0.2f, 0.3f};
    // Each float weight gets a different value, so a duplicate that copied one into another's
    // place would be caught. The flags and the shading model are passed as ints and the weights as
    // doubles.
    rt_material_interface(
        m, RT_MATERIAL_DIFFUSE_COLOUR, colour, RT_MATERIAL_AMBIENT_COLOUR, colour,
        RT_MATERIAL_TRANSMISSION_COLOUR, colour, RT_MATERIAL_REFLECTION_COLOUR, colour,
        RT_MATERIAL_SPECULAR_COLOUR, colour, RT_MATERIAL_AUX_COLOUR, colour, RT_MATERIAL_AMBIENT,
        0.4, RT_MATERIAL_DIFFUSE, 0.5, RT_MATERIAL_SPECULAR, 0.6, RT_MATERIAL_SPECULAR_THRESHOLD,
        0.7, RT_MATERIAL_SPECULAR_MIX, 0.8, RT_MATERIAL_SPECULAR_EXPONENT, 9.0,
        RT_MATERIAL_SHADING_FLAGS, 3, RT_MATERIAL_SHADOW_CAST, 0.2, RT_MATERIAL_SHADOW_RECEIVE, 0.3,
        RT_MATERIAL_REFRACTION_INDEX, 1.5, RT_MATERIAL_SHADING_MODEL, 2, RT_END);
    // No row of kFields covers this array, so it is filled directly. The count must match the
    // allocation, here 2 entries.
    m->aux_values = static_cast<uint32_t *>(rt_allocate(2, sizeof(uint32_t)));
    m->aux_values[0] = 7;
    m->aux_values[1] = 9;
    m->aux_value_count = 2;
    // Position 9 lies past the end both times, so the textures are appended: t1 becomes number 1
    // and t2 number 2. One gets a 3D texture and the other a mapping, so that both kinds of
    // sub-object are duplicated.
    rt_texture *t1 = rt_material_add_texture(m, 9);
    rt_texture_interface(t1, RT_TEXTURE_TARGET, 4, RT_END);
    rt_texture_make_texture3d(t1);
    rt_texture *t2 = rt_material_add_texture(m, 9);
    rt_texture_interface(t2, RT_TEXTURE_TARGET, 5, RT_END);
    rt_texture_make_mapping(t2);

    rt_material *d = rt_material_duplicate(m);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->scene, scene);
    // The copy does not keep the name "src" but gets an untitled one with a positive number.
    EXPECT_GT(untitled_number(d->name), 0);
    EXPECT_EQ(rt_material_find(scene, d->name), nullptr);  // not registered
    EXPECT_EQ(d->modified, 0u);
    for (const MaterialField &f : kFields) {
        // The auxiliary colour is the exception to the copy: the source has {0.1, 0.2, 0.3} and
        // the duplicate the default zeros. The token is compared as a literal, so this line
        // depends on its numeric value.
        if (f.token == 19) {
            EXPECT_EQ(get_field(d, f, 0), (Floats{0, 0, 0})) << "aux_colour";
        } else {
            EXPECT_EQ(get_field(d, f, 0), get_field(m, f, 0)) << f.token;
        }
    }
    // The copy needs its own array, because it is freed separately from the source. The checks
    // here are fatal since the elements are read next.
    ASSERT_NE(d->aux_values, m->aux_values);
    ASSERT_EQ(d->aux_value_count, 2u);
    EXPECT_EQ(d->aux_values[0], 7u);
    EXPECT_EQ(d->aux_values[1], 9u);
    ASSERT_EQ(rt_material_texture_count(d), 2);
    rt_texture *c1 = rt_material_texture(d, 1);
    rt_texture *c2 = rt_material_texture(d, 2);
    EXPECT_NE(c1, t1);
    EXPECT_EQ(c1->target, 4);
    EXPECT_NE(rt_texture_texture3d(c1), nullptr);
    // A different address shows that the 3D texture was duplicated along with its texture and not
    // shared with the source.
    EXPECT_NE(rt_texture_texture3d(c1), rt_texture_texture3d(t1));
    EXPECT_EQ(c2->target, 5);
    EXPECT_NE(rt_texture_mapping(c2), nullptr);
    rt_material_free(&d);
    EXPECT_EQ(rt_material_duplicate(nullptr), nullptr);
}

// ---- texture list -------------------------------------------------------

std::vector<int> targets(const rt_material *m) {
    std::vector<int> out;
    // Walking the list also checks that positions run 1, 2, 3 without gaps, so every call to this
    // helper tests the numbering as well as the order.
    int expected_position = 1;
    for (const rt_texture *t = m->textures; t; t = t->next) {
        EXPECT_EQ(t->position, expected_position++);
        out.push_back(t->target);
    }
    return out;
}

// The target serves as a label that identifies a texture after the list has been reordered.
rt_texture *add_with_target(rt_material *m, int position, int target) {
    rt_texture *t = rt_material_add_texture(m, position);
    t->target = target;
    return t;
}

TEST_F(SceneTest, TexturesInsertAfterTheFirstPositionOnes) {
    rt_material *m = rt_material_new(scene);
    add_with_target(m, 0, 1);
    add_with_target(m, 0, 2);
    add_with_target(m, 0, 3);
    EXPECT_EQ(targets(m), (std::vector<int>{3, 2, 1}));  // newest first
    // Lookups count from 1, so in a list of three both 0 and 4 are outside and give null.
    EXPECT_EQ(rt_material_texture(m, 4), nullptr);
    EXPECT_EQ(rt_material_texture(m, 0), nullptr);
    // The position says how many textures stay in front of the new one. From {3, 2, 1}, position 1
    // gives {3, 4, 2, 1}, 99 appends 5 and -3 puts 6 at the head.
    add_with_target(m, 1, 4);
    add_with_target(m, 99, 5);  // past the end: appended
    add_with_target(m, -3, 6);  // before the start: at the head
    EXPECT_EQ(targets(m), (std::vector<int>{6, 3, 4, 2, 1, 5}));
    EXPECT_EQ(rt_material_texture_count(m), 6);
    EXPECT_EQ(rt_material_texture(m, 3)->target, 4);
    EXPECT_EQ(m->textures->scene, scene);
    rt_material_free(&m);
}

TEST_F(SceneTest, RemovingTexturesRenumbers) {
    rt_material *m = rt_material_new(scene);
    for (int i = 1; i <= 4; ++i) add_with_target(m, 99, i);
    rt_texture *second = rt_material_texture(m, 2);
    rt_material_remove_texture(m, &second);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(targets(m), (std::vector<int>{1, 3, 4}));
    // The earlier removal renumbered {1, 3, 4} to positions 1 to 3, so position 1 is now the
    // texture with target 1, and {3, 4} remains.
    rt_material_remove_texture_at(m, 1);
    EXPECT_EQ(targets(m), (std::vector<int>{3, 4}));
    rt_material_remove_texture_at(m, 7);  // not present: nothing
    rt_material_remove_texture_at(m, 0);
    EXPECT_EQ(targets(m), (std::vector<int>{3, 4}));
    rt_texture *none = nullptr;
    rt_material_remove_texture(m, &none);  // only renumbers
    // A wrong position is planted so that the next call has something to repair. Without the
    // renumbering, the walk in targets would find 42 where it expects 1.
    m->textures->position = 42;
    rt_material_remove_texture(m, &none);
    EXPECT_EQ(targets(m), (std::vector<int>{3, 4}));
    // A texture that is not in the list is freed, and the list stays.
    rt_texture *loose = rt_texture_new(scene);
    rt_material_remove_texture(m, &loose);
    EXPECT_EQ(loose, nullptr);
    EXPECT_EQ(targets(m), (std::vector<int>{3, 4}));
    // Calls on a null material give 0 or null.
    EXPECT_EQ(rt_material_texture_count(nullptr), 0);
    EXPECT_EQ(rt_material_texture(nullptr, 1), nullptr);
    EXPECT_EQ(rt_material_add_texture(nullptr, 0), nullptr);
    rt_material_free(&m);
}

}  // namespace
