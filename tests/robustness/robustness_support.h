// robustness_support.h -- shared pieces of the fault-injection and
// damaged-input tests: scratch folders, the two filter modules loaded as
// the host loads them, the example scene built into the host scene, and a
// summary of the host scene to compare runs by.
#ifndef TESTS_ROBUSTNESS_ROBUSTNESS_SUPPORT_H
#define TESTS_ROBUSTNESS_ROBUSTNESS_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/standin.h"
#include "test_platform.h"
#include "scene_files.h"
#include "session.h"

namespace robustness {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A fresh folder under the system's temporary folder, removed with its
// content at the end.
class ScratchDir {
   public:
    ScratchDir() {
        std::string pattern = (testplatform::temporaryFolder() / "robustness-XXXXXX").string();
        path_ = testplatform::makeTemporaryDirectory(pattern);
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    std::string file(const std::string &name) const { return (path_ / name).string(); }
    const fs::path &path() const { return path_; }

   private:
    fs::path path_;
};

inline Bytes readFileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void writeFileBytes(const std::string &path, const Bytes &bytes, size_t length) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(length));
}

// Where two byte strings first differ (the shorter length when one is a
// prefix of the other), or -1 when they are equal.
inline long firstDifference(const Bytes &a, const Bytes &b) {
    const auto at =
        std::mismatch(a.begin(), a.begin() + long(std::min(a.size(), b.size())), b.begin());
    if (at.first - a.begin() < long(std::min(a.size(), b.size()))) return at.first - a.begin();
    return a.size() == b.size() ? -1 : long(std::min(a.size(), b.size()));
}

// What a run left in the host scene, shape by shape (top level, in order).
struct ShapeSummary {
    uint32_t status;
    int32_t vertexCount;
    int32_t faceCount;
    bool operator==(const ShapeSummary &) const = default;
};

inline std::vector<ShapeSummary> summariseScene() {
    std::vector<ShapeSummary> shapes;
    for (HostShape *shape : standin::topLevel())
        shapes.push_back({shape->status, shape->vertexCount, shape->faceCount});
    return shapes;
}

inline bool hasAlert(int32_t number) {
    const std::vector<int32_t> alerts = standin::alerts();
    return std::find(alerts.begin(), alerts.end(), number) != alerts.end();
}

constexpr int32_t kExportFailedAlert = 5635;

// The two filters as the host loads them, and the example scene.
class FilterFixture : public ::testing::Test {
   protected:
    void SetUp() override {
        standin::setQuiet(true);
        standin::reset();
        session_.pluginOption = FILTERHOST_PLUGIN_DIR;
        session_.quiet = true;
        ASSERT_NE(filter(".v3d"), nullptr);
        ASSERT_NE(filter(".c4d"), nullptr);
    }
    void TearDown() override { standin::reset(); }

    standin::Filter *filter(const std::string &extension) {
        return session_.filterFor("scene" + extension, false);
    }

    // Empties the host scene and builds the example scene into it.
    void loadExample() {
        standin::reset();
        filterhost::readInputs(session_, {EXAMPLE_DOCUMENT});
    }

    // One command of a filter; its alerts and errors are left in the host's
    // records for the caller.
    int32_t run(const std::string &extension, const std::string &keyword, const std::string &path) {
        return standin::runCommand(*filter(extension), {{keyword, HOST_ARG_TEXT, path, {}}});
    }

    filterhost::Session session_;
    ScratchDir dir_;
};

}  // namespace robustness

#endif  // TESTS_ROBUSTNESS_ROBUSTNESS_SUPPORT_H
