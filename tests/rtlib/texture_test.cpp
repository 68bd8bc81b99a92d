// Texture slots and their sources, procedural 2D and 3D texture records.
#include <vector>

#include "rt_test_support.h"

#include <cstdlib>
#include <type_traits>

namespace {

using Floats = std::vector<float>;

// Checks texture slots first, then the procedural 2D and 3D records. A slot holds one source at a
// time, a mapping or a 3D texture, and making a new source frees the old one. The tests common to
// both procedural kinds are written once and reach the library through the Procedural traits,
// while tokens that only the 3D kind knows have tests of their own. The out-of-memory test swaps
// the library's memory hooks around single calls, with a global counter deciding how many requests
// succeed.
TEST_F(SceneTest, NewTextureHasItsDefaultsAndNoSource) {
    rt_texture *t = rt_texture_new(scene);
    // These start at 0, which differs from the expected 1, 1, 0.5 and 1, so a get that writes
    // nothing is noticed.
    int32_t target = 0, operation = 0, enabled = 0;
    float amount = 0;
    EXPECT_EQ(
        rt_texture_interface(t, RT_GET | RT_TEXTURE_TARGET, &target, RT_GET | RT_TEXTURE_OPERATION,
                             &operation, RT_GET | RT_TEXTURE_AMOUNT, &amount,
                             RT_GET | RT_TEXTURE_ENABLED, &enabled, RT_END),
        0);
    EXPECT_EQ(target, 1);
    EXPECT_EQ(operation, 1);
    EXPECT_EQ(amount, 0.5f);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(t->kind, RT_TEXTURE_NO_SOURCE);
    EXPECT_EQ(rt_texture_mapping(t), nullptr);
    EXPECT_EQ(rt_texture_texture3d(t), nullptr);
    EXPECT_EQ(rt_texture_mapping(nullptr), nullptr);
    EXPECT_EQ(rt_texture_texture3d(nullptr), nullptr);
    rt_texture_free(&t);
    EXPECT_EQ(t, nullptr);
    // The first free has set t to null, so this call checks that freeing a null texture does
    // nothing harmful.
    rt_texture_free(&t);
}

// A set token and the exact value that modified must have after that token alone is set on a new
// texture.
struct TextureToken {
    int token;
    uint32_t bit;
};

class TextureMask : public SceneTest, public ::testing::WithParamInterface<TextureToken> {};

TEST_P(TextureMask, SetMarksItsBitOnly) {
    rt_texture *t = rt_texture_new(scene);
    // The amount travels through variable arguments as a double, so it needs a floating literal.
    // The other three tokens take an int, and passing the wrong type would be undefined behaviour.
    if (GetParam().token == RT_TEXTURE_AMOUNT)
        rt_texture_interface(t, RT_SCALED | RT_TEXTURE_AMOUNT, 0.25,
                             RT_END);  // 0x2000 ignored
    else
        rt_texture_interface(t, GetParam().token, 0, RT_END);
    // Equality rather than a mask test: it also proves that a new texture starts with no bits set
    // and that no second bit is raised.
    EXPECT_EQ(t->modified, GetParam().bit);
    if (GetParam().token == RT_TEXTURE_AMOUNT) {
        EXPECT_EQ(t->amount, 0.25f);
    }
    rt_texture_free(&t);
}

INSTANTIATE_TEST_SUITE_P(Tokens, TextureMask,
                         ::testing::Values(TextureToken{RT_TEXTURE_TARGET, 0x4},
                                           TextureToken{RT_TEXTURE_OPERATION, 0x2},
                                           TextureToken{RT_TEXTURE_AMOUNT, 0x8},
                                           TextureToken{RT_TEXTURE_ENABLED, 0x10}));

TEST_F(SceneTest, AttachingASourceFreesThePreviousOne) {
    rt_texture *t = rt_texture_new(scene);
    rt_texture3d *solid = rt_texture_make_texture3d(t);
    EXPECT_EQ(t->kind, RT_TEXTURE_SOURCE_3D);
    EXPECT_EQ(rt_texture_texture3d(t), solid);
    EXPECT_EQ(rt_texture_mapping(t), nullptr);
    EXPECT_EQ(solid->scene, scene);
    // This frees the 3D texture, so solid dangles from here on and must not be read again.
    rt_mapping *mapping = rt_texture_make_mapping(t);
    EXPECT_EQ(t->kind, RT_TEXTURE_SOURCE_MAPPING);
    EXPECT_EQ(rt_texture_mapping(t), mapping);
    EXPECT_EQ(rt_texture_texture3d(t), nullptr);
    // Replacing a source with one of the same kind frees the old one too. The new mapping may land
    // at the freed address, so comparing again with mapping would prove nothing.
    rt_mapping *again = rt_texture_make_mapping(t);
    EXPECT_EQ(rt_texture_mapping(t), again);
    rt_texture_free(&t);  // the sanitizer build catches a leak or double free
}

TEST_F(SceneTest, DuplicateTextureCopiesSettingsAndSource) {
    rt_texture *t = rt_texture_new(scene);
    rt_texture_interface(t, RT_TEXTURE_TARGET, 12, RT_TEXTURE_OPERATION, 3, RT_TEXTURE_AMOUNT, 0.75,
                         RT_TEXTURE_ENABLED, 0, RT_END);
    rt_mapping *mapping = rt_texture_make_mapping(t);
    mapping->projection = 5;
    rt_texture *d = rt_texture_duplicate(t);
    EXPECT_EQ(d->scene, scene);
    EXPECT_EQ(d->next, nullptr);
    EXPECT_EQ(d->target, 12);
    EXPECT_EQ(d->operation, 3);
    EXPECT_EQ(d->amount, 0.75f);
    EXPECT_EQ(d->enabled, 0);
    EXPECT_EQ(d->kind, RT_TEXTURE_SOURCE_MAPPING);
    ASSERT_NE(rt_texture_mapping(d), nullptr);
    // The copy must own a separate mapping, because t and d are both freed below and a shared one
    // would be freed twice.
    EXPECT_NE(rt_texture_mapping(d), mapping);
    EXPECT_EQ(rt_texture_mapping(d)->projection, 5);
    // Setting the four values raised 0x4, 0x2, 0x8 and 0x10 in t, but the copy starts with no bits
    // set.
    EXPECT_EQ(d->modified, 0u);
    rt_texture *empty = rt_texture_new(scene);
    rt_texture *empty_copy = rt_texture_duplicate(empty);
    EXPECT_EQ(empty_copy->kind, RT_TEXTURE_NO_SOURCE);
    EXPECT_EQ(empty_copy->source, nullptr);
    rt_texture_free(&t);
    rt_texture_free(&d);
    rt_texture_free(&empty);
    rt_texture_free(&empty_copy);
}

// ---- procedural 2D and 3D ----------------------------------------------

struct PatternField {
    // The bare set token; the test adds RT_GET to read the value and RT_SCALED to write a float.
    int token;
    float defaults;
    uint32_t bit;
};

// The 3D texture's pattern tokens carry the same numbers.
const PatternField kPatternFields[] = {
    {RT_TEXTURE2D_PATTERN, 1, 0x1},       {RT_TEXTURE2D_PATTERN_SCALE, 10, 0x2},
    {RT_TEXTURE2D_TURBULENCE, 0.3f, 0x4}, {RT_TEXTURE2D_DETAIL, 4, 0x8},
    {RT_TEXTURE2D_BIAS, 0.5f, 0x10},      {RT_TEXTURE2D_GAIN, 0.5f, 0x20},
};

// Declared without a body, so using a record type that has no specialization below fails to
// compile.
template <typename T>
struct Procedural;
template <>
struct Procedural<rt_texture2d> {
    static constexpr auto make = rt_texture2d_new;
    static constexpr auto call = rt_texture2d_interface;
    static constexpr auto release = rt_texture2d_free;
    static constexpr auto duplicate = rt_texture2d_duplicate;
    static constexpr auto colormap = rt_texture2d_colormap;
};
template <>
struct Procedural<rt_texture3d> {
    static constexpr auto make = rt_texture3d_new;
    static constexpr auto call = rt_texture3d_interface;
    static constexpr auto release = rt_texture3d_free;
    static constexpr auto duplicate = rt_texture3d_duplicate;
    static constexpr auto colormap = rt_texture3d_colormap;
};

template <typename T>
class ProceduralTest : public SceneTest {};
using ProceduralKinds = ::testing::Types<rt_texture2d, rt_texture3d>;
TYPED_TEST_SUITE(ProceduralTest, ProceduralKinds);

TYPED_TEST(ProceduralTest, PatternDefaultsAndBits) {
    using P = Procedural<TypeParam>;
    // A new record for each field keeps modified down to the one bit under test.
    for (const PatternField &f : kPatternFields) {
        TypeParam *t = P::make(this->scene);
        // The pattern is an int32_t and is set with a plain int, whereas the other fields are
        // floats, so it needs its own branch.
        if (f.token == RT_TEXTURE2D_PATTERN) {
            int32_t v = -1;
            EXPECT_EQ(P::call(t, RT_GET | RT_TEXTURE2D_PATTERN, &v, RT_END), 0);
            EXPECT_EQ(v, 1);
            EXPECT_EQ(P::call(t, RT_TEXTURE2D_PATTERN, 7, RT_END), 0);
            EXPECT_EQ(t->pattern, 7);
        } else {
            float v = -1;
            EXPECT_EQ(P::call(t, f.token | RT_GET, &v, RT_END), 0);
            EXPECT_EQ(v, f.defaults) << f.token;
            EXPECT_EQ(P::call(t, f.token | RT_SCALED, 2.0, RT_END), 0);
            EXPECT_EQ(P::call(t, f.token | RT_GET, &v, RT_END), 0);
            EXPECT_EQ(v, 2.0f);
        }
        // Gets ran before and after the set, so the exact match also shows that reading raises no
        // bit.
        EXPECT_EQ(t->modified, f.bit) << f.token;
        P::release(&t);
        EXPECT_EQ(t, nullptr);
    }
}

TYPED_TEST(ProceduralTest, OwnsACopyOfTheDefaultColourMap) {
    using P = Procedural<TypeParam>;
    // The probe reveals where the automatic numbering stands. Freeing it does not give its number
    // back: if it was Untitled4, the texture's map becomes Untitled5 and the duplicate's map
    // Untitled6. The name has to be read before the free.
    rt_colormap *probe = rt_colormap_new(this->scene);
    int next = untitled_number(probe->name) + 1;
    rt_colormap_free(&probe);
    TypeParam *t = P::make(this->scene);
    rt_colormap *c = P::colormap(t);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, this->scene->default_colormap);
    EXPECT_EQ(c->name, untitled(next));
    EXPECT_EQ(c->scene, this->scene);
    EXPECT_EQ(rt_colormap_count(c), 2);
    // The map knows its scene but is not in the scene's registry, so a search by name does not
    // find it.
    EXPECT_EQ(rt_colormap_find(this->scene, c->name), nullptr);
    EXPECT_EQ(P::colormap(nullptr), nullptr);

