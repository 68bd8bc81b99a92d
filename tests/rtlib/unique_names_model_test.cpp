// Unique names checked against a plain model of the rule (the least free
// suffix, found by scanning every other record), over long mixed runs of
// adding, renaming and removing records, for materials and colour maps.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "rt_test_support.h"

namespace {

// The rule, written the slow obvious way.
std::string suffixed(const std::string &base, unsigned n) {
    const std::string suffix = "." + std::to_string(n);
    return base.substr(0, RT_NAME_SIZE - 1 - suffix.size()) + suffix;
}

// `taken` tells whether a record other than the one being named carries a
// name.
template <typename Taken>
std::string modelUnique(const Taken &taken, const std::string &requested) {
    const std::string cut = requested.substr(0, RT_UNIQUE_BASE_MAX);
    if (!taken(cut)) return cut;
    const std::string base = cut.substr(0, cut.find('.'));
    unsigned n = 1;
    while (taken(suffixed(base, n))) ++n;
    return suffixed(base, n);
}

// One registry kind seen through the library's operations.
struct Kind {
    const char *label;
    void *(*add)(rt_scene *, const char *);
    void (*rename)(void *record, const char *name);
    void (*remove)(rt_scene *, void *record);
    const char *(*name)(const void *record);
};

const Kind kMaterials{
    "material", [](rt_scene *s, const char *n) -> void * { return rt_material_add(s, n); },
    [](void *r, const char *n) {
        rt_material_interface(static_cast<rt_material *>(r), RT_MATERIAL_NAME, n, RT_END);
    },
    [](rt_scene *s, void *r) {
        auto *m = static_cast<rt_material *>(r);
        rt_material_remove(s, &m);
    },
    [](const void *r) { return static_cast<const rt_material *>(r)->name; }};

const Kind kColormaps{
    "colormap", [](rt_scene *s, const char *n) -> void * { return rt_colormap_add(s, n); },
    [](void *r, const char *n) {
        rt_colormap_interface(static_cast<rt_colormap *>(r), RT_COLORMAP_NAME, n, RT_END);
    },
    [](rt_scene *s, void *r) {
        auto *c = static_cast<rt_colormap *>(r);
        rt_colormap_remove(s, &c);
    },
    [](const void *r) { return static_cast<const rt_colormap *>(r)->name; }};

// Hooks that, while armed, refuse every block of 1 KB or more: the name
// index's tables (at least 16 names of 64 characters) but none of the
// records themselves.
struct RefusingLargeBlocks {
    static inline bool armed = false;
    static bool refused(size_t bytes) { return armed && bytes >= 1024; }
    static void *allocate(size_t count, size_t size) {
        return size != 0 && count > (SIZE_MAX - 1) / size ? nullptr
               : refused(count * size)                    ? nullptr
                                                          : std::calloc(count, size);
    }
    static void *resize(void *block, size_t size) {
        return refused(size) ? nullptr : std::realloc(block, size);
    }
    static void release(void *block) { std::free(block); }
};

class UniqueNamesModel : public SceneTest, public ::testing::WithParamInterface<Kind> {
   protected:
    void SetUp() override {
        RefusingLargeBlocks::armed = false;
        rt_set_memory_hooks(RefusingLargeBlocks::allocate, RefusingLargeBlocks::resize,
                            RefusingLargeBlocks::release);
        SceneTest::SetUp();
        // Held, as a filter holds them for a command: the index is kept.
        rt_scene_hold_names(scene);
    }
    void TearDown() override {
        RefusingLargeBlocks::armed = false;
        rt_scene_release_names(scene);
        SceneTest::TearDown();
        rt_set_memory_hooks(nullptr, nullptr, nullptr);
    }

    struct Entry {
        void *record;
        std::string name;
    };
    std::vector<Entry> registry;

    std::multiset<std::string> names;  // the names of registry

