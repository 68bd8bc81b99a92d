// The loaded module: its exports and resource, the selectors, the command
// protocol, the release of every value and how export failures reach the user.
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

#include "host/standin.h"
#include "filtershell/host_services.h"
#include "host_said.h"
#include "test_platform.h"
#include "vor_builder.h"

namespace {

// The one alert number an export failure may raise; expectExportAlert compares the whole list of
// alerts with it, so a second alert fails too.
constexpr int32_t kAlert = 5635;
// The error recorded when the arguments hold neither "open" nor "save"; the command then ends with
// result 2 instead of 0.
constexpr int32_t kNoCommand = 13827;

// The three literals join into one string that is compared character by character, so the doubled
// single quotes, the spaces and the final CR LF pairs all count.
const char kExpectedResource[] =
    "#SPEC -name ''RADedurar'' -realname ''VOR'' -export -import -ext ''.v3d'' "
    "-creator ''ttxt'' -type ''TEXT'' -scale 1.0 -X ''X'' -Y ''Y'' -Z ''Z''\r\n\r\n"
    "@@%000@@US@@???@@\r\n";

// Loads the module anew for each test and checks, after the scene is reset, that the count of live
// host blocks is back where it began.
class ModuleTest : public ::testing::Test {
   protected:
    void SetUp() override {
        standin::reset();
        std::string error;
        filter_ = standin::loadFilter(VORPLUG_MODULE_PATH, error);
        // A failed assertion here skips the test body, but TearDown still runs, which is why it
        // tests filter_ before unloading.
        ASSERT_NE(filter_, nullptr) << error;
        // Taken after loading, so blocks that loading itself may hold are part of the baseline and
        // not mistaken for a leak.
        startBlocks_ = standin::liveBlocks();
    }
    void TearDown() override {
        // The reset must come before the count, since shapes still in the scene hold blocks. The
        // count in turn precedes unloading, so both counts are made with the module loaded.
        standin::reset();
        EXPECT_EQ(standin::liveBlocks(), startBlocks_);
        if (filter_) standin::unloadFilter(*filter_);
    }

    using Args = std::vector<standin::Argument>;
    static standin::Argument text(const std::string &keyword, const std::string &value) {
        standin::Argument a;
        a.keyword = keyword;
        a.type = HOST_ARG_TEXT;
        a.text = value;
        return a;
    }
    // An empty list still makes an argument that is present, which the module treats differently
    // from no "shapes" argument at all: the first exports nothing, the second the whole scene.
    static standin::Argument shapes(const std::vector<HostShape *> &list) {
        standin::Argument a;
        a.keyword = "shapes";
        a.type = HOST_ARG_ARRAY;
        a.shapes = list;
        return a;
    }
    int32_t run(const Args &args) { return standin::runCommand(*filter_, args); }

    // Adds a mesh of three vertices and one face. The scene holds the shape from then on, so
    // callers may ignore the returned pointer.
    HostShape *sceneTriangle() {
        HostShape *s = standin::newShape(HOST_STATUS_MESH, "t");
        standin::setMesh(s, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}});
        standin::appendTopLevel(s);
        return s;
    }

    std::unique_ptr<standin::Filter> filter_;
    TempDir dir_;
    long startBlocks_ = 0;
};

TEST_F(ModuleTest, RegistrationResourceIsExact) {
    EXPECT_EQ(filter_->resource, std::string(kExpectedResource));
    const standin::Registration &r = filter_->registration;
    EXPECT_EQ(r.name, "RADedurar");
    EXPECT_EQ(r.realName, "VOR");
    EXPECT_TRUE(r.canImport);
    EXPECT_TRUE(r.canExport);
    EXPECT_EQ(r.extension, ".v3d");
    EXPECT_EQ(r.creator, "ttxt");
    EXPECT_EQ(r.fileType, "TEXT");
    EXPECT_EQ(r.scale, 1.0);
}

