// truncated_input_test.cpp -- every prefix of a saved material block and of
// a textured scene file, each read from a block or file of exactly its own
// length (a read past the end shows under AddressSanitizer).
#include "robustness_support.h"

#include <memory>

#include "rtlib/rtlib.h"

// The loaded room past a scene file's data is out of bounds for the
// sanitizer (load_bounds.cpp).

namespace robustness {
namespace {

class TruncatedInput : public FilterFixture {};

// The saved block of one material of the example (its library is the
// host's window library once the example is loaded).
Bytes savedMaterial(const char *name) {
    rt_material *material = rt_material_find(gWindow->materialLibrary, name);
    if (!material) return {};
    void *block = nullptr;
    uint32_t size = 0;
    rt_material_interface(material, RT_GET | RT_MATERIAL_BLOCK, &block, &size, RT_END);
    Bytes bytes;
    if (block) bytes.assign(static_cast<uint8_t *>(block), static_cast<uint8_t *>(block) + size);
    rt_release(block);
    return bytes;
}

TEST_F(TruncatedInput, EveryPrefixOfASavedMaterialLoadsWithinItsBlock) {
    loadExample();
    rt_scene *scene = gWindow->materialLibrary;
    for (const char *name : {"Checker tiles", "Marble"}) {
        SCOPED_TRACE(name);
        const Bytes whole = savedMaterial(name);
        ASSERT_GT(whole.size(), 8u);
        for (size_t length = 0; length <= whole.size(); ++length) {
            SCOPED_TRACE("prefix of " + std::to_string(length) + " bytes");
            std::unique_ptr<uint8_t[]> exact(new uint8_t[length ? length : 1]);
            std::copy(whole.begin(), whole.begin() + long(length), exact.get());
            rt_material *target = rt_material_new(scene);
            ASSERT_NE(target, nullptr);
            rt_set_error(scene, "%s", "");
            rt_material_interface(target, RT_MATERIAL_BLOCK, exact.get(), uint32_t(length), RT_END);
            const std::string message = rt_last_error(scene);
            // The saved size is the record rounded up to four bytes: only
            // the padding may be cut without the loss being noticed.
            if (length + 3 < whole.size()) {
                EXPECT_FALSE(message.empty()) << "a cut block loaded as if whole";
            } else if (length == whole.size()) {
                EXPECT_EQ(message, "");
            }
            rt_material_free(&target);
        }
    }
}

TEST_F(TruncatedInput, EveryPrefixOfATexturedSceneFileKeepsWhatItHolds) {
    const std::string whole = dir_.file("whole.v3d");
    loadExample();
    ASSERT_EQ(run(".v3d", "save", whole), 0);
    const Bytes bytes = readFileBytes(whole);
    standin::reset();
    ASSERT_EQ(run(".v3d", "open", whole), 0);
    const std::vector<ShapeSummary> reference = summariseScene();
    standin::reset();

    const std::string cut = dir_.file("cut.v3d");
    for (size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE("prefix of " + std::to_string(length) + " bytes");
        writeFileBytes(cut, bytes, length);
        const long before = standin::liveBlocks();
        ASSERT_EQ(run(".v3d", "open", cut), 0);
        const std::vector<ShapeSummary> shapes = summariseScene();
        ASSERT_LE(shapes.size(), reference.size());
        for (size_t i = 0; i + 1 < shapes.size(); ++i)
            EXPECT_EQ(shapes[i], reference[i]) << "shape " << i;
        standin::reset();
        EXPECT_EQ(standin::liveBlocks(), before) << "host blocks leaked";
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace robustness
