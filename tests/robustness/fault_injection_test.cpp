// fault_injection_test.cpp -- every allocation of an export and of an
// import made to fail in turn, in the host's memory calls and in the
// material library's memory hooks, for both filters.  Each command must end
// without a crash or a leak; a failed export is reported (alert 5635) and
// leaves no file; a failed import keeps the shapes it had completed.
#include "robustness_support.h"

#include <cstdlib>
#include <map>

#include "rtlib/rtlib.h"

namespace robustness {
namespace {

// ---- the library's memory hooks, counting and failing on demand ----------

long gLibraryCalls = 0;      // allocate and resize calls so far
long gLibraryCountdown = 0;  // the call that fails (1 = the next), 0: none
long gLibraryLive = 0;       // blocks handed out and not yet released

bool libraryCallFails() {
    ++gLibraryCalls;
    return gLibraryCountdown != 0 && --gLibraryCountdown == 0;
}

void *countingAllocate(size_t count, size_t size) {
    if (libraryCallFails()) return nullptr;
    void *block = std::calloc(count ? count : 1, size ? size : 1);
    if (block) ++gLibraryLive;
    return block;
}

void *countingResize(void *block, size_t size) {
    if (libraryCallFails()) return nullptr;
    void *moved = std::realloc(block, size ? size : 1);
    if (moved && !block) ++gLibraryLive;
    return moved;
}

void countingRelease(void *block) {
    if (block) --gLibraryLive;
    std::free(block);
}

// Where the k-th allocation call fails.
struct FaultSource {
    const char *name;
    void (*arm)(long k);
    long (*calls)();
};

const FaultSource kHostAllocations{"host", [](long k) { standin::failAllocationAt(k); },
                                   [] { return standin::allocationCalls(); }};
const FaultSource kLibraryHooks{"library", [](long k) { gLibraryCountdown = k; },
                                [] { return gLibraryCalls; }};

// Whether the loaded plug-ins share this program's copy of the material
// library (and so its memory hooks).  On Windows vorplug.dll carries its
// own copy: its records are not counted here, yet the host frees them.
#if defined(ROBUSTNESS_PLUGIN_OWN_LIBRARY)
constexpr bool kPluginsShareTheLibrary = false;
#else
constexpr bool kPluginsShareTheLibrary = true;
#endif

struct FaultCase {
    const char *extension;  // the filter
    const FaultSource *source;
};

void PrintTo(const FaultCase &c, std::ostream *out) {
    *out << c.extension << " with " << c.source->name << " faults";
}

std::string caseName(const ::testing::TestParamInfo<FaultCase> &info) {
    return std::string(info.param.extension + 1) + "_" + info.param.source->name;
}

// A run of one command with the k-th call failing: whether the fault was
// reached, and the host and library blocks alive before and after.
struct FaultRun {
    bool reached = false;
    long hostBefore = 0, hostAfter = 0;
    long libraryBefore = 0, libraryAfter = 0;
};

// The materials of the scene's library, each as its saved record (which
// holds its textures, mappings and colour maps), and the material each
// top-level shape names.
struct MaterialSummary {
    std::map<std::string, Bytes> records;
    std::vector<std::string> stamps;
};

MaterialSummary summariseMaterials() {
    MaterialSummary summary;
    rt_scene *scene = gWindow->materialLibrary;
    rt_foreach_material(
        scene,
        [](rt_scene *, rt_material *material, void *user) {
            char name[RT_NAME_SIZE] = {};
            void *block = nullptr;
            uint32_t size = 0;
            rt_material_interface(material, RT_GET | RT_MATERIAL_NAME, name,
                                  RT_GET | RT_MATERIAL_BLOCK, &block, &size, RT_END);
            auto *records = static_cast<std::map<std::string, Bytes> *>(user);
            (*records)[name] =
                Bytes(static_cast<uint8_t *>(block), static_cast<uint8_t *>(block) + size);
            rt_release(block);
        },
        &summary.records);
    for (HostShape *shape : standin::topLevel())
        summary.stamps.push_back(standin::materialStamp(shape));
    return summary;
}

constexpr long kMostCalls = 200000;  // far beyond any command of the example

// A filter fixture whose library allocations go through the counting hooks.
class CountingHooksFixture : public FilterFixture {
   protected:
    void SetUp() override {
        rt_set_memory_hooks(countingAllocate, countingResize, countingRelease);
        FilterFixture::SetUp();
    }
    void TearDown() override {
        FilterFixture::TearDown();
        gLibraryCountdown = 0;
        standin::installLibraryHooks();
    }
};

class AllocationFaults : public CountingHooksFixture,
                         public ::testing::WithParamInterface<FaultCase> {
   protected:
    void SetUp() override {
        if (!kPluginsShareTheLibrary && GetParam().source == &kLibraryHooks)
            GTEST_SKIP() << "the plug-in's own copy of the material library does not "
                            "allocate through this program's hooks";
        CountingHooksFixture::SetUp();
    }
    void TearDown() override {
        CountingHooksFixture::TearDown();
        standin::failAllocationAt(0);
    }
    // The library's blocks balance, where all of them are counted here.
    static void expectLibraryBalanced(const FaultRun &r) {
        if (kPluginsShareTheLibrary) {
            EXPECT_EQ(r.libraryAfter, r.libraryBefore) << "library blocks leaked";
        }
    }

    // Runs the command with the k-th call of the case's source failing.
    // `releaseScene` empties the host scene afterwards (the import's shapes
    // belong to it) before the blocks are counted.
    FaultRun runWithFault(long k, const std::string &keyword, const std::string &path,
                          bool releaseScene) {
        FaultRun r;
        r.hostBefore = standin::liveBlocks();
        r.libraryBefore = gLibraryLive;
        const FaultSource &source = *GetParam().source;
        const long start = source.calls();
        source.arm(k);
        run(GetParam().extension, keyword, path);
        r.reached = source.calls() - start >= k;
        source.arm(0);
        if (releaseScene) {
            afterImport_ = summariseScene();
            materialsAfterImport_ = summariseMaterials();
            standin::reset();
        }
        r.hostAfter = standin::liveBlocks();
        r.libraryAfter = gLibraryLive;
        return r;
    }

    std::vector<ShapeSummary> afterImport_;
    MaterialSummary materialsAfterImport_;
};

TEST_P(AllocationFaults, ExportFailsCleanlyAtEveryAllocation) {
    const std::string out = dir_.file(std::string("out") + GetParam().extension);
    loadExample();
    ASSERT_EQ(run(GetParam().extension, "save", out), 0);
    ASSERT_TRUE(standin::alerts().empty());
    const Bytes reference = readFileBytes(out);
    ASSERT_FALSE(reference.empty());

    long failedExports = 0;
    long k = 1;
    for (; k < kMostCalls; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k));
        fs::remove(out);
        loadExample();
        const FaultRun r = runWithFault(k, "save", out, false);
        EXPECT_EQ(r.hostAfter, r.hostBefore) << "host blocks leaked";
        expectLibraryBalanced(r);
        if (!r.reached) {
            EXPECT_TRUE(standin::alerts().empty());
            EXPECT_EQ(firstDifference(readFileBytes(out), reference), -1);
            break;
        }
        if (hasAlert(kExportFailedAlert)) {
            ++failedExports;
            EXPECT_FALSE(fs::exists(out)) << "a failed export left its file";
        } else {
            // A failure the export could pass over must not show in the file.
            EXPECT_EQ(firstDifference(readFileBytes(out), reference), -1)
                << "an unreported failure changed the file";
        }
        if (HasFailure()) break;
    }
    EXPECT_LT(k, kMostCalls);
    RecordProperty("allocations", std::to_string(k - 1));
    RecordProperty("failed_exports", std::to_string(failedExports));
    if (GetParam().source == &kHostAllocations) {
        EXPECT_GT(failedExports, 0);
    }
}