TEST_F(ModuleTest, SelectorsAndTheStateSlot) {
    // The slot gets a block from the host's allocator because the exit selector will release it;
    // held keeps the address to show that the other selectors leave the slot alone.
    void *slot = Alloc(1, 64);
    void *const held = slot;
    EXPECT_EQ(filter_->entry(0x494E4954 /* 'INIT' */, &slot, nullptr), 0);
    EXPECT_EQ(slot, held);
    EXPECT_EQ(filter_->entry(0, &slot, nullptr), 0);
    EXPECT_EQ(slot, held);
    // Exit both frees the block and clears the slot. Without the clearing, the second exit below
    // would free the same block twice.
    EXPECT_EQ(filter_->entry(HOST_SELECTOR_EXIT, &slot, nullptr), 0);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(standin::liveBlocks(), startBlocks_);
    EXPECT_EQ(filter_->entry(HOST_SELECTOR_EXIT, &slot, nullptr), 0);  // empty slot: nothing to do
    EXPECT_TRUE(standin::alerts().empty());
    EXPECT_EQ(standin::protoReturns(), 0);
}

TEST_F(ModuleTest, OpenReplacesARecordLeftInTheSlot) {
    // Calls the entry directly with a path that does not exist. The selector still returns 0 and
    // leaves a record in the slot, which is all this test needs.
    HostArgList *args = standin::newArgList({text("open", dir_.file("missing.v3d"))});
    void *slot = nullptr;
    EXPECT_EQ(filter_->entry(HOST_SELECTOR_OPEN, &slot, args), 0);
    ASSERT_NE(slot, nullptr);
    // Counted with one record in the slot. The same count after the second open shows that the old
    // record was released before or as the new one took its place.
    const long withOne = standin::liveBlocks();
    EXPECT_EQ(filter_->entry(HOST_SELECTOR_OPEN, &slot, args), 0);
    EXPECT_EQ(standin::liveBlocks(), withOne);
    EXPECT_EQ(filter_->entry(HOST_SELECTOR_EXIT, &slot, nullptr), 0);
    EXPECT_EQ(slot, nullptr);
    // The list was made by the test and stays its own; both opens read it, so it is freed only at
    // the end.
    standin::freeArgList(args);
}

struct ProtocolCase {
    const char *name;
    std::vector<std::string> keywords;  // "open" and "save" take a path, "shapes" an empty array
    int32_t result;
    bool imported;  // the import ran (its input file holds one shape)
    bool exported;  // the output file was written
    int protoReturns;
};

class ProtocolTest : public ModuleTest, public ::testing::WithParamInterface<ProtocolCase> {};

TEST_P(ProtocolTest, KeywordOrder) {
    const ProtocolCase &c = GetParam();
    // The output path is only named, not created, so the file's existence afterwards tells whether
    // an export ran.
    const std::string input = dir_.file("in.v3d"), output = dir_.file("out.v3d");
    writeFileBytes(input,
                   VorBuilder().header().tag("SHAP").triangle().tag("ESHA").tag("EOF ").bytes());
    Args args;
    // Any keyword but "shapes" becomes a text argument, and only "open" gets the input path.
    // "close" therefore carries the output path, which must stay unwritten.
    for (const std::string &k : c.keywords)
        args.push_back(k == "shapes" ? shapes({}) : text(k, k == "open" ? input : output));
    const long before = standin::liveBlocks();
    EXPECT_EQ(run(args), c.result);
    // After an import the new shape lives on in the scene and keeps its blocks, so an unchanged
    // count can be demanded only when nothing was imported.
    if (!c.imported) {
        EXPECT_EQ(standin::liveBlocks(), before);  // path, array and record all released
    }
    EXPECT_EQ(standin::topLevel().size(), c.imported ? 1u : 0u);
    EXPECT_EQ(fileExists(output), c.exported);
    EXPECT_EQ(standin::protoReturns(), c.protoReturns);
    EXPECT_TRUE(standin::alerts().empty());
    if (c.result == 2) {
        EXPECT_EQ(standin::errors(), std::vector<int32_t>{kNoCommand});
    } else {
        EXPECT_TRUE(standin::errors().empty());
    }
}