    // Whether a record other than the one carrying `own` (null: none)
    // carries name.
    auto takenBut(const std::string *own) const {
        return [this, own](const std::string &name) {
            return names.count(name) > (own && *own == name ? 1u : 0u);
        };
    }
    // Adds through the library and checks the name against the model.
    void add(const std::string &requested) {
        const std::string expected = modelUnique(takenBut(nullptr), requested);
        void *record = GetParam().add(scene, requested.c_str());
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(GetParam().name(record), expected) << "adding " << requested;
        registry.push_back({record, expected});
        names.insert(expected);
    }
    // Adds through the library, the name known beforehand (for registries
    // too large for the model's slow search).
    void addNumbered(const std::string &requested, const std::string &expected) {
        void *record = GetParam().add(scene, requested.c_str());
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(GetParam().name(record), expected);
        registry.push_back({record, expected});
        names.insert(expected);
    }
    void rename(std::size_t at, const std::string &requested) {
        Entry &e = registry[at];
        const std::string expected = modelUnique(takenBut(&e.name), requested);
        GetParam().rename(e.record, requested.c_str());
        ASSERT_EQ(GetParam().name(e.record), expected)
            << "renaming " << e.name << " to " << requested;
        names.erase(names.find(e.name));
        names.insert(expected);
        e.name = expected;
    }
    void remove(std::size_t at) {
        GetParam().remove(scene, registry[at].record);
        names.erase(names.find(registry[at].name));
        registry.erase(registry.begin() + static_cast<std::ptrdiff_t>(at));
    }
    std::size_t find(const std::string &name) const {
        for (std::size_t i = 0; i < registry.size(); ++i)
            if (registry[i].name == name) return i;
        return registry.size();
    }