TEST_P(AllocationFaults, ImportKeepsWhatItCompletedAtEveryAllocation) {
    const std::string file = dir_.file(std::string("in") + GetParam().extension);
    loadExample();
    ASSERT_EQ(run(GetParam().extension, "save", file), 0);
    standin::reset();
    ASSERT_EQ(run(GetParam().extension, "open", file), 0);
    const std::vector<ShapeSummary> reference = summariseScene();
    const MaterialSummary referenceMaterials = summariseMaterials();
    standin::reset();

    long k = 1;
    for (; k < kMostCalls; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k));
        const FaultRun r = runWithFault(k, "open", file, true);
        EXPECT_EQ(r.hostAfter, r.hostBefore) << "host blocks leaked";
        expectLibraryBalanced(r);
        const MaterialSummary &materials = materialsAfterImport_;
        if (!r.reached) {
            EXPECT_EQ(afterImport_, reference);
            EXPECT_EQ(materials.stamps, referenceMaterials.stamps);
            EXPECT_EQ(materials.records, referenceMaterials.records);
            break;
        }
        // Every shape but the one being read when memory ran out is whole,
        // with its material.
        ASSERT_LE(afterImport_.size(), reference.size());
        for (size_t i = 0; i + 1 < afterImport_.size(); ++i) {
            EXPECT_EQ(afterImport_[i], reference[i]) << "shape " << i;
            EXPECT_EQ(materials.stamps[i], referenceMaterials.stamps[i]) << "shape " << i;
        }
        // No material is half-made: each one the library holds is whole,
        // and each one a shape names is there.
        for (const auto &[name, record] : materials.records) {
            const auto whole = referenceMaterials.records.find(name);
            ASSERT_NE(whole, referenceMaterials.records.end()) << name;
            EXPECT_EQ(firstDifference(record, whole->second), -1) << "material " << name;
        }
        for (const std::string &stamp : materials.stamps) {
            if (!stamp.empty()) {
                EXPECT_EQ(materials.records.count(stamp), 1u) << stamp;
            }
        }
        if (HasFailure()) break;
    }
    EXPECT_LT(k, kMostCalls);
    RecordProperty("allocations", std::to_string(k - 1));
}

