// isolation_test.cpp -- files that crash, exhaust or hang Assimp's readers
// (kept mutants of the test models) end in filterhost's own message and
// exit status 1 with nothing written; the limits' options.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <filesystem>
#include <sys/stat.h>

#include "interchange_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kExamples = std::string(FILTERHOST_SOURCE_DIR) + "/examples";
const std::string kKept =
    std::string(FILTERHOST_SOURCE_DIR) + "/tests/robustness/inputs/interchange";

// Called while the suite below is instantiated, so the folder is listed before any test runs. The
// throwing form of directory_iterator is used: a missing folder raises an exception instead of
// giving a suite without tests.
std::vector<fs::path> keptInputs() {
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(kKept))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // A directory is listed in no particular order; sorting makes the tests run in the same order
    // everywhere.
    std::sort(files.begin(), files.end());
    return files;
}

// Names files and folders alike, in the order the directory gives them. Callers therefore compare
// the list only where it has no entry or a single one, and otherwise check its size.
std::vector<std::string> entriesOf(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

class KeptModel : public ::testing::TestWithParam<fs::path> {};

// crash-*: a segmentation fault in the reader; memory-*: it takes more than
// its 2 GiB; slow-*: it runs for minutes (here cut at one second).
TEST_P(KeptModel, EndsInItsMessageAndWritesNothing) {
    const fs::path input = GetParam();
    const std::string name = input.filename().string();
    // The part before the first dash picks the expected ending. A name without a dash is kept
    // whole, since npos as a length takes the rest of the string, and is then treated like slow-*.
    const std::string kind = name.substr(0, name.find('-'));
    if (kind == "crash" && underValgrind())
        GTEST_SKIP() << "the reader's invalid access shows as valgrind's error in the child";
    TemporaryDirectory dir;
    const std::string output = dir.file("out.v3d");
    // The one-second limit holds for every kind, so a crash-* or memory-* input has to reach its
    // own ending within that second. No --memory is given: the 2 GiB expected below is the limit
    // that applies without the option.
    ProgramResult run =
        filterhost({"convert", "--quiet", "--time-limit", "1", input.string(), output});
    EXPECT_EQ(run.status, 1) << run.err;
    // The extension keeps its dot, as the message does: "the .obj reader failed".
    const std::string extension = input.extension().string();
    std::string reason = kind == "crash"    ? "crashed with signal 11"
                         : kind == "memory" ? "ran out of its 2 GiB"
                                            : "took longer than 1 s";
    const std::string expected =
        "filterhost: " + input.string() + ": the " + extension + " reader failed (";
    // A checker reports the failed allocation itself (before the message)
    // or may take longer than the time limit.
    if (underMemoryChecker() && kind == "memory")
        EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
    else
        EXPECT_EQ(run.err, expected + reason + ")\n");
    // The input lies outside this folder, so anything found here is either the output or a
    // temporary file left behind.
    EXPECT_TRUE(entriesOf(dir.path).empty());
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name and wants each
// name once in a suite. "slow-a.obj" becomes "slow_a_obj"; two kept files that differ only in
// punctuation, such as "slow-a.obj" and "slow_a.obj", would collide.
std::string inputName(const ::testing::TestParamInfo<fs::path> &info) {
    std::string name = info.param.filename().string();
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Kept, KeptModel, ::testing::ValuesIn(keptInputs()), inputName);

TEST(Isolation, APipeNamedLikeAModelIsRefusedBeforeAnyReaderWaitsOnIt) {
    // A reader would block opening it until the wall-clock limit (the
    // sandbox's own tests cut a waiting reader there): it is not opened.
    TemporaryDirectory dir;
    const std::string fifo = dir.file("model.obj");
    // Mode 0600 lets the owner read and write the pipe, so the refusal cannot come from its
    // permissions.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Both the command that only reads and the one that also writes must refuse the pipe. The
    // element type is spelled out so that the loop can deduce a list of vectors.
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"info", "--quiet", fifo},
          std::vector<std::string>{"convert", "--quiet", fifo, dir.file("out.ply")}}) {
        ProgramResult run = filterhost(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err,
                  "filterhost: cannot read " + fifo + ": not a regular file (a pipe or a device)\n");
    }
    // The pipe itself is the single entry: convert has not begun an out.ply.
    EXPECT_EQ(entriesOf(dir.path), std::vector<std::string>{"model.obj"});
}