    t->colormap->position[1] = 0.5f;
    t->pattern_scale = 3;
    TypeParam *d = P::duplicate(t);
    ASSERT_NE(d->colormap, t->colormap);
    // Unlike the map of a newly made texture, the duplicate's map has no scene, though the
    // duplicate itself does. Code holding such a map cannot reach the scene through it.
    EXPECT_EQ(d->colormap->scene, nullptr);
    EXPECT_EQ(d->colormap->name, untitled(next + 1));
    EXPECT_EQ(d->colormap->position[1], 0.5f);
    EXPECT_EQ(d->pattern_scale, 3.0f);
    EXPECT_EQ(d->scene, this->scene);
    EXPECT_EQ(d->modified, 0u);
    P::release(&t);
    P::release(&d);
}

// Memory hooks that grant a given number of allocations and resizes.
int gGranted = 0;
// The counter is tested before it is lowered: with gGranted at 2, two requests succeed and the
// third is refused. It then goes on below zero, so later requests are refused as well.
void *grantedAllocate(size_t count, size_t size) {
    return gGranted-- > 0 ? calloc(count, size) : nullptr;
}
// Draws on the same counter as grantedAllocate. A refusal leaves the old block valid and still
// owned by the caller, as a failed realloc does.
void *grantedResize(void *block, size_t size) {
    return gGranted-- > 0 ? realloc(block, size) : nullptr;
}