// ---- what filterhost makes of memory running short -----------------------

class ReportedAllocationFaults : public FilterFixture,
                                 public ::testing::WithParamInterface<const char *> {
   protected:
    void TearDown() override {
        standin::failAllocationAt(0);
        FilterFixture::TearDown();
    }
};

// Every host allocation of an import failing in turn: whenever the fault is
// reached the input is reported as out of memory with the shapes it kept
// (or, when the filter could not start, the command fails so).
TEST_P(ReportedAllocationFaults, ImportThatRanShortIsReportedWithWhatItKept) {
    const std::string file = dir_.file(std::string("in") + GetParam());
    loadExample();
    ASSERT_EQ(run(GetParam(), "save", file), 0);
    long k = 1;
    for (; k < kMostCalls; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k));
        standin::reset();
        const long start = standin::allocationCalls();
        standin::failAllocationAt(k);
        std::vector<std::string> problems;
        ::testing::internal::CaptureStderr();
        try {
            problems = filterhost::readInputs(session_, {file}, filterhost::PartialInput::Collect);
        } catch (const filterhost::CommandFailure &failure) {
            // The filter could not even start (it raised its alert).
            EXPECT_EQ(failure.message, file + ": out of memory");
            problems.push_back(file + ": out of memory (" +
                               filterhost::shapesKept(standin::topLevel().size()) + ")");
        }
        ::testing::internal::GetCapturedStderr();
        standin::failAllocationAt(0);
        if (standin::allocationCalls() - start < k) {
            EXPECT_TRUE(problems.empty());
            break;
        }
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0], file + ": out of memory (" +
                                   filterhost::shapesKept(standin::topLevel().size()) + ")");
    }
    EXPECT_GT(k, 1);
}

