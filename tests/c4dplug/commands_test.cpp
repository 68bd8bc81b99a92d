// Tests of the filter as the host sees it: the built module loaded through the
// stand-in host, its registration resource, exported symbols, selectors and
// the "open" and "save" commands.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "commands.h"
#include "document_reader.h"
#include "filter_state.h"
#include "host_hooks.h"
#include "test_platform.h"
#include "test_support.h"

namespace {

using standin::Argument;

Argument text(const std::string &keyword, const std::string &value) {
    return Argument{keyword, HOST_ARG_TEXT, value, {}};
}
// An empty list still makes a "shapes" argument, which the filter treats differently from no such
// argument at all.
Argument shapes(const std::vector<HostShape *> &list) {
    return Argument{"shapes", HOST_ARG_ARRAY, "", list};
}

class ModuleTest : public ::testing::Test {
   protected:
    void SetUp() override {
        standin::reset();
        standin::setQuiet(true);
        std::string error;
        filter_ = standin::loadFilter(C4DPLUG_MODULE_PATH, error);
        ASSERT_NE(filter_, nullptr) << error;
        // Counted after the load, so blocks that loading itself leaves behind are not taken for
        // leaks of a test.
        liveAtStart_ = standin::liveBlocks();
    }
    // Runs even when an assertion in SetUp failed, hence the null check. The count comes after the
    // unload and the reset, so only blocks that neither of them gives back are reported.
    void TearDown() override {
        if (filter_) standin::unloadFilter(*filter_);
        standin::reset();
        EXPECT_EQ(standin::liveBlocks(), liveAtStart_) << "host blocks leaked";
    }

    int32_t run(const std::vector<Argument> &arguments) {
        return standin::runCommand(*filter_, arguments);
    }

    // A parse error is recorded as a non-fatal failure and an empty optional comes back, so
    // callers assert on the result before they dereference it.
    std::optional<testdoc::Document> readDocument(const std::string &path) {
        std::string error;
        auto doc = testdoc::parse(testsupport::readBytes(path), error);
        EXPECT_TRUE(doc.has_value()) << error;
        return doc;
    }

    std::unique_ptr<standin::Filter> filter_;
    testsupport::TempDir dir_;
    long liveAtStart_ = 0;
};

TEST_F(ModuleTest, RegistrationResourceIsTheExportOnlyText) {
    const std::string &resource = filter_->resource;
    ASSERT_EQ(resource.size(), 163u);
    EXPECT_EQ(resource.substr(160), "\n\r\n");
    // find gives the first CR, so 161 proves that no earlier line has one: byte 160 is a bare LF,
    // and bytes 161 and 162 are the closing CR LF.
    EXPECT_EQ(resource.find('\r'), 161u) << "only the closing line ends with CR LF";
    EXPECT_EQ(resource.substr(resource.size() - 22), "\n\n@@%000@@US@@???@@\n\r\n");
    const standin::Registration &r = filter_->registration;
    EXPECT_EQ(r.name, "C4Dfilter");
    EXPECT_EQ(r.realName, "Cinema4D");
    EXPECT_TRUE(r.canExport);
    EXPECT_FALSE(r.canImport);
    EXPECT_EQ(r.extension, ".c4d");
    EXPECT_EQ(r.creator, "ttxt");
    EXPECT_EQ(r.fileType, "TEXT");
    EXPECT_EQ(r.scale, 1.0);
    EXPECT_EQ(r.axisX + r.axisY + r.axisZ, "XYZ");
}

TEST_F(ModuleTest, ExportsOnlyTheEntryAndTheResourceTable) {
    SKIP_WITHOUT_POSIX(
        "a module with a resource table (the DLL's exports are checked by "
        "scripts/test-windows.sh)");
    // Option -D lists the dynamic symbols, and --defined-only drops those the module merely
    // imports.
    const std::string command =
        std::string("nm -D --defined-only '") + C4DPLUG_MODULE_PATH + "' 2>/dev/null";
    std::FILE *pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) GTEST_SKIP() << "cannot run nm";
    std::vector<std::string> symbols;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string entry(line);
        while (!entry.empty() && (entry.back() == '\n' || entry.back() == ' ')) entry.pop_back();
        // nm prints the name last, so the text after the last space is the symbol.
        const size_t space = entry.rfind(' ');
        const std::string symbol = space == std::string::npos ? entry : entry.substr(space + 1);
        // AddressSanitizer adds its own marker for every exported variable.
        if (symbol.rfind("__odr_asan", 0) != 0) symbols.push_back(symbol);
    }
    // A failing nm counts as absent only if it printed no symbol; with any output the list is
    // still checked.
    if (::pclose(pipe) != 0 && symbols.empty()) GTEST_SKIP() << "nm not available";
    std::sort(symbols.begin(), symbols.end());
    EXPECT_EQ(symbols, (std::vector<std::string>{"hostResourceTable", "toolSHL"}));
}

