// module_test.cpp -- the program whose interchange module (lib/filterhost/
// interchange.so) is missing or is no module, and which has no renderer's
// module (render.so): the commands that need them fail saying why, and the
// others run as ever.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "interchange_support.h"
#include "test_platform.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr const char *kTriangle =
    "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
    "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
    "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";

// A copy of the program in a tree of its own: bin/filterhost, the build's
// libraries linked into lib/, and lib/filterhost/interchange.so holding
// `module` (none when nullopt).
struct ProgramCopy {
    TemporaryDirectory dir;
    std::string program, plugins;

    explicit ProgramCopy(const std::optional<std::string> &module) {
        const fs::path built = FILTERHOST_EXE;
        const fs::path libraries = built.parent_path().parent_path() / "lib";
        plugins = (libraries / "filterhost" / "plugins").string();
        fs::create_directories(dir.file("bin"));
        fs::create_directories(dir.file("lib/filterhost"));
        program = dir.file("bin/filterhost");
        fs::copy_file(built, program);
        for (const auto &entry : fs::directory_iterator(libraries))
            if (!entry.is_directory())
                fs::create_symlink(entry.path(),
                                   dir.file("lib/" + entry.path().filename().string()));
        if (module) writeFileBytes(dir.file("lib/filterhost/interchange.so"), *module);
    }

    ProgramResult run(const std::vector<std::string> &arguments) const {
        std::vector<std::string> words{program, "--plugins", plugins, "--quiet"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        ProgramResult result;
        result.status = testplatform::runProgram(words, dir.file("out.txt"), dir.file("err.txt"));
        result.out = readFileBytes(dir.file("out.txt"));
        result.err = readFileBytes(dir.file("err.txt"));
        return result;
    }
};

class WithoutModule : public ::testing::TestWithParam<std::optional<std::string>> {};

TEST_P(WithoutModule, OnlyTheCommandsThatNeedItFail) {
    ProgramCopy copy(GetParam());
    const std::string module = copy.dir.file("lib/filterhost/interchange.so");
    const std::string scene = copy.dir.file("scene.v3d"), ply = copy.dir.file("tri.ply");
    writeFileBytes(ply, kTriangle);

    // Documents and the filters' own formats: as ever.
    ProgramResult made =
        copy.run({"convert", std::string(FILTERHOST_SOURCE_DIR) + "/examples/scene.json", scene});
    ASSERT_EQ(made.status, 0) << made.err;
    ProgramResult info = copy.run({"info", scene});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_THAT(info.out, HasSubstr("3 shapes"));
    EXPECT_EQ(info.err, "");

    // A PLY file, read or written: refused with the module and why.
    for (const std::vector<std::string> &command :
         {std::vector<std::string>{"convert", ply, copy.dir.file("tri.v3d")},
          std::vector<std::string>{"convert", scene, copy.dir.file("out.ply")}}) {
        ProgramResult result = copy.run(command);
        EXPECT_NE(result.status, 0) << command[1];
        EXPECT_THAT(result.err, HasSubstr("not available (" + module)) << result.err;
    }
    EXPECT_FALSE(fs::exists(copy.dir.file("tri.v3d")));
    EXPECT_FALSE(fs::exists(copy.dir.file("out.ply")));

    // No renderer's module either: render says so and writes nothing.
    ProgramResult render = copy.run({"render", scene, copy.dir.file("scene.png")});
    EXPECT_EQ(render.status, 1);
    EXPECT_THAT(render.err,
                HasSubstr("render is not available (" + copy.dir.file("lib/filterhost/render.so")))
        << render.err;
    EXPECT_FALSE(fs::exists(copy.dir.file("scene.png")));

    // `filters` lists the filters and says why the other formats are missing.
    ProgramResult filters = copy.run({"filters"});
    EXPECT_EQ(filters.status, 0) << filters.err;
    EXPECT_THAT(filters.out, HasSubstr("RADedurar"));
    EXPECT_THAT(filters.out, HasSubstr("Other formats: not available ("));
    EXPECT_THAT(filters.out, HasSubstr(module));
}

INSTANTIATE_TEST_SUITE_P(Module, WithoutModule,
                         ::testing::Values(std::nullopt, std::string("not a shared object\n")),
                         [](const auto &info) { return info.param ? "NotAModule" : "Missing"; });

// The program as built reads and writes the same PLY through its module.
TEST(Module, TheBuiltProgramReadsThroughIt) {
    TemporaryDirectory dir;
    writeFileBytes(dir.file("tri.ply"), kTriangle);
    ProgramResult result = filterhost({"convert", dir.file("tri.ply"), dir.file("tri.v3d")});
    ASSERT_EQ(result.status, 0) << result.err;
    ProgramResult info = filterhost({"info", dir.file("tri.v3d")});
    EXPECT_THAT(info.out, HasSubstr("3 vertices, 1 face"));
}

}  // namespace