// Every host allocation of an export failing in turn: the conversion fails
// (out of memory, or the filter's alert) and leaves no file.
TEST_P(ReportedAllocationFaults, ExportThatRanShortWritesNothing) {
    const std::string out = dir_.file(std::string("out") + GetParam());
    long k = 1;
    for (; k < kMostCalls; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k));
        loadExample();
        const long start = standin::allocationCalls();
        standin::failAllocationAt(k);
        bool failed = false;
        ::testing::internal::CaptureStderr();
        try {
            filterhost::writeOutput(session_, out, std::nullopt);
        } catch (const filterhost::CommandFailure &failure) {
            failed = true;
            EXPECT_EQ(failure.status, filterhost::kExitFailed);
        }
        ::testing::internal::GetCapturedStderr();
        standin::failAllocationAt(0);
        if (standin::allocationCalls() - start < k) {
            EXPECT_FALSE(failed);
            EXPECT_TRUE(fs::exists(out));
            break;
        }
        EXPECT_TRUE(failed) << "memory ran short and the export said nothing";
        EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 0)
            << "a temporary file was left";
        if (HasFailure()) break;
    }
    EXPECT_GT(k, 1);
}

INSTANTIATE_TEST_SUITE_P(Filters, ReportedAllocationFaults, ::testing::Values(".v3d", ".c4d"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param + 1);
                         });

// ---- saves of library records with the k-th library allocation failing --

// One record of the example and the block token of its kind.
struct SavedRecord {
    const char *name;
    void (*save)(void **block, uint32_t *size);  // through the get form of the token
};

const SavedRecord kSavedRecords[] = {
    {"MaterialWithImageMapping",
     [](void **block, uint32_t *size) {
         rt_material_interface(rt_material_find(gWindow->materialLibrary, "Checker tiles"),
                               RT_GET | RT_MATERIAL_BLOCK, block, size, RT_END);
     }},
    {"MaterialWithProceduralTexture",
     [](void **block, uint32_t *size) {
         rt_material_interface(rt_material_find(gWindow->materialLibrary, "Marble"),
                               RT_GET | RT_MATERIAL_BLOCK, block, size, RT_END);
     }},
    {"Image",
     [](void **block, uint32_t *size) {
         rt_image_interface(rt_image_find(gWindow->materialLibrary, "checker"),
                            RT_GET | RT_IMAGE_BLOCK, block, size, RT_END);
     }},
    {"ColourMap",
     [](void **block, uint32_t *size) {
         rt_colormap_interface(gWindow->materialLibrary->default_colormap,
                               RT_GET | RT_COLORMAP_BLOCK, block, size, RT_END);
     }},
};

void PrintTo(const SavedRecord &record, std::ostream *out) { *out << record.name; }

class RecordSaveFaults : public CountingHooksFixture,
                         public ::testing::WithParamInterface<SavedRecord> {};

TEST_P(RecordSaveFaults, SaveHandsBackNoBlockWhenMemoryRunsShort) {
    loadExample();
    void *block = nullptr;
    uint32_t size = 0;
    GetParam().save(&block, &size);
    ASSERT_NE(block, nullptr);
    const Bytes reference(static_cast<uint8_t *>(block), static_cast<uint8_t *>(block) + size);
    rt_release(block);

    long k = 1;
    for (; k < kMostCalls; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k));
        const long before = gLibraryLive;
        const long start = gLibraryCalls;
        block = reinterpret_cast<void *>(1);
        size = 77;
        gLibraryCountdown = k;
        GetParam().save(&block, &size);
        gLibraryCountdown = 0;
        const bool reached = gLibraryCalls - start >= k;
        if (!reached) {
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(firstDifference(Bytes(static_cast<uint8_t *>(block),
                                            static_cast<uint8_t *>(block) + size),
                                      reference),
                      -1);
            rt_release(block);
            EXPECT_EQ(gLibraryLive, before) << "library blocks leaked";
            break;
        }
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(gLibraryLive, before) << "library blocks leaked";
        if (HasFailure()) break;
    }
    EXPECT_GT(k, 1) << "the save allocated nothing";
    RecordProperty("allocations", std::to_string(k - 1));
}

INSTANTIATE_TEST_SUITE_P(Example, RecordSaveFaults, ::testing::ValuesIn(kSavedRecords),
                         [](const ::testing::TestParamInfo<SavedRecord> &info) {
                             return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Filters, AllocationFaults,
                         ::testing::Values(FaultCase{".v3d", &kHostAllocations},
                                           FaultCase{".v3d", &kLibraryHooks},
                                           FaultCase{".c4d", &kHostAllocations},
                                           FaultCase{".c4d", &kLibraryHooks}),
                         caseName);

}  // namespace
}  // namespace robustness