// Both shapes are in the scene but only "b" is passed, so a single object named "b" shows that the
// array takes precedence over the scene.
TEST_F(ModuleTest, SaveWritesTheGivenShapes) {
    HostShape *a = testsupport::triangleShape("a");
    HostShape *b = testsupport::triangleShape("b");
    standin::appendTopLevel(a);
    standin::appendTopLevel(b);
    const std::string path = dir_.path("out.c4d");
    EXPECT_EQ(run({text("save", path), shapes({b})}), 0);
    EXPECT_TRUE(standin::alerts().empty());
    EXPECT_TRUE(standin::errors().empty());
    EXPECT_EQ(standin::protoReturns(), 1);
    // The path is released first, then the array.
    EXPECT_EQ(standin::releases(), (std::vector<std::string>{"text", "array"}));
    const auto doc = readDocument(path);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->objects.size(), 1u);
    EXPECT_EQ(testdoc::nameOf(doc->objects[0]), "b");
}

// 24 bytes are the 16-byte header plus the 8-byte end marker, with no object between. The empty
// array must not fall back to exporting the scene.
TEST_F(ModuleTest, SaveWithEmptyShapesWritesTheEmptyDocument) {
    const std::string path = dir_.path("empty.c4d");
    EXPECT_EQ(run({text("save", path), shapes({})}), 0);
    EXPECT_TRUE(standin::alerts().empty());
    EXPECT_EQ(std::filesystem::file_size(path), 24u);
}