// A colour-map copy that cannot be made whole (the map, its arrays, their
// growth for a default map of more entries than a new map holds) makes no
// texture, and says so in the scene's error text; so does a duplicate.
TYPED_TEST(ProceduralTest, FailedColourMapCopyMakesNothingAndSaysSo) {
    using P = Procedural<TypeParam>;
    // A new texture's map has 2 entries, copied from the default map, so 12 more make 14 and force
    // the copy to grow its arrays.
    for (int i = 0; i < 12; ++i) {
        const float entry[5] = {0.05f * float(i), 0.5f, 0.5f, 0.5f, 1.0f};
        ASSERT_EQ(rt_colormap_append(this->scene->default_colormap, entry, 1), 0);
    }
    const int entries = rt_colormap_count(this->scene->default_colormap);
    const std::string kind = std::is_same_v<TypeParam, rt_texture2d> ? "2d" : "3d";
    int refused = 0;
    // Each round grants one request more than the last, moving the point of failure through the
    // creation until a whole texture comes out.
    for (int granted = 1; granted < 64; ++granted) {
        // Cleared each round, or the message from the round before would satisfy the check below.
        this->scene->error_text[0] = '\0';
        gGranted = granted;
        rt_set_memory_hooks(grantedAllocate, grantedResize, free);
        TypeParam *t = P::make(this->scene);
        // The hooks are put back before anything is checked or released, so only the creation
        // itself draws on the counter.
        rt_set_memory_hooks(nullptr, nullptr, nullptr);
        if (t) {
            EXPECT_EQ(rt_colormap_count(P::colormap(t)), entries) << "whole or not at all";
            P::release(&t);
            break;
        }
        ++refused;
        EXPECT_EQ(this->error(), "rt_texture" + kind + "_new: out of memory for the colormap\n")
            << granted;
    }
    EXPECT_GE(refused, 5) << "the map, its four arrays and their growth";

    TypeParam *t = P::make(this->scene);
    // The texture was made with the normal hooks; only its duplicate runs short, after two granted
    // requests.
    gGranted = 2;
    rt_set_memory_hooks(grantedAllocate, grantedResize, free);
    TypeParam *copy = P::duplicate(t);
    rt_set_memory_hooks(nullptr, nullptr, nullptr);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(this->error(), "rt_texture" + kind + "_duplicate: out of memory for the colormap\n");
    // A failed duplicate leaves the source intact, and it still has to be released here.
    P::release(&t);
}