TEST(Isolation, TheMemoryLimitIsAnOption) {
    const std::string model = std::string(FILTERHOST_MODELS_DIR) + "/invalid/OutOfMemory.off";
    if (!fs::exists(model)) GTEST_SKIP() << model << " is not installed";
    // The option's 256M comes back in the message as "256 MiB", which shows that the given limit
    // was in force and not the usual 2 GiB.
    ProgramResult run = filterhost({"info", "--quiet", "--memory", "256M", model});
    EXPECT_EQ(run.status, 1);
    // A checker may report the failed allocation on stderr as well, so under one only the exit
    // status is compared.
    if (!underMemoryChecker()) {
        EXPECT_EQ(run.err,
                  "filterhost: " + model + ": the .off reader failed (ran out of its 256 MiB)\n");
    }
    // A model well within the limit reads as ever.
    const std::string spider = std::string(FILTERHOST_MODELS_DIR) + "/OBJ/spider.obj";
    // The limit here is a quarter of the one that the file above exhausts, and still enough for an
    // ordinary model. The time limit is widened to 30 seconds.
    run = filterhost({"info", "--quiet", "--memory", "64M", "--time-limit", "30", spider});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("19 shapes"), std::string::npos);
}

// A program that runs under a lower address-space limit than the reader's
// own (as batch runs each conversion under its share) still reads other
// formats: the reader keeps the lower limit and says so when it runs out.
TEST(Isolation, ALowerLimitOfTheProgramStaysTheReadersLimit) {
    if (underMemoryChecker())
        GTEST_SKIP() << "a memory checker's own reservations count against the limit";
    TemporaryDirectory dir;
    const std::string src = dir.file("src");
    fs::create_directory(src);
    writeFileBytes(src + "/tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // 1G is below the 2 GiB a reader has by default, so the lower limit is the one that must hold.
    // The small triangle shows that a reader still starts and works under it.
    ProgramResult run = filterhost(
        {"batch", "--quiet", src, dir.file("out"), "--to", "glb", "--memory", "1G", "--jobs", "1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(dir.file("out/tri.glb")));

    const std::string model = std::string(FILTERHOST_MODELS_DIR) + "/invalid/OutOfMemory.off";
    // A plain return and not a skip: the first half has already been checked and should count as
    // passed.
    if (!fs::exists(model)) return;
    fs::copy_file(model, src + "/huge.off");
    run = filterhost(
        {"batch", "--quiet", src, dir.file("out"), "--to", "glb", "--memory", "1G", "--jobs", "1"});
    EXPECT_EQ(run.status, 1);
    // The match stops before the amount, so the test does not depend on how batch works out the
    // share of a conversion.
    EXPECT_NE(run.err.find("huge.off: failed: the .off reader failed (ran out of its "),
              std::string::npos)
        << run.err;
}

// Bad option values give status 2, unlike the status 1 of a file that fails to read. No x.obj is
// created for this test, and the exact message shows that the option is reported rather than the
// file.
TEST(Isolation, MalformedLimitsAreUsageErrors) {
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    // "lots" is no number at all, while "1M" is well formed but under the smallest size of 16M;
    // both get the same message. For seconds, "0" is outside the range and "5s" has text after the
    // number.
    const std::vector<Case> cases = {
        {{"--memory", "lots"},
         "filterhost: --memory: \"lots\" is not a size of 16M or more (such as 512M, 2G, "
         "1.5GiB)\n"},
        {{"--memory", "1M"},
         "filterhost: --memory: \"1M\" is not a size of 16M or more (such as 512M, 2G, 1.5GiB)\n"},
        {{"--time-limit", "0"},
         "filterhost: --time-limit: \"0\" is not a number of seconds above 0\n"},
        {{"--time-limit", "5s"},
         "filterhost: --time-limit: \"5s\" is not a number of seconds above 0\n"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> arguments = {"info", "x.obj"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        ProgramResult run = filterhost(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.message);
    }
}

// ---- what a model may reach -------------------------------------------------

// models/model.obj (one textured triangle) whose material file and texture
// are given; secret/photo.png beside the models' folder.
class ModelReach : public ::testing::Test {
   protected:
    // GoogleTest builds a new fixture for each test, so both folders start empty every time. The
    // texture is a real image made by filterhost itself; if that fails, the ASSERT keeps the
    // test's body from running.
    void SetUp() override {
        models = dir.file("models");
        secret = dir.file("secret");
        fs::create_directories(models);
        fs::create_directories(secret);
        ProgramResult texture = filterhost({"texture", secret + "/photo.png", "--size", "8x8"});
        ASSERT_EQ(texture.status, 0) << texture.err;
    }
    // Writes model.obj anew on every call and returns its path, which stays the same. With an
    // empty mtl no material file is written, and the caller sets up whatever mtllib names.
    std::string model(const std::string &mtllib, const std::string &mtl) {
        const std::string path = models + "/model.obj";
        writeFileBytes(path, "mtllib " + mtllib +
                                 "\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\n"
                                 "vt 0 1\nusemtl Skin\nf 1/1 2/2 3/3\n");
        if (!mtl.empty()) writeFileBytes(models + "/model.mtl", mtl);
        return path;
    }
    TemporaryDirectory dir;
    std::string models, secret;
};

TEST_F(ModelReach, ATextureOutsideTheModelsFolderIsPassedOverUnlessAllowed) {
    const std::string obj =
        model("model.mtl", "newmtl Skin\nKd 1 0 0\nmap_Kd ../secret/photo.png\n");
    const std::string out = dir.file("out.glb");
    // The bad texture costs only itself: the conversion succeeds and the triangle is still
    // written.
    ProgramResult run = filterhost({"convert", "--quiet", obj, out});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("warning: " + obj +
                           ": texture \"../secret/photo.png\": the file is "
                           "outside the model's folder and is passed over"),
              std::string::npos)
        << run.err;
    // A .glb names the media type of each image it embeds, so the absence of "image/png" anywhere
    // in the bytes shows that the photo did not get in.
    EXPECT_EQ(readFileBytes(out).find("image/png"), std::string::npos) << "the image was embedded";
    // Same model and same output path, with the secret folder now allowed. The empty stderr shows
    // that the warning goes away together with the restriction.
    run = filterhost({"convert", "--quiet", "--textures-from", secret, obj, out});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(readFileBytes(out).find("image/png"), std::string::npos);
}

TEST_F(ModelReach, MaterialFilesOutsideTheFolderOrNotRegularArePassedOver) {
    // The material file is valid and readable, so its place is the only reason left for passing it
    // over.
    writeFileBytes(secret + "/model.mtl", "newmtl Skin\nKd 1 0 0\n");
    const std::string outside = model("../secret/model.mtl", "");
    ProgramResult run = filterhost({"info", "--quiet", outside});
    EXPECT_EQ(run.status, 0) << run.err;
    // The warning gives the resolved path, secret + "/model.mtl", and not the
    // "../secret/model.mtl" written in the model.
    EXPECT_NE(run.err.find("warning: " + outside + ": \"" + secret +
                           "/model.mtl\" is outside the model's folder; passed over"),
              std::string::npos)
        << run.err;
    // A pipe never holds the reader up.
    ASSERT_EQ(::mkfifo((models + "/pipe.mtl").c_str(), 0600), 0);
    const std::string piped = model("pipe.mtl", "");
    // Opening a pipe that has no writer blocks. Should the reader ever do so, the time limit ends
    // it after 20 seconds and the status check fails, instead of the test hanging.
    run = filterhost({"info", "--quiet", "--time-limit", "20", piped});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("\"" + models + "/pipe.mtl\" is not a regular file; passed over"),
              std::string::npos)
        << run.err;
}

// ---- what a writer writes -----------------------------------------------------

TEST(Writing, AFailingWriterReplacesNothing) {
    TemporaryDirectory dir;
    const std::string out = dir.file("out.obj");
    writeFileBytes(out, "old obj");
    fs::create_directory(dir.file("out.mtl"));  // the material file cannot be written
    ProgramResult run = filterhost({"convert", "--quiet", kExamples + "/scene.json", out});
    EXPECT_EQ(run.status, 1);
    // rfind with position 0 finds the text only at the very start, so this checks a prefix; the
    // system's reason that follows is left open.
    EXPECT_EQ(run.err.rfind("filterhost: cannot write " + dir.file("out.mtl") + ": ", 0), 0u)
        << run.err;
    EXPECT_EQ(readFileBytes(out), "old obj");
    // The two entries are the old out.obj and the folder standing in for out.mtl.
    EXPECT_EQ(entriesOf(dir.path).size(), 2u) << "a temporary file was left";
}

TEST(Writing, AFileBesideTheOutputNeverReplacesAnInput) {
    // a.obj's materials are in b.mtl; writing b.obj would make a new b.mtl.
    TemporaryDirectory dir;
    const std::string a = dir.file("a.obj"), b = dir.file("b.obj"), mtl = dir.file("b.mtl");
    writeFileBytes(a, "mtllib b.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Red\nf 1 2 3\n");
    writeFileBytes(mtl, "newmtl Red\nKd 1 0 0\n");
    ProgramResult run = filterhost({"convert", "--quiet", a, b});
    EXPECT_EQ(run.status, 1);
    // The command line names only a.obj and b.obj. The message shows that the file read along with
    // the input is compared with the one that would be written along with the output.
    EXPECT_EQ(run.err, "filterhost: " + mtl + " is also an input\n");
    EXPECT_EQ(readFileBytes(mtl), "newmtl Red\nKd 1 0 0\n");
    EXPECT_FALSE(fs::exists(b));
    EXPECT_EQ(entriesOf(dir.path).size(), 2u);
}

TEST(Writing, FormatsWhoseWriterFailsTheRoundTripAreNotOffered) {
    ProgramResult filters = filterhost({"filters"});
    // The format must be missing from the list and also be refused when asked for by its
    // extension, with the status of a usage error.
    EXPECT_EQ(filters.out.find(".pbrt"), std::string::npos);
    EXPECT_EQ(filters.out.find("Assimp JSON"), std::string::npos);
    TemporaryDirectory dir;
    ProgramResult run = filterhost({"convert", kExamples + "/scene.json", dir.file("out.pbrt")});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(entriesOf(dir.path).empty());
}

TEST(Writing, ThreeMfIsWrittenThroughATemporaryFolderNotAtTheTarget) {
    TemporaryDirectory dir;
    const std::string out = dir.file("out.3mf");
    ProgramResult run = filterhost({"convert", "--quiet", kExamples + "/scene.json", out});
    ASSERT_EQ(run.status, 0) << run.err;
    // A 3MF file is a ZIP package, and ZIP archives begin with the letters PK.
    EXPECT_EQ(readFileBytes(out).substr(0, 2), "PK");
    EXPECT_EQ(entriesOf(dir.path), std::vector<std::string>{"out.3mf"});
    ProgramResult back = filterhost({"info", "--quiet", out});
    EXPECT_EQ(back.status, 0) << back.err;
}

// Many shapes of one name get node names ".1", ".2", ... a step each.
TEST(Writing, TwentyThousandShapesOfOneNameGetDistinctNodeNames) {
    constexpr int kShapes = 20000;
    std::string document = R"({"shapes":[)";
    // The counter is the third vertex's z, so shape 0 has [0,1,0] and shape 5 has [0,1,5]: the
    // names are equal, but no two shapes have the same geometry.
    for (int i = 0; i < kShapes; ++i)
        document += std::string(i ? "," : "") +
                    R"({"name":"Shape","vertices":[[0,0,0],[1,0,0],[0,1,)" + std::to_string(i) +
                    R"(]],"faces":[[0,1,2]]})";
    document += "]}";
    TemporaryDirectory dir;
    const std::string in = dir.file("many.json"), out = dir.file("many.glb");
    writeFileBytes(in, document);
    ProgramResult run = filterhost({"convert", "--quiet", in, out});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json scene = sceneOf({out});
    std::set<std::string> names;
    // A std::function and not auto, since the lambda has to call itself for the children of
    // groups.
    std::function<void(const nlohmann::json &)> collect = [&](const nlohmann::json &shapes) {
        for (const auto &shape : shapes) {
            names.insert(shape.value("name", ""));
            if (shape.contains("children")) collect(shape["children"]);
        }
    };
    collect(scene["shapes"]);
    // Exactly 20000: a repeated name would make the set smaller, and a group with a name of its
    // own would make it larger. The first shape keeps "Shape" and numbering starts at the second,
    // so the last one is "Shape.19999".
    EXPECT_EQ(names.size(), size_t(kShapes));
    EXPECT_TRUE(names.count("Shape") && names.count("Shape.1") && names.count("Shape.19999"));
}

// An image that cannot be loaded is a warning naming it, as in the VOR
// export, and the file is written without its pixels.
TEST(Writing, AnImageThatCannotBeLoadedIsAWarning) {
    TemporaryDirectory dir;
    fs::copy_file(kExamples + "/textured.json", dir.file("textured.json"));  // not its checker.png
    // The rule is the same for glTF, for OBJ and for a .v3d file: status 0, a warning and an
    // output.
    for (const char *extension : {".glb", ".obj", ".v3d"}) {
        const std::string out = dir.file(std::string("out") + extension);
        ProgramResult run = filterhost({"convert", "--quiet", dir.file("textured.json"), out});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("warning: image \"checker\": cannot read "), std::string::npos)
            << extension << ": " << run.err;
        EXPECT_NE(run.err.find("checker.png (written without pixels)"), std::string::npos);
        EXPECT_TRUE(fs::exists(out));
    }
}

}  // namespace