// "OpenWinsOverSave" lists "save" first and still expects an import and no output file, so the
// choice does not depend on argument order. The three cases with result 2 expect no proto return.
INSTANTIATE_TEST_SUITE_P(
    Commands, ProtocolTest,
    ::testing::Values(ProtocolCase{"Open", {"open"}, 0, true, false, 1},
                      ProtocolCase{"OpenWinsOverSave", {"save", "open"}, 0, true, false, 1},
                      ProtocolCase{"SaveWithShapes", {"save", "shapes"}, 0, false, true, 1},
                      ProtocolCase{"ShapesAlone", {"shapes"}, 2, false, false, 0},
                      ProtocolCase{"Nothing", {}, 2, false, false, 0},
                      ProtocolCase{"OtherKeyword", {"close"}, 2, false, false, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ModuleTest, SaveWithoutShapesExportsTheWholeScene) {
    sceneTriangle();
    sceneTriangle();
    const std::string output = dir_.file("scene.v3d");
    // Called before the count so that the array the host keeps is already in it; otherwise its
    // creation during the save would look like a leak.
    winGetScene();  // the host's own array, made on first use
    const long before = standin::liveBlocks();
    EXPECT_EQ(run({text("save", output)}), 0);
    EXPECT_EQ(standin::liveBlocks(), before);  // the copy of the scene's array is released
    EXPECT_EQ(standin::releases(), (std::vector<std::string>{"text", "array"}))
        << "the path first, then the array";
    Bytes bytes = readFileBytes(output);
    int records = 0;
    // Steps through the file four bytes at a time, so a tag is found only at an offset divisible
    // by four. The bound i + 4 <= size keeps the last read inside the buffer, and each match adds
    // 1.
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4)
        records += std::string(bytes.begin() + long(i), bytes.begin() + long(i) + 4) == "SHAP";
    EXPECT_EQ(records, 2);
    EXPECT_TRUE(standin::alerts().empty());
}

TEST_F(ModuleTest, SaveWithEmptyShapesWritesAnEmptyScene) {
    sceneTriangle();
    const std::string output = dir_.file("empty.v3d");
    EXPECT_EQ(run({text("save", output), shapes({})}), 0);
    // 52 bytes in all: the triangle in the scene must not be written, because an empty array was
    // given explicitly.
    EXPECT_EQ(readFileBytes(output).size(), 8u + 40u + 4u);
    EXPECT_TRUE(standin::alerts().empty());
}

// A failed import raises no alert and no error; it says why only through the
// host's optional diagnostic entry.
TEST_F(ModuleTest, FailedImportRaisesNoAlertAndTellsTheDiagnosticEntry) {
    writeFileBytes(dir_.file("bad.v3d"), Bytes{'X', 'V', 'O', 'R', 0, 0, 0, 1});
    // Nothing is reset between the two runs, so the checks below see both: two proto returns, and
    // the diagnostics in the order of this list.
    for (const char *name : {"bad.v3d", "missing.v3d"}) {
        EXPECT_EQ(run({text("open", dir_.file(name))}), 0);
    }
    EXPECT_TRUE(standin::alerts().empty());
    EXPECT_TRUE(standin::errors().empty());
    EXPECT_TRUE(standin::topLevel().empty());
    EXPECT_EQ(standin::protoReturns(), 2);
    EXPECT_EQ(standin::diagnostics(),
              hostShouldHear({"not a VOR file", "the file cannot be opened"}));
}

TEST(HostEntries, AreFoundByNameInTheHostLibrariesOrNotAtAll) {
    StrictHostFor services(false);
    EXPECT_EQ(filtershell::findHostEntry(HOST_SERVICES_ENTRY),
              reinterpret_cast<void *>(&HostGetServices));
    EXPECT_EQ(filtershell::findHostEntry("NoSuchEntryOfAnyHost"), nullptr);
    ASSERT_NE(filtershell::hostServices(), nullptr);
    EXPECT_EQ(filtershell::hostServices()->size, sizeof(HostServices));
}

// Each export failure: one alert, the values released, the command ended.
void expectExportAlert(int32_t result) {
    // The result is 0 even though the export failed; the alert alone carries the failure to the
    // user.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(standin::alerts(), std::vector<int32_t>{kAlert});
    EXPECT_EQ(standin::protoReturns(), 1);
}

TEST_F(ModuleTest, UnopenableOutputRaisesTheAlert) {
    sceneTriangle();
    expectExportAlert(run({text("save", dir_.file("missing/dir/out.v3d"))}));
}

TEST_F(ModuleTest, DiskFullRaisesTheAlert) {
    struct stat info;
    // This device opens normally and fails on writing with a full-disk error, so the failure comes
    // after a successful open, unlike in the test above.
    if (stat("/dev/full", &info) != 0) GTEST_SKIP() << "no /dev/full here";
    sceneTriangle();
    expectExportAlert(run({text("save", "/dev/full")}));
    ASSERT_EQ(stat("/dev/full", &info), 0);
    // The path must still be a character device: clearing up an incomplete output must not delete
    // it or leave a regular file in its place.
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// Runs in a child process so that the superuser, whom directory permissions
// do not bind, can take an ordinary user's identity for it.
TEST_F(ModuleTest, ReadOnlyDirectoryRaisesTheAlert) {
    SKIP_WITHOUT_POSIX("directory permissions and a child process (fork)");
    sceneTriangle();
    const std::string locked = dir_.file("locked");
    std::filesystem::create_directory(locked);
    std::filesystem::permissions(locked, std::filesystem::perms(0555));
    // The parent directory must be open to the other identity too, or the save would fail there
    // and not at the locked directory.
    std::filesystem::permissions(dir_.path(), std::filesystem::perms(0755));
    const std::string target = locked + "/out.v3d";
    // Expectations failing in the child would not reach the parent's results, so the outcome
    // travels as the exit status: 0 for one alert and a normal end, 1 for anything else, 3 if the
    // identity could not be changed.
    const int status = testplatform::runInChild([&] {
        if (!testplatform::dropSuperuser()) return 3;
        const int32_t result = run({text("save", target)});
        const bool alerted = standin::alerts() == std::vector<int32_t>{kAlert};
        return result == 0 && alerted && standin::protoReturns() == 1 ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fileExists(target));
}

// A regular file that fills up part way: the alert, and no incomplete file.
TEST_F(ModuleTest, IncompleteOutputFileIsRemoved) {
    SKIP_WITHOUT_POSIX("a file-size limit (setrlimit)");
    HostShape *big = standin::newShape(HOST_STATUS_MESH, "big");
    // 50000 vertices make 150000 floats, far beyond the limit of 4096 bytes set below, so the
    // write is cut short after the file has been opened.
    std::vector<float> xyz(3 * 50000, 0.5f);
    standin::setMesh(big, xyz, {{0, 1, 2}});
    standin::appendTopLevel(big);
    const std::string output = dir_.file("cut.v3d");

    int32_t result = 0;
    {
        // The limit lasts only for this block, so the checks and the test's own output run without
        // it.
        testplatform::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        result = run({text("save", output)});
    }

    expectExportAlert(result);
    EXPECT_FALSE(fileExists(output));
}

// The same with a host whose native form of the path is a new buffer (the
// strict host's): the file removed is the one that was opened, and a file
// that the path in host form would name on this system is left alone.
TEST_F(ModuleTest, IncompleteOutputRemovedIsTheFileOpened) {
    SKIP_WITHOUT_POSIX("a file-size limit (setrlimit), and a backslash that is no separator");
    StrictHostFor strict(true);
    HostShape *big = standin::newShape(HOST_STATUS_MESH, "big");
    std::vector<float> xyz(3 * 50000, 0.5f);
    standin::setMesh(big, xyz, {{0, 1, 2}});
    standin::appendTopLevel(big);
    std::filesystem::create_directory(dir_.file("sub"));
    // On POSIX a backslash is an ordinary character, so this names a file "sub\cut.v3d" in the
    // directory itself, while the module opens "cut.v3d" inside "sub". Removing by the host form
    // would hit the wrong file.
    const std::string hostForm = dir_.file("sub\\cut.v3d");  // "sub" then "cut.v3d" to the host
    const std::string opened = dir_.file("sub/cut.v3d");
    writeFileBytes(hostForm, Bytes{'k', 'e', 'e', 'p'});  // an unrelated file here

    int32_t result = 0;
    {
        testplatform::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        result = run({text("save", hostForm)});
    }

    expectExportAlert(result);
    EXPECT_FALSE(fileExists(opened)) << "the incomplete file was left";
    EXPECT_EQ(readFileBytes(hostForm), (Bytes{'k', 'e', 'e', 'p'}))
        << "an unrelated file was removed";
}

// Every allocation of a command failing in turn: never a crash or a leak.
TEST_F(ModuleTest, AllocationFailuresInCommands) {
    sceneTriangle();
    const std::string input = dir_.file("in.v3d");
    writeFileBytes(input,
                   VorBuilder().header().tag("SHAP").triangle().tag("ESHA").tag("EOF ").bytes());
    // Saving the whole scene, saving an empty array and opening a file. The open comes last
    // because each successful import adds a shape to the scene the saves would export.
    std::vector<Args> commands(3);
    commands[0].push_back(text("save", dir_.file("out.v3d")));
    commands[1].push_back(text("save", dir_.file("out.v3d")));
    commands[1].push_back(shapes({}));
    commands[2].push_back(text("open", input));
    for (const Args &args : commands) {
        // A first run without failures counts the command's allocations. With 5 of them, the loop
        // repeats the command five times, failing the first, then the second, up to the fifth.
        const long before = standin::allocationCalls();
        run(args);
        const long calls = standin::allocationCalls() - before;
        for (long k = 1; k <= calls; ++k) {
            SCOPED_TRACE("allocation " + std::to_string(k));
            const long live = standin::liveBlocks();
            // Shapes imported by earlier rounds stay in the scene, so each round is judged against
            // its own starting size and block count.
            const std::size_t sceneSize = standin::topLevel().size();
            standin::failAllocationAt(k);
            EXPECT_EQ(run(args), 0);
            // Failing is switched off before anything is checked, so that it cannot strike a later
            // allocation outside the command.
            standin::failAllocationAt(0);
            // Whatever the import handed over belongs to the scene now.
            const long added = long(standin::topLevel().size() - sceneSize);
            if (added == 0) {
                EXPECT_EQ(standin::liveBlocks(), live);
            }
        }
    }
}

}  // namespace

TEST(HostServices, DiagnosticLinesAreFormattedAndCut) {
    StrictHostFor services(false);
    standin::reset();
    filtershell::sendHostDiagnostic("%s at byte %d", "damaged", 12);
    filtershell::sendHostDiagnostic("%s", std::string(600, 'x').c_str());
    const std::vector<std::string> lines = standin::diagnostics();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "damaged at byte 12");
    // The 600 characters are cut to 511, and the rest is dropped rather than sent as another line,
    // as the count of two shows.
    EXPECT_EQ(lines[1], std::string(511, 'x'));
    standin::reset();
}

TEST(HostServices, TheSalvageRequestIsTheHostsUntilReset) {
    StrictHostFor services(false);
    standin::reset();
    EXPECT_FALSE(filtershell::hostRequestsSalvage());
    standin::setSalvageRequested(true);
    EXPECT_TRUE(filtershell::hostRequestsSalvage());
    // The reset withdraws the request, so it cannot carry over into a test that runs later in the
    // same process.
    standin::reset();
    EXPECT_FALSE(filtershell::hostRequestsSalvage());
}

// A strict host offers no service: nothing is said, no salvage is asked.
TEST(HostServices, AStrictHostOffersNone) {
    StrictHostFor strict(true);
    standin::reset();
    standin::setSalvageRequested(true);
    // The entry is still found by name under a strict host; it is the null service table that
    // turns the diagnostic into a no-op and the salvage answer into false, although the request
    // was set above.
    EXPECT_NE(filtershell::findHostEntry(HOST_SERVICES_ENTRY), nullptr);
    EXPECT_EQ(filtershell::hostServices(), nullptr);
    filtershell::sendHostDiagnostic("%s", "unheard");
    EXPECT_TRUE(standin::diagnostics().empty());
    EXPECT_FALSE(filtershell::hostRequestsSalvage());
    standin::reset();
}
