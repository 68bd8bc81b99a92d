// Library core: scene context, memory hooks, automatic and unique names,
// registry walks and unknown-token reporting shared by every interface.
#include <cstring>
#include <vector>

#include "rt_test_support.h"

namespace {

// ---- memory hooks -------------------------------------------------------

struct Counting {
    // Blocks handed out and not yet released. Static, because the hooks are plain functions and
    // get no argument through which to reach an object.
    static inline long live = 0;
    static inline long allocations = 0;
    // Uses calloc because callers of rt_allocate rely on zeroed memory.
    static void *allocate(size_t count, size_t size) {
        ++live;
        ++allocations;
        return std::calloc(count, size);
    }
    // A null block makes this a fresh allocation, so it counts as one more. Resizing an existing
    // block leaves the number of live blocks unchanged even if it moves.
    static void *resize(void *block, size_t size) {
        if (!block) ++live, ++allocations;
        return std::realloc(block, size);
    }
    // Releasing null is allowed and frees nothing, so it must not lower the count.
    static void release(void *block) {
        if (block) --live;
        std::free(block);
    }
};

// Counts the library's allocations during a test. The tests make their own scene once the hooks
// are in and free it before TearDown, so that a block goes back through the hooks it came from.
class CountingHooks : public ::testing::Test {
   protected:
    void SetUp() override {
        Counting::live = 0;
        Counting::allocations = 0;
        rt_set_memory_hooks(Counting::allocate, Counting::resize, Counting::release);
    }
    // The hooks are global to the library; without this, later tests would go on counting here.
    void TearDown() override { rt_set_memory_hooks(nullptr, nullptr, nullptr); }
};

// Stands in for the host's image callback. On a load it offers a 4 x 4 RGBA picture, 64 bytes. The
// pixels are static, so they outlive the call and add nothing to the count, and other operations
// need no work.
int loader(rt_scene *, rt_image *image, const char *, float, int op, void *) {
    static unsigned char pixels[4 * 4 * 4];
    if (op == RT_IMAGE_OP_LOAD)
        rt_image_interface(image, RT_IMAGE_PIXELS, pixels, RT_IMAGE_FORMAT, RT_IMAGE_RGBA,
                           RT_IMAGE_WIDTH, 4, RT_IMAGE_HEIGHT, 4, RT_END);
    return 0;
}

// Builds records along the paths where ownership changes hands: replaced children, duplicates,
// linked records and loose ones. A leaked block leaves the final count above zero.
TEST_F(CountingHooks, EveryRecordKindCreatedDuplicatedAndFreedLeavesNothing) {
    rt_scene *scene = rt_scene_new();
    ASSERT_NE(scene, nullptr);
    scene->image_callback = loader;
    rt_scene_add_object(scene, rt_material_get(scene, "wood"));

    rt_material *m = rt_material_add(scene, "metal");
    // Taken from rt_allocate and not from the C library, so that the hook which later releases the
    // array has also counted it.
    m->aux_values = static_cast<uint32_t *>(rt_allocate(3, sizeof(uint32_t)));
    m->aux_value_count = 3;
    rt_texture *t1 = rt_material_add_texture(m, 0);
    rt_mapping *mapping = rt_texture_make_mapping(t1);
    rt_mapping_make_texture2d(mapping);
    rt_mapping_make_texture2d(mapping);  // replaces the first
    rt_texture *t2 = rt_material_add_texture(m, 1);
    rt_texture_make_mapping(t2);
    rt_texture_make_texture3d(t2);  // replaces the mapping
    rt_material_add_texture(m, 2);  // no source

    rt_material *copy = rt_material_duplicate(m);
    // Linking hands the copy over to the scene, which frees it at the end. The next duplicate is
    // not linked and has to be freed here.
    rt_material_link(scene, copy);
    rt_material *loose = rt_material_duplicate(copy);
    rt_material_free(&loose);

    rt_colormap *c = rt_colormap_add(scene, "ramp");
    // Thirty entries outgrow the first room of ten, so the growth path runs under the hooks as
    // well.
    for (int i = 0; i < 30; ++i) {
        const float e[5] = {i / 30.0f, 0, 0, 0, 1};
        rt_colormap_append(c, e, 1);
    }
    rt_colormap *cd = rt_colormap_duplicate(c);
    rt_colormap_free(&cd);
    // The name is taken, so this registers a second map under a suffixed name; the scene frees
    // both.
    rt_colormap_add(scene, "ramp");

    rt_texture2d *t2d = rt_texture2d_new(scene);
    rt_texture2d *t2d_copy = rt_texture2d_duplicate(t2d);
    // The original goes before its copy, here and for the other loose pairs below. A copy that
    // still leaned on the original's children would break when it is freed in turn.
    rt_texture2d_free(&t2d);
    rt_texture2d_free(&t2d_copy);
    rt_texture3d *t3d = rt_texture3d_new(scene);
    rt_texture3d *t3d_copy = rt_texture3d_duplicate(t3d);
    rt_texture3d_free(&t3d);
    rt_texture3d_free(&t3d_copy);
    rt_mapping *loose_mapping = rt_mapping_new(scene);
    rt_mapping_make_texture2d(loose_mapping);
    rt_mapping *mapping_copy = rt_mapping_duplicate(loose_mapping);
    rt_mapping_free(&loose_mapping);
    rt_mapping_free(&mapping_copy);
    rt_texture *loose_texture = rt_texture_new(scene);
    rt_texture_make_mapping(loose_texture);
    rt_texture *texture_copy = rt_texture_duplicate(loose_texture);
    rt_texture_free(&loose_texture);
    rt_texture_free(&texture_copy);

    rt_image *image = rt_image_get(scene, "bricks");
    // Loading goes through the callback set above, so it has to be in place before this call.
    ASSERT_EQ(rt_image_load(image), 0);
    rt_image *owned = rt_image_get(scene, "owned");
    owned->pixels = static_cast<unsigned char *>(rt_allocate(16, 1));
    // Tells the library that the pixels are its own to release; they come from rt_allocate for
    // that reason.
    owned->owns_pixels = 1;
    rt_image *loose_image = rt_image_new(scene);
    rt_image_free(&loose_image);

    // Guards the check for zero below, which would also pass if the hooks had never been called.
    EXPECT_GT(Counting::live, 0);
    rt_scene_free(&scene);
    EXPECT_EQ(scene, nullptr);
    EXPECT_EQ(Counting::live, 0);
}

TEST_F(CountingHooks, RemovingRecordsReleasesThemThroughTheHooks) {
    rt_scene *scene = rt_scene_new();
    // A scene holds blocks from the start, such as its default material and colour map, so removal
    // is measured against this count and not against zero.
    long baseline = Counting::live;
    rt_material *m = rt_material_add(scene, "a");
    // The texture and its mapping hang below the material and are not freed by name; removing the
    // material has to take them along.
    rt_texture_make_mapping(rt_material_add_texture(m, 0));
    rt_material_remove(scene, &m);
    rt_colormap *c = rt_colormap_add(scene, "c");
    rt_colormap_remove(scene, &c);
    EXPECT_EQ(Counting::live, baseline);
    rt_scene_free(&scene);
    EXPECT_EQ(Counting::live, 0);
}

TEST(MemoryHooks, NullSlotsRestoreTheSystemAllocator) {
    rt_set_memory_hooks(nullptr, nullptr, nullptr);
    void *block = rt_allocate(4, 8);
    ASSERT_NE(block, nullptr);
    // 4 x 8 = 32 bytes, all zero: the system allocator must clear blocks just as the hooks do.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(static_cast<char *>(block)[i], 0);
    block = rt_resize(block, 64);
    rt_release(block);
    rt_release(nullptr);
}

// ---- scene context ------------------------------------------------------

TEST_F(SceneTest, NewSceneHasItsDefaults) {
    // The two defaults exist, yet the lists below are empty: defaults are held by the scene
    // without being registered, so registry walks do not meet them.
    ASSERT_NE(scene->default_material, nullptr);
    ASSERT_NE(scene->default_colormap, nullptr);
    EXPECT_EQ(scene->materials, nullptr);
    EXPECT_EQ(scene->colormaps, nullptr);
    EXPECT_EQ(scene->images, nullptr);
    EXPECT_EQ(scene->objects, nullptr);
    EXPECT_EQ(scene->image_detail, 1.0f);
    EXPECT_EQ(scene->image_callback, nullptr);
    EXPECT_EQ(scene->image_bytes, 0u);
    EXPECT_EQ(error(), "");
    EXPECT_EQ(sizeof scene->error_text, 256u);

    rt_colormap *c = scene->default_colormap;
    ASSERT_EQ(rt_colormap_count(c), 2);
    float e[5];
    int interp = 0;
    rt_colormap_get_entry(c, 0, e, &interp);
    // The default map runs from opaque black at 0 to opaque white at 1. The interpolation may be
    // any value except hold, which would show black up to the end.
    EXPECT_EQ(std::vector<float>(e, e + 5), (std::vector<float>{0, 0, 0, 0, 1}));
    EXPECT_NE(interp, RT_INTERP_HOLD);
    rt_colormap_get_entry(c, 1, e, &interp);
    EXPECT_EQ(std::vector<float>(e, e + 5), (std::vector<float>{1, 1, 1, 1, 1}));
    EXPECT_NE(interp, RT_INTERP_HOLD);
}

TEST(SceneContext, DefaultsDoNotUseUpAutomaticNames) {
    rt_scene *probe = rt_scene_new();
    rt_material *before = rt_material_new(probe);
    rt_colormap *cbefore = rt_colormap_new(probe);
    // Making this scene also makes its default material and colour map. If they drew numbers from
    // a counter shared between scenes, the names made after it would skip ahead by more than one.
    rt_scene *other = rt_scene_new();
    rt_material *after = rt_material_new(probe);
    rt_colormap *cafter = rt_colormap_new(probe);
    EXPECT_EQ(untitled_number(after->name), untitled_number(before->name) + 1);
    EXPECT_EQ(untitled_number(cafter->name), untitled_number(cbefore->name) + 1);
    rt_material_free(&before);
    rt_material_free(&after);
    rt_colormap_free(&cbefore);
    rt_colormap_free(&cafter);
    rt_scene_free(&other);
    rt_scene_free(&probe);
    rt_scene_free(&probe);  // null reference: nothing
    rt_scene_free(nullptr);
}

// ---- automatic names ----------------------------------------------------

TEST_F(SceneTest, AutomaticNamesCountEachKindSeparately) {
    rt_material *m1 = rt_material_new(scene);
    rt_colormap *c1 = rt_colormap_new(scene);
    // The counters may already have moved in earlier tests, so what follows is checked relative to
    // these two numbers.
    int m = untitled_number(m1->name), c = untitled_number(c1->name);
    ASSERT_GT(m, 0);
    ASSERT_GT(c, 0);
    rt_material *m2 = rt_material_new(scene);
    EXPECT_EQ(m2->name, untitled(m + 1));
    // Adding by name also takes a number.
    rt_material *wood = rt_material_add(scene, "wood");
    EXPECT_STREQ(wood->name, "wood");
    rt_material *m3 = rt_material_new(scene);
    // m2 took m + 1 and "wood" used up m + 2, although it does not show that number.
    EXPECT_EQ(m3->name, untitled(m + 3));
    // Colour maps have their own counter; a 2D texture takes one of its values.
    rt_texture2d *t = rt_texture2d_new(scene);
    EXPECT_EQ(t->colormap->name, untitled(c + 1));
    rt_colormap *c2 = rt_colormap_new(scene);
    EXPECT_EQ(c2->name, untitled(c + 2));
    // Freed names are never reused.
    rt_material_free(&m3);
    rt_material *m4 = rt_material_new(scene);
    // m + 3 became free when m3 went, but the count goes on to m + 4.
    EXPECT_EQ(m4->name, untitled(m + 4));

    // "wood" is missing from this list because it is registered, and so freed with the scene.
    rt_material_free(&m1);
    rt_material_free(&m2);
    rt_material_free(&m4);
    rt_colormap_free(&c1);
    rt_colormap_free(&c2);
    rt_texture2d_free(&t);
}

// ---- unique names: materials and colour maps alike ----------------------

struct NamedKind {
    // Hides the record type behind two functions, so one set of naming tests runs for both kinds.
    const char *label;
    const char *(*add)(rt_scene *, const char *);
    // Gives -1 when no record is called from. The buffer out needs RT_NAME_SIZE bytes and receives
    // the name the record really got.
    int (*rename)(rt_scene *, const char *from, const char *to, char *out);
};

// The returned pointer is the record's own name, so it lasts as long as the record and changes
// when that is renamed.
const char *add_material(rt_scene *s, const char *name) { return rt_material_add(s, name)->name; }
const char *add_colormap(rt_scene *s, const char *name) { return rt_colormap_add(s, name)->name; }
int rename_material(rt_scene *s, const char *from, const char *to, char *out) {
    rt_material *m = rt_material_find(s, from);
    if (!m) return -1;
    // Sets and reads back in one call: out then holds the name after any clash was resolved, which
    // may differ from to.
    int r = rt_material_interface(m, RT_MATERIAL_NAME, to, RT_GET | RT_MATERIAL_NAME, out, RT_END);
    return r;
}
int rename_colormap(rt_scene *s, const char *from, const char *to, char *out) {
    rt_colormap *c = rt_colormap_find(s, from);
    if (!c) return -1;
    return rt_colormap_interface(c, RT_COLORMAP_NAME, to, RT_GET | RT_COLORMAP_NAME, out, RT_END);
}

class UniqueNames : public SceneTest, public ::testing::WithParamInterface<NamedKind> {};

TEST_P(UniqueNames, ClashesTakeTheLeastFreeSuffix) {
    const NamedKind &k = GetParam();
    EXPECT_STREQ(k.add(scene, "wood"), "wood");
    EXPECT_STREQ(k.add(scene, "wood"), "wood.1");
    EXPECT_STREQ(k.add(scene, "wood"), "wood.2");
    // A suffix is replaced, not extended.
    EXPECT_STREQ(k.add(scene, "wood.7"), "wood.7");
    // "wood.7" is taken, so the search starts over from "wood": .1 and .2 are in use and .3 is the
    // first free, although 7 was the number asked for.
    EXPECT_STREQ(k.add(scene, "wood.7"), "wood.3");
    // Everything after the first dot goes.
    EXPECT_STREQ(k.add(scene, "a.b.c"), "a.b.c");
    // The clash leaves "a" as the base. A number is added even though plain "a" is not in use.
    EXPECT_STREQ(k.add(scene, "a.b.c"), "a.1");
    // Names without a clash keep their dots.
    EXPECT_STREQ(k.add(scene, "x.y"), "x.y");
}

TEST_P(UniqueNames, RenamingRunsPastEveryTakenSuffix) {
    const NamedKind &k = GetParam();
    k.add(scene, "wood");
    k.add(scene, "wood");
    k.add(scene, "wood");
    char out[RT_NAME_SIZE] = {};
    // "wood" and "wood.1" belong to others. "wood.2" is the record's own name and does not count
    // as taken, so it gets that back.
    EXPECT_EQ(k.rename(scene, "wood.2", "wood", out), 0);
    EXPECT_STREQ(out, "wood.2");
    // Renaming to its own name is no clash.
    EXPECT_EQ(k.rename(scene, "wood.1", "wood.1", out), 0);
    EXPECT_STREQ(out, "wood.1");
    EXPECT_EQ(k.rename(scene, "wood.1", "pine", out), 0);
    EXPECT_STREQ(out, "pine");
}

TEST_P(UniqueNames, LongNamesAreCutToFiftyNineCharacters) {
    const NamedKind &k = GetParam();
    const std::string seventy(70, 'n');
    EXPECT_EQ(std::string(k.add(scene, seventy.c_str())), seventy.substr(0, 59));
    // The clash is found after the cut: both names are the same 59 characters by then. 59 leaves
    // room for a dot and three digits, 63 characters in all.
    EXPECT_EQ(std::string(k.add(scene, seventy.c_str())), seventy.substr(0, 59) + ".1");
}

TEST_P(UniqueNames, SuffixesBeyondThreeDigitsShortenTheBase) {
    const NamedKind &k = GetParam();
    const std::string base(59, 'b');
    // The base itself, then .1 to .999.
    for (int i = 0; i <= 999; ++i) k.add(scene, base.c_str());
    const char *last = k.add(scene, base.c_str());
    // ".1000" is five characters, one more than the 59 leave room for, so the base gives up one:
    // 58 + 5 = 63.
    EXPECT_EQ(std::string(last), base.substr(0, 58) + ".1000");
    EXPECT_EQ(std::strlen(last), 63u);
}

TEST_P(UniqueNames, NullNameKeepsTheAutomaticName) {
    const NamedKind &k = GetParam();
    // There is no name to clash with, so the record keeps the one it was given when it was made.
    const char *name = k.add(scene, nullptr);
    EXPECT_GT(untitled_number(name), 0) << name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, UniqueNames,
                         ::testing::Values(NamedKind{"material", add_material, rename_material},
                                           NamedKind{"colormap", add_colormap, rename_colormap}),
                         [](const auto &info) { return std::string(info.param.label); });

// ---- unknown tokens, every interface -----------------------------------

struct InterfaceCase {
    // Records travel as void pointers so that seven different types fit one table; the functions
    // of a row cast back to that row's type.
    const char *label;
    // Calls the interface with (999, <valid set pair>, -1) and returns the
    // result; check() confirms the valid pair took effect.
    int (*call_with_unknown)(rt_scene *, void **record);
    // Passes an argument list with nothing but the end token, which has to give 0 and report
    // nothing.
    int (*call_only_end)(void *record);
    bool (*valid_pair_applied)(void *record);
    void (*release)(void **record);
    const char *message;
};

// Unchecked cast: p must really point to a T, which holds as long as the functions of a row are
// used together.
template <typename T>
T *as(void *p) {
    return static_cast<T *>(p);
}

const InterfaceCase kInterfaces[] = {
    {"material",
     [](rt_scene *s, void **r) {
         *r = rt_material_new(s);
         // The unknown token comes first on purpose. If the library took an argument for it, it
         // would swallow the next token and read the rest of the list out of step, and the flags
         // would not become 5.
         return rt_material_interface(as<rt_material>(*r), 999, RT_MATERIAL_SHADING_FLAGS, 5,
                                      RT_END);
     },
     [](void *r) { return rt_material_interface(as<rt_material>(r), RT_END); },
     [](void *r) { return as<rt_material>(r)->shading_flags == 5; },
     [](void **r) {
         // The free function wants the address of a typed pointer, so the record goes through a
         // local one. That local is what gets cleared; the caller's void pointer keeps its old
         // value and must not be used again.
         rt_material *m = as<rt_material>(*r);
         rt_material_free(&m);
     },
     "rt_material_interface: unknown token 999\n"},
    {"texture",
     [](rt_scene *s, void **r) {
         *r = rt_texture_new(s);
         return rt_texture_interface(as<rt_texture>(*r), 999, RT_TEXTURE_TARGET, 7, RT_END);
     },
     [](void *r) { return rt_texture_interface(as<rt_texture>(r), RT_END); },
     [](void *r) { return as<rt_texture>(r)->target == 7; },
     [](void **r) {
         rt_texture *t = as<rt_texture>(*r);
         rt_texture_free(&t);
     },
     "rt_texture_interface: unknown token 999\n"},
    {"texture2d",
     [](rt_scene *s, void **r) {
         *r = rt_texture2d_new(s);
         return rt_texture2d_interface(as<rt_texture2d>(*r), 999, RT_TEXTURE2D_PATTERN, 3, RT_END);
     },
     [](void *r) { return rt_texture2d_interface(as<rt_texture2d>(r), RT_END); },
     [](void *r) { return as<rt_texture2d>(r)->pattern == 3; },
     [](void **r) {
         rt_texture2d *t = as<rt_texture2d>(*r);
         rt_texture2d_free(&t);
     },
     "rt_texture2d_interface: unknown token 999\n"},
    {"texture3d",
     [](rt_scene *s, void **r) {
         *r = rt_texture3d_new(s);
         return rt_texture3d_interface(as<rt_texture3d>(*r), 999, RT_TEXTURE3D_PATTERN, 3, RT_END);
     },
     [](void *r) { return rt_texture3d_interface(as<rt_texture3d>(r), RT_END); },
     [](void *r) { return as<rt_texture3d>(r)->pattern == 3; },
     [](void **r) {
         rt_texture3d *t = as<rt_texture3d>(*r);
         rt_texture3d_free(&t);
     },
     "rt_texture3d_interface: unknown token 999\n"},
    {"mapping",
     [](rt_scene *s, void **r) {
         *r = rt_mapping_new(s);
         return rt_mapping_interface(as<rt_mapping>(*r), 999, RT_MAPPING_PROJECTION, 4, RT_END);
     },
     [](void *r) { return rt_mapping_interface(as<rt_mapping>(r), RT_END); },
     [](void *r) { return as<rt_mapping>(r)->projection == 4; },
     [](void **r) {
         rt_mapping *m = as<rt_mapping>(*r);
         rt_mapping_free(&m);
     },
     "rt_mapping_interface: unknown token 999\n"},
    {"image",
     [](rt_scene *s, void **r) {
         *r = rt_image_new(s);
         return rt_image_interface(as<rt_image>(*r), 999, RT_IMAGE_WIDTH, 12, RT_END);
     },
     [](void *r) { return rt_image_interface(as<rt_image>(r), RT_END); },
     [](void *r) { return as<rt_image>(r)->width == 12; },
     [](void **r) {
         rt_image *i = as<rt_image>(*r);
         rt_image_free(&i);
     },
     "rt_image_interface: unknown token 999\n"},
    {"colormap",
     [](rt_scene *s, void **r) {
         *r = rt_colormap_new(s);
         // The valid pair carries a string here and not an integer, so the list is also followed
         // across a pointer argument.
         return rt_colormap_interface(as<rt_colormap>(*r), 999, RT_COLORMAP_NAME, "ramp", RT_END);
     },
     [](void *r) { return rt_colormap_interface(as<rt_colormap>(r), RT_END); },
     [](void *r) { return std::strcmp(as<rt_colormap>(r)->name, "ramp") == 0; },
     [](void **r) {
         rt_colormap *c = as<rt_colormap>(*r);
         rt_colormap_free(&c);
     },
     "rt_colormap_interface: unknown token 999\n"},
};

class UnknownTokens : public SceneTest, public ::testing::WithParamInterface<InterfaceCase> {};

TEST_P(UnknownTokens, AreCountedReportedAndSkippedWithoutAnArgument) {
    const InterfaceCase &k = GetParam();
    void *record = nullptr;
    EXPECT_EQ(k.call_with_unknown(scene, &record), 1);
    EXPECT_EQ(error(), k.message);
    EXPECT_TRUE(k.valid_pair_applied(record));
    // A marker in place of the last message: a call without unknown tokens must neither write nor
    // clear the error text.
    std::strcpy(scene->error_text, "untouched");
    EXPECT_EQ(k.call_only_end(record), 0);
    EXPECT_EQ(error(), "untouched");
    k.release(&record);
}

INSTANTIATE_TEST_SUITE_P(All, UnknownTokens, ::testing::ValuesIn(kInterfaces),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(SceneTest, UnknownTokenMessageCarriesTheFullTokenValue) {
    rt_material *m = rt_material_new(scene);
    // An unknown token takes no argument, so the second number is read as a token as well, giving
    // 2.
    EXPECT_EQ(rt_material_interface(m, 0x3999, 0x1fff, RT_END), 2);
    // The last message wins.
    EXPECT_EQ(error(), "rt_material_interface: unknown token 8191\n");
    EXPECT_EQ(rt_material_interface(m, 0x3999, RT_END), 1);
    // 0x3999 is 14745: the number appears whole, with its high bits kept.
    EXPECT_EQ(error(), "rt_material_interface: unknown token 14745\n");
    rt_material_free(&m);
}

TEST(Errors, NullScenesAreHarmless) {
    // The result is an empty string and not null, so it can be printed or compared without a
    // check.
    EXPECT_STREQ(rt_last_error(nullptr), "");
    rt_set_error(nullptr, "x %d", 1);
    // Records without a scene still count unknown tokens.
    rt_texture *t = rt_texture_new(nullptr);
    // There is no scene to keep a message in, so the return value is the one sign of the unknown
    // token.
    EXPECT_EQ(rt_texture_interface(t, 77, RT_END), 1);
    rt_texture_free(&t);
}

TEST_F(SceneTest, LongMessagesAreCutToTheErrorBuffer) {
    const std::string long_text(400, 'e');
    rt_set_error(scene, "%s", long_text.c_str());
    // The buffer has 256 bytes: 255 characters and the terminator.
    EXPECT_EQ(error(), long_text.substr(0, 255));
}

// ---- registry walks -----------------------------------------------------

TEST_F(SceneTest, ForeachVisitsFromTheHeadAndSurvivesRemoval) {
    rt_material_add(scene, "a");
    rt_material_add(scene, "b");
    rt_material_add(scene, "c");
    // The names repeat across the kinds without taking a suffix, because each kind has its own
    // list.
    rt_colormap_add(scene, "a");
    rt_colormap_add(scene, "b");
    rt_image_get(scene, "a");
    rt_image_get(scene, "b");
    rt_image_get(scene, "c");

    // Without a callback the walk just counts, which makes it the way to ask for the size of a
    // list.
    EXPECT_EQ(rt_foreach_material(scene, nullptr, nullptr), 3);
    EXPECT_EQ(rt_foreach_colormap(scene, nullptr, nullptr), 2);
    EXPECT_EQ(rt_foreach_image(scene, nullptr, nullptr), 3);
    EXPECT_EQ(rt_foreach_material(nullptr, nullptr, nullptr), 0);

    std::vector<std::string> seen;
    EXPECT_EQ(rt_foreach_material(
                  scene,
                  [](rt_scene *s, rt_material *m, void *user) {
                      static_cast<std::vector<std::string> *>(user)->push_back(m->name);
                      // Frees the record being visited, so the walk must have read the next
                      // pointer before calling. The address passed is that of the callback's own
                      // parameter, so clearing it does not touch the walk.
                      rt_material_remove(s, &m);
                  },
                  &seen),
              3);
    // New records go to the head, so the last one added is met first.
    EXPECT_EQ(seen, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(scene->materials, nullptr);

    seen.clear();
    EXPECT_EQ(rt_foreach_colormap(
                  scene,
                  [](rt_scene *s, rt_colormap *c, void *user) {
                      static_cast<std::vector<std::string> *>(user)->push_back(c->name);
                      rt_colormap_remove(s, &c);
                  },
                  &seen),
              2);
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(scene->colormaps, nullptr);

    seen.clear();
    EXPECT_EQ(rt_foreach_image(
                  scene,
                  [](rt_scene *, rt_image *i, void *user) {
                      static_cast<std::vector<std::string> *>(user)->push_back(i->name);
                      // Freeing a registered image is enough to take it out of the list, as the
                      // null head below shows.
                      rt_image_free(&i);
                  },
                  &seen),
              3);
    EXPECT_EQ(seen, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(scene->images, nullptr);
}

}  // namespace