// The group "g" gets no object of its own: its child "two" appears in its place, in scene order.
// The three top-level shapes must still be there afterwards.
TEST_F(ModuleTest, SaveWithoutShapesExportsTheWholeScene) {
    standin::appendTopLevel(testsupport::triangleShape("one"));
    standin::appendTopLevel(testsupport::groupShape("g", {testsupport::triangleShape("two")}));
    standin::appendTopLevel(testsupport::triangleShape("three"));
    const std::string path = dir_.path("scene.c4d");
    EXPECT_EQ(run({text("save", path)}), 0);
    const auto doc = readDocument(path);
    ASSERT_TRUE(doc);
    std::vector<std::string> names;
    for (const auto &o : doc->objects) names.push_back(testdoc::nameOf(o));
    EXPECT_EQ(names, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(standin::topLevel().size(), 3u);
}

TEST_F(ModuleTest, OpenWalksAndBuildsNothing) {
    standin::appendTopLevel(testsupport::triangleShape("kept"));
    const std::string path = dir_.path("in.c4d");
    ASSERT_EQ(run({text("save", path)}), 0);
    // Clears the scene and the recorded calls of the save, so the checks below see the effects of
    // the opens alone.
    standin::reset();
    // A valid document, a missing file, a device and a path with an empty file name must all give
    // the same result, with one proto return each, hence 4 below.
    for (const std::string &file :
         {path, dir_.path("missing.c4d"), std::string("/dev/null"), dir_.path("")}) {
        EXPECT_EQ(run({text("open", file)}), 0) << file;
    }
    EXPECT_EQ(standin::protoReturns(), 4);
    EXPECT_TRUE(standin::topLevel().empty());
    EXPECT_TRUE(standin::alerts().empty());
    EXPECT_TRUE(standin::errors().empty());
}

// "save" stands first in the list, so a filter that acted on the first keyword it met would create
// the file.
TEST_F(ModuleTest, OpenWinsOverSaveWhateverTheirOrder) {
    const std::string savePath = dir_.path("not-written.c4d");
    EXPECT_EQ(run({text("save", savePath), text("open", dir_.path("x.c4d"))}), 0);
    EXPECT_FALSE(std::filesystem::exists(savePath));
    EXPECT_EQ(standin::protoReturns(), 1);
}

// An unknown command is reported by result 2 and a host error, without an alert or a proto return;
// a failed export does the reverse.
TEST_F(ModuleTest, NeitherOpenNorSaveIsAnUnknownCommand) {
    EXPECT_EQ(run({text("print", "x")}), 2);
    EXPECT_EQ(standin::errors(), (std::vector<int32_t>{13827}));
    EXPECT_EQ(standin::protoReturns(), 0);
    EXPECT_TRUE(standin::alerts().empty());
}

// The failure shows only as an alert: the command still returns 0 and still makes its one proto
// return.
TEST_F(ModuleTest, UncreatableFileRaisesTheExportAlert) {
    standin::appendTopLevel(testsupport::triangleShape("a"));
    EXPECT_EQ(run({text("save", dir_.path("no/such/dir/out.c4d"))}), 0);
    EXPECT_EQ(standin::alerts(), (std::vector<int32_t>{5635}));
    EXPECT_EQ(standin::protoReturns(), 1);
}

// Opening /dev/full succeeds and writing to it fails, which covers errors that appear only after
// the file was created.
TEST_F(ModuleTest, FullDeviceRaisesTheExportAlert) {
    struct stat info {};
    if (::stat("/dev/full", &info) != 0 || !S_ISCHR(info.st_mode)) GTEST_SKIP() << "no /dev/full";
    standin::appendTopLevel(testsupport::triangleShape("a"));
    EXPECT_EQ(run({text("save", "/dev/full")}), 0);
    EXPECT_EQ(standin::alerts(), (std::vector<int32_t>{5635}));
    // The path must still be a character device, so a failed export may not delete or replace its
    // target here.
    ASSERT_EQ(::stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// Every host allocation of a command may fail; the command must neither
// crash nor leak, whichever one it is (the shape-array copy among them).
TEST_F(ModuleTest, AllocationFailuresLeakNothing) {
    standin::appendTopLevel(testsupport::triangleShape("a"));
    const std::string path = dir_.path("out.c4d");
    // A clean run counts the allocations of one save, which sets the range of the loop below.
    const long before = standin::allocationCalls();
    ASSERT_EQ(run({text("save", path)}), 0);
    const long calls = standin::allocationCalls() - before;
    ASSERT_GT(calls, 0);
    // Taken after the clean save, so whatever a successful run keeps belongs to the baseline.
    const long live = standin::liveBlocks();
    // With 5 allocations, k runs from 1 to 6; the last round goes one past the counted calls.
    for (long k = 1; k <= calls + 1; ++k) {
        standin::failAllocationAt(k);
        // The result is ignored on purpose, since only a crash or a changed block count matters
        // here.
        run({text("save", path)});
        standin::failAllocationAt(0);
        EXPECT_EQ(standin::liveBlocks(), live) << "allocation " << k << " failing";
    }
}

// ---- selectors, called on the module's entry directly ---------------------

TEST_F(ModuleTest, UnknownSelectorLeavesTheSlotAlone) {
    int sentinel = 0;
    void *slot = &sentinel;
    for (int32_t selector : {0, 0x4F50454F, 0x65786974, -1})
        EXPECT_EQ(filter_->entry(selector, &slot, nullptr), 0) << selector;
    EXPECT_EQ(slot, &sentinel);
    EXPECT_EQ(standin::protoReturns(), 0);
}

TEST_F(ModuleTest, OpenKeepsOneRecordAndExitReleasesIt) {
    HostArgList *args = standin::newArgList({text("open", dir_.path("x.c4d"))});
    void *slot = nullptr;
    // Taken once the argument list exists, so the differences below count only what the entry
    // itself allocates.
    const long live = standin::liveBlocks();
    EXPECT_EQ(filter_->entry(HOST_SELECTOR_OPEN, &slot, args), 0);
    EXPECT_NE(slot, nullptr);
    EXPECT_EQ(standin::liveBlocks(), live + 1) << "only the record stays after the command";
    EXPECT_EQ(filter_->entry(HOST_SELECTOR_OPEN, &slot, args), 0);
    EXPECT_EQ(standin::liveBlocks(), live + 1) << "a second 'OPEN' replaces the first record";
    EXPECT_EQ(filter_->entry(HOST_SELECTOR_EXIT, &slot, nullptr), 0);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(standin::liveBlocks(), live);
    // The first exit has nulled the slot, so this call must accept null and leave it so.
    EXPECT_EQ(filter_->entry(HOST_SELECTOR_EXIT, &slot, nullptr), 0) << "'EXIT' on an empty slot";
    EXPECT_EQ(slot, nullptr);
    standin::freeArgList(args);
}

// ---- the same entry, linked directly ---------------------------------------

TEST_F(ModuleTest, LinkedEntryTracksTheRecordOfTheRunningCommand) {
    HostArgList *args = standin::newArgList({text("open", dir_.path("x.c4d"))});
    void *slot = nullptr;
    EXPECT_EQ(c4dplug::toolSHL(HOST_SELECTOR_OPEN, &slot, args), 0);
    EXPECT_EQ(c4dplug::gFilterState, slot);
    EXPECT_EQ(c4dplug::toolSHL(HOST_SELECTOR_EXIT, &slot, nullptr), 0);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(c4dplug::gFilterState, nullptr);
    standin::freeArgList(args);
}

// With arrayCopy made to return null, the save must give up before it creates the file, yet still
// release the path and make its proto return.
TEST_F(ModuleTest, LinkedSaveWithoutAnArrayAlertsAndReleasesThePath) {
    SKIP_WITHOUT_POSIX("host calls wrapped by the test program (interposition)");
    standin::appendTopLevel(testsupport::triangleShape("a"));
    const std::string path = dir_.path("never.c4d");
    HostArgList *args = standin::newArgList({text("save", path)});
    void *slot = nullptr;
    hosthooks::refuseArrayCopy(true);
    const int32_t result = c4dplug::toolSHL(HOST_SELECTOR_OPEN, &slot, args);
    // The flag is a global of the test program that outlives this test, so it is switched off
    // before anything is checked.
    hosthooks::refuseArrayCopy(false);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(standin::alerts(), (std::vector<int32_t>{5635}));
    EXPECT_EQ(standin::protoReturns(), 1);
    EXPECT_EQ(standin::releases(), std::vector<std::string>{"text"}) << "no Free of a null array";
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(c4dplug::toolSHL(HOST_SELECTOR_EXIT, &slot, nullptr), 0);
    standin::freeArgList(args);
    // The fixture checks that no host block (the path among them) is left.
}

// ---- both filters in one process ------------------------------------------

TEST_F(ModuleTest, RunsBesideTheOtherFilter) {
    const std::string other =
        (std::filesystem::path(C4DPLUG_MODULE_PATH).parent_path() / ("vorplug" TEST_MODULE_SUFFIX))
            .string();
    if (!std::filesystem::exists(other)) GTEST_SKIP() << "vorplug not built";
    std::string error;
    std::unique_ptr<standin::Filter> vor = standin::loadFilter(other, error);
    ASSERT_NE(vor, nullptr) << error;
    standin::appendTopLevel(testsupport::triangleShape("both"));
    const std::string vorPath = dir_.path("scene.v3d");
    const std::string c4dPath = dir_.path("scene.c4d");
    EXPECT_EQ(standin::runCommand(*vor, {text("save", vorPath)}), 0);
    EXPECT_EQ(run({text("save", c4dPath)}), 0);
    EXPECT_EQ(standin::runCommand(*vor, {text("save", vorPath)}), 0);
    EXPECT_TRUE(standin::alerts().empty());
    EXPECT_TRUE(std::filesystem::exists(vorPath));
    const auto doc = readDocument(c4dPath);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->objects.size(), 1u);
    // The baseline was taken before this second module was loaded, so it has to be gone before
    // teardown counts the blocks.
    standin::unloadFilter(*vor);
}

}  // namespace
