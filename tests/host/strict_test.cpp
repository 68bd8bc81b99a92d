// The strict host: each strictness shown to catch the reliance it is there
// for, which the normal stand-in lets through.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "host/standin.h"
#include "host_fixture.h"
#include "rtlib/rtlib.h"

namespace {

const std::string kProbe = std::string(HOST_TEST_PLUGIN_DIR) + "/probe_filter" TEST_MODULE_SUFFIX;

// A host test with the host strict, or not, and a fresh scene context made
// in that mode.
class StrictTest : public HostTest, public ::testing::WithParamInterface<bool> {
   protected:
    void SetUp() override {
        before_ = standin::strictHost();
        standin::setStrictHost(GetParam());
        HostTest::SetUp();
    }
    void TearDown() override {
        HostTest::TearDown();
        standin::setStrictHost(before_);
        standin::reset();
    }
    bool strict() const { return GetParam(); }
    bool before_ = false;
};

std::string modeName(const ::testing::TestParamInfo<bool> &info) {
    return info.param ? "Strict" : "Normal";
}

// Code that converts in place and goes on with its own buffer finds it
// unchanged under a strict host, whose native form is a new buffer.
TEST_P(StrictTest, PathsAreConvertedIntoANewBufferBehindAPrefix) {
    const struct {
        const char *host, *normal, *strict;
    } cases[] = {
        {"dir\\file.v3d", "dir/file.v3d", "./dir/file.v3d"},
        {"/tmp\\file.v3d", "/tmp/file.v3d", "/./tmp/file.v3d"},
        {"C:\\out\\file.v3d", "C:/out/file.v3d", "C:/./out/file.v3d"},
    };
    for (const auto &c : cases) {
        char *text = standin::newText(c.host);
        const char *native = UnixPath2MsDOSPath(text);
        ASSERT_NE(native, nullptr);
        EXPECT_STREQ(native, strict() ? c.strict : c.normal);
        EXPECT_EQ(native == text, !strict());
        EXPECT_STREQ(text, strict() ? c.host : c.normal) << "the caller's buffer";
        Free(text);
    }
}

// A caller reading what it did not write finds the pattern, not zeros.
TEST_P(StrictTest, BlocksHoldAPatternWhereNoZerosArePromised) {
    const unsigned char expected = strict() ? 0xA5 : 0x00;
    auto *block = static_cast<unsigned char *>(Alloc(4, 8));
    auto *safe = static_cast<unsigned char *>(AllocSafe(1, 16));
    ASSERT_NE(block, nullptr);
    ASSERT_NE(safe, nullptr);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(block[i], expected) << i;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(safe[i], expected) << i;
    std::memset(block, 7, 32);
    block = static_cast<unsigned char *>(Realloc(block, 64));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(block[i], 7) << "kept " << i;
    for (int i = 32; i < 64; ++i) EXPECT_EQ(block[i], expected) << "grown " << i;
    Free(block);
    FreeSafe(safe);

    // A record a caller reads before writing (as if Alloc promised zeros):
    // the normal host hides it, the strict one does not.
    struct Record {
        void *list;
        int32_t count;
    };
    auto *record = static_cast<Record *>(Alloc(1, sizeof(Record)));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->list == nullptr && record->count == 0, !strict());
    Free(record);
}

TEST_P(StrictTest, ANullFreeIsRecordedAndStopsAStrictHost) {
    if (!strict()) {
        Free(nullptr);
        EXPECT_EQ(standin::releases(), std::vector<std::string>{"null"});
        return;
    }
#if GTEST_HAS_DEATH_TEST
    EXPECT_DEATH(Free(nullptr), "Free of a null block");
#else
    GTEST_SKIP() << "no death tests here";
#endif
}

TEST_P(StrictTest, OnlyTheNormalHostOffersTheOptionalServices) {
    EXPECT_EQ(HostGetServices() == nullptr, strict());
}

// A plug-in that keeps the window record across its calls holds a record a
// strict host has moved (and freed); the context it leads to is the same.
TEST_P(StrictTest, TheWindowRecordMovesBetweenTheEntrysCalls) {
    std::string error;
    auto filter = standin::loadFilter(kProbe, error);
    ASSERT_TRUE(filter) << error;
    HostWindow *kept = gWindow;
    rt_scene *library = gWindow->materialLibrary;
    EXPECT_EQ(standin::runCommand(*filter, {{"open", HOST_ARG_TEXT, "in.prb", {}}}), 0);
    EXPECT_EQ(gWindow != kept, strict());
    EXPECT_EQ(gWindow->materialLibrary, library);
    EXPECT_EQ(gWindow->identifier, 1);
    standin::unloadFilter(*filter);
}

// A library copy that kept its name index across a command (planted here by
// holding the names over it) makes a name twice under a strict host, whose
// second copy of the library renames a record in place between the calls;
// without the hold the name comes out unique either way.
TEST_P(StrictTest, ASecondLibraryCopyActsBetweenTheEntrysCalls) {
    std::string error;
    auto filter = standin::loadFilter(kProbe, error);
    ASSERT_TRUE(filter) << error;
    rt_scene *scene = gWindow->materialLibrary;
    ASSERT_NE(scene, nullptr);
    const int materials = rt_foreach_material(scene, nullptr, nullptr);
    for (bool heldOver : {true, false}) {
        SCOPED_TRACE(heldOver ? "names held over the command" : "names held within calls only");
        if (heldOver) rt_scene_hold_names(scene);
        rt_material *first = rt_material_add(scene, "wood");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(standin::runCommand(*filter, {{"open", HOST_ARG_TEXT, "in.prb", {}}}), 0);
        EXPECT_EQ(rt_foreach_material(scene, nullptr, nullptr), materials + 1)
            << "the registry ends as it was";
        rt_material *second = rt_material_add(scene, "wood");
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(std::string(second->name), heldOver && strict() ? "wood" : "wood.1");
        if (heldOver) rt_scene_release_names(scene);
        rt_material_remove(scene, &second);
        rt_material_remove(scene, &first);
    }
    standin::unloadFilter(*filter);
}

#if GTEST_HAS_DEATH_TEST
#if defined(__SANITIZE_ADDRESS__)
constexpr const char *kCaughtWrite = "use-after-poison";
#else
constexpr const char *kCaughtWrite = "a write past the end of the scene context";
#endif
// A write past the last listed field of the scene context (where the
// library once kept its name index) is caught: under AddressSanitizer as it
// happens, otherwise at the next call of a plug-in's entry.
TEST(StrictSceneContext, AWritePastItsListedFieldsIsCaught) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            standin::setStrictHost(true);
            standin::reset();
            std::string error;
            auto filter = standin::loadFilter(kProbe, error);
            auto *bytes = reinterpret_cast<unsigned char *>(gWindow->materialLibrary);
            bytes[offsetof(rt_scene, image_bytes) + sizeof(uint32_t)] = 1;
            if (filter) standin::runCommand(*filter, {{"open", HOST_ARG_TEXT, "in.prb", {}}});
        },
        kCaughtWrite);
}
#endif

INSTANTIATE_TEST_SUITE_P(Modes, StrictTest, ::testing::Bool(), modeName);

}  // namespace