TEST_F(SceneTest, Texture2dLeavesTokensSevenToNineUnknown) {
    rt_texture2d *t = rt_texture2d_new(scene);
    // The result counts the unknown tokens. They are passed without values, because an unknown
    // token's value would itself be read as the next token.
    EXPECT_EQ(rt_texture2d_interface(t, RT_TEXTURE3D_SOLID_SCALE, RT_TEXTURE3D_SOLID_OFFSET,
                                     RT_GET | RT_TEXTURE3D_SOLID_ROTATION, RT_END),
              3);
    // 4105 is 4096 + 9, the get flag plus token 9, so the text names the last of the three tokens
    // and keeps its flag.
    EXPECT_EQ(error(), "rt_texture2d_interface: unknown token 4105\n");
    rt_texture2d_free(&t);
}

TEST_F(SceneTest, Texture3dSolidFrame) {
    rt_texture3d *t = rt_texture3d_new(scene);
    float v[3];
    rt_texture3d_interface(t, RT_GET | RT_TEXTURE3D_SOLID_SCALE, v, RT_END);
    EXPECT_EQ(Floats(v, v + 3), (Floats{4, 4, 4}));
    rt_texture3d_interface(t, RT_GET | RT_TEXTURE3D_SOLID_OFFSET, v, RT_END);
    EXPECT_EQ(Floats(v, v + 3), (Floats{0, 0, 0}));
    rt_texture3d_interface(t, RT_GET | RT_TEXTURE3D_SOLID_ROTATION, v, RT_END);
    EXPECT_EQ(Floats(v, v + 3), (Floats{0, 0, 0}));
    // Vector values are passed as a pointer to three floats, for setting as for getting.
    const float a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, c[3] = {7, 8, 9};
    EXPECT_EQ(rt_texture3d_interface(t, RT_TEXTURE3D_SOLID_SCALE, a, RT_END), 0);
    EXPECT_EQ(t->modified, 0x80u);
    EXPECT_EQ(rt_texture3d_interface(t, RT_TEXTURE3D_SOLID_OFFSET, b, RT_TEXTURE3D_SOLID_ROTATION,
                                     c, RT_END),
              0);
    // Bits add up over calls: 0x80 from the scale, then 0x100 and 0x200 from the other two, make
    // 0x380.
    EXPECT_EQ(t->modified, 0x380u);  // 0x40 stays unused
    // The 3D record does not know the 2D render token, so it counts as one unknown token.
    EXPECT_EQ(rt_texture3d_interface(t, RT_TEXTURE2D_RENDER, RT_END), 1);

    rt_texture3d *d = rt_texture3d_duplicate(t);
    EXPECT_EQ(Floats(d->solid_scale, d->solid_scale + 3), (Floats{1, 2, 3}));
    EXPECT_EQ(Floats(d->solid_offset, d->solid_offset + 3), (Floats{4, 5, 6}));
    EXPECT_EQ(Floats(d->solid_rotation, d->solid_rotation + 3), (Floats{7, 8, 9}));
    rt_texture3d_free(&t);
    rt_texture3d_free(&d);
}

}  // namespace
