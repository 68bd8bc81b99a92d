// Models that no one here wrote: Debian's assimp-testmodels.  Every model
// that Assimp itself reads converts to .v3d, .c4d and .glb; the counts that
// reach the host equal Assimp's own (after the joining of vertices at one
// position), the .glb passes the glTF validator and the .v3d reads back
// with the same counts.
//
// Every file of the package is a test of its own (about 430; a minute of
// work in all, spread over ctest's jobs); scripts/models.sh runs them alone
// and sums up the results.  FILTERHOST_MODELS=sample takes one model of
// each of a few formats instead (the valgrind run, where every process is
// many times slower).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "interchange_support.h"

namespace {

namespace fs = std::filesystem;

const char *const kSample[] = {
    "3DS/fels.3ds",   "Collada/duck.dae",
    "FBX/spider.fbx", "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb",
    "OBJ/box.obj",    "PLY/cube.ply",
    "STL/Wuson.stl",  "X/test_cube_text.x",
};

// Files of the package that are not models (textures, licences, shaders).
bool isModelFile(const fs::path &file) {
    static const char *const skipped[] = {".png",  ".jpg",  ".jpeg", ".bmp",      ".tga",
                                          ".dds",  ".txt",  ".mtl",  ".bin",      ".glsl",
                                          ".frag", ".vert", ".gif",  ".pcx",      ".tif",
                                          ".psd",  ".md",   ".pdf",  ".skeleton", ".material"};
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    if (extension.empty()) return false;
    return std::none_of(std::begin(skipped), std::end(skipped),
                        [&](const char *s) { return extension == s; });
}

std::vector<std::string> models() {
    const fs::path root = FILTERHOST_MODELS_DIR;
    std::vector<std::string> list;
    if (const char *choice = std::getenv("FILTERHOST_MODELS");
        choice && std::string(choice) == "sample")
        return {std::begin(kSample), std::end(kSample)};
    std::error_code error;
    if (fs::is_directory(root, error))
        for (const auto &entry : fs::recursive_directory_iterator(root, error))
            if (entry.is_regular_file() && isModelFile(entry.path()))
                list.push_back(fs::relative(entry.path(), root).string());
    std::sort(list.begin(), list.end());
    if (list.empty()) list.push_back("(none)");
    return list;
}

class Model : public ::testing::TestWithParam<std::string> {};

TEST_P(Model, ConvertsWithAssimpsCounts) {
    const fs::path root = FILTERHOST_MODELS_DIR;
    if (!fs::is_directory(root))
        GTEST_SKIP() << root << " is missing: install the assimp-testmodels package";
    if (GetParam() == "invalid/OutOfMemory.off")
        GTEST_SKIP() << "Assimp itself takes about 16 GB and many seconds for this 309-byte file "
                        "before filterhost sees the mesh it declares (which it then refuses)";
    const std::string model = (root / GetParam()).string();
    ASSERT_TRUE(fs::exists(model)) << model;
    std::string why;
    const std::optional<Counts> expected = assimpCounts(model, &why);
    if (!expected) GTEST_SKIP() << "Assimp itself does not read it: " << why;

    TemporaryDirectory dir;
    nlohmann::json read = sceneOf({model}, &why);
    if (read.is_null()) {
        if (why.find("unknown file type") != std::string::npos)
            GTEST_SKIP() << "Assimp lists no importer for this extension (it reads the file "
                            "by its content); filterhost chooses formats by extension";
        // Refused by filterhost only for a mesh larger than a host shape
        // holds, or for a file of points or lines and no faces at all.
        if (why.find("and no faces: nothing a mesh filter can hold") != std::string::npos) {
            EXPECT_EQ(expected->faces, 0) << why;
            return;
        }
        ASSERT_NE(why.find("\" has more than "), std::string::npos) << why;
        return;
    }
    EXPECT_EQ(countsOf(read), *expected) << why;

    for (const char *extension : {".v3d", ".c4d", ".glb"}) {
        const std::string out = dir.file(std::string("model") + extension);
        ProgramResult result = filterhost({"convert", model, out});
        EXPECT_EQ(result.status, 0) << extension << ": " << result.err;
    }
    const Counts fromVor = countsOf(sceneOf({dir.file("model.v3d")}));
    EXPECT_EQ(fromVor, *expected) << "read back from the VOR file";

    if (validatorFolder().empty()) {
        std::cout << "[  NOTE    ] glTF validator not installed "
                     "(scripts/install-gltf-validator.sh): .glb not validated\n";
        return;
    }
    const Validation validation = validateGltf({dir.file("model.glb")});
    EXPECT_TRUE(validation.passed) << validation.report;
}

std::string testName(const ::testing::TestParamInfo<std::string> &info) {
    std::string name;
    for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(TestModels, Model, ::testing::ValuesIn(models()), testName);

}  // namespace