    // A run of `steps` random adds, renames and removes, each checked.
    void mixedRun(int steps) {
        const std::string longBase(59, 'L');
        const std::vector<std::string> requests = {
            "wood", "wood", "wood", "wood.2", "wood.1", "wood.17",       "pine",  "a.b.c",
            "a",    ".",    "",     "x.y",    longBase, longBase + ".q", "wood.x"};
        std::mt19937 random(20240611);
        for (int step = 0; step < steps; ++step) {
            const unsigned choice = random() % 10;
            const std::string &requested = requests[random() % requests.size()];
            if (choice < 5 || registry.empty()) {
                add(requested);
            } else if (choice < 8) {
                rename(random() % registry.size(), requested);
            } else {
                remove(random() % registry.size());
            }
            if (HasFatalFailure()) return;
        }
    }
};

TEST_P(UniqueNamesModel, MixedAddsRenamesAndRemovesFollowTheRule) { mixedRun(4000); }

// Outside a hold nothing is indexed: every name is found by walking the
// registry, by the same rule.
TEST_P(UniqueNamesModel, MixedRunsWithoutAHoldFollowTheRule) {
    rt_scene_release_names(scene);
    mixedRun(1500);
    rt_scene_hold_names(scene);
}

TEST_P(UniqueNamesModel, FreedSuffixesAreGivenAgainLeastFirst) {
    for (int i = 0; i < 50; ++i) add("wood");
    remove(find("wood.30"));
    remove(find("wood.7"));
    add("wood");  // wood.7
    add("wood");  // wood.30
    add("wood");  // wood.50
    // A renamed record frees its old suffix too.
    rename(find("wood.12"), "pine");
    add("wood");  // wood.12
    EXPECT_EQ(registry.back().name, "wood.12");
}

TEST_P(UniqueNamesModel, FreedSuffixesOfShortenedNamesAreGivenAgain) {
    // Past three digits the 59-character base is shortened to fit, so a
    // freed "<58 characters>.1004" belongs to the long base.
    const std::string base(59, 'b');
    for (int i = 0; i < 1010; ++i) add(base);
    if (HasFatalFailure()) return;
    const std::string freed = base.substr(0, 58) + ".1004";
    ASSERT_LT(find(freed), registry.size());
    remove(find(freed));
    add(base);
    EXPECT_EQ(registry.back().name, freed);
}

TEST_P(UniqueNamesModel, RecordsLinkedAsTheyAreCountAsTaken) {
    add("wood");
    add("wood");
    // A record that joins the registry with a name of its own blocks that
    // suffix for later clashes.
    if (std::strcmp(GetParam().label, "material") == 0) {
        rt_material *loose = rt_material_new(scene);
        std::snprintf(loose->name, RT_NAME_SIZE, "wood.2");
        rt_material_link(scene, loose);
        registry.push_back({loose, "wood.2"});
        names.insert("wood.2");
    } else {
        rt_colormap *loose = rt_colormap_new(nullptr);
        std::snprintf(loose->name, RT_NAME_SIZE, "wood.2");
        rt_colormap_link(scene, loose);
        registry.push_back({loose, "wood.2"});
        names.insert("wood.2");
    }
    add("wood");
    EXPECT_EQ(registry.back().name, "wood.3");
}

TEST_P(UniqueNamesModel, ARegistryEmptiedFromOutsideIsReadAgain) {
    for (int i = 0; i < 5; ++i) add("wood");
    // A caller that takes the whole registry away and frees it itself.
    if (std::strcmp(GetParam().label, "material") == 0) {
        rt_material *m = scene->materials;
        scene->materials = nullptr;
        while (m) {
            rt_material *next = m->next;
            m->next = nullptr;
            rt_material_free(&m);
            m = next;
        }
    } else {
        rt_colormap *c = scene->colormaps;
        scene->colormaps = nullptr;
        while (c) {
            rt_colormap *next = c->next;
            c->next = nullptr;
            rt_colormap_free(&c);
            c = next;
        }
    }
    registry.clear();
    names.clear();
    add("wood");
    EXPECT_EQ(registry.back().name, "wood");
}

// The registry's head record moved behind the next one by hand: the
// records stay, the index is out of step and read again on next use.
void moveHeadBack(rt_scene *scene, const char *label) {
    if (std::strcmp(label, "material") == 0) {
        rt_material *first = scene->materials, *second = first->next;
        first->next = second->next;
        second->next = first;
        scene->materials = second;
    } else {
        rt_colormap *first = scene->colormaps, *second = first->next;
        first->next = second->next;
        second->next = first;
        scene->colormaps = second;
    }
}

TEST_P(UniqueNamesModel, AnAddWhoseNameTheIndexCannotTakeIsNotMade) {
    for (int i = 0; i < 3; ++i) add("wood");
    // Adding until the index must grow, which it cannot.
    RefusingLargeBlocks::armed = true;
    void *record = nullptr;
    while ((record = GetParam().add(scene, "wood")) != nullptr) {
        registry.push_back({record, GetParam().name(record)});
        names.insert(registry.back().name);
        ASSERT_LT(registry.size(), 100u);
    }
    // Nothing half-made is left; the index is still whole, so with room the
    // next add takes the least free suffix.
    const auto count = [this] {
        return std::strcmp(GetParam().label, "material") == 0
                   ? rt_foreach_material(scene, nullptr, nullptr)
                   : rt_foreach_colormap(scene, nullptr, nullptr);
    };
    EXPECT_EQ(count(), static_cast<int>(registry.size()));
    RefusingLargeBlocks::armed = false;
    remove(find("wood.2"));
    add("wood");
    EXPECT_EQ(registry.back().name, "wood.2");
    EXPECT_EQ(count(), static_cast<int>(registry.size()));
}

TEST_P(UniqueNamesModel, RenamesWithoutAnIndexFollowTheRule) {
    // Past 8192 "wood" records, and long bases shortened to make room for
    // their suffixes.
    const std::string longBase(59, 'L');
    const std::string shortened = longBase.substr(0, 58);
    for (int i = 0; i < 8200; ++i)
        addNumbered("wood", i == 0 ? "wood" : "wood." + std::to_string(i));
    for (int i = 0; i < 1010; ++i)
        addNumbered(longBase, i == 0     ? longBase
                              : i < 1000 ? longBase + "." + std::to_string(i)
                                         : shortened + "." + std::to_string(i));
    if (HasFatalFailure()) return;
    remove(find("wood.8195"));
    remove(find("wood.17"));
    remove(find(longBase.substr(0, 58) + ".1004"));
    // The index cannot be read again: every name is found by walking the
    // registry.
    RefusingLargeBlocks::armed = true;
    const std::vector<std::pair<std::string, std::string>> renames = {
        {"wood.3", "pine"},
        {"wood.100", "wood"},
        {"wood.200", "wood.x"},
        {"wood.x", "wood"},
        {shortened + ".1005", longBase + ".q"},
        {"pine", "wood"},
        {"wood.8199", "wood"},
        {shortened + ".1006", "wood"},  // every number below 8195 taken
        {"wood.1", "wood"}};
    for (const auto &[from, requested] : renames) {
        moveHeadBack(scene, GetParam().label);
        ASSERT_LT(find(from), registry.size()) << from;
        rename(find(from), requested);
        if (HasFatalFailure()) return;
    }
    EXPECT_LT(find("wood.17"), registry.size());
    EXPECT_LT(find("wood.8195"), registry.size());
    EXPECT_LT(find(shortened + ".1004"), registry.size());
    // With room again the index is read again and agrees.
    RefusingLargeBlocks::armed = false;
    moveHeadBack(scene, GetParam().label);
    add("wood");
    add(longBase);
}

INSTANTIATE_TEST_SUITE_P(Kinds, UniqueNamesModel, ::testing::Values(kMaterials, kColormaps),
                         [](const auto &info) { return std::string(info.param.label); });

}  // namespace
