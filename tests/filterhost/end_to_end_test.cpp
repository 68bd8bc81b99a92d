// End-to-end tests through the real filter plug-ins: the example scene out
// to the VOR and Cinema 4D formats and back through info.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>
#include <zlib.h>

#include "run_program.h"
#include "test_platform.h"

#ifdef FILTERHOST_HAVE_PLUGINS

namespace {

using nlohmann::json;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Drives filterhost as a user would and judges its exit status, its two output streams and the
// files it leaves. A test usually converts the example into its own temporary directory and reads
// the result back through infoJson, so export and import are checked together. This helper puts
// --plugins and the directory ahead of the caller's arguments, so {"filters"} runs as --plugins
// DIR filters. The environment test bypasses it, because the option would hide the variable that
// test sets.
ProgramResult run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--plugins", FILTERHOST_PLUGIN_DIR});
    return runFilterhostProgram(arguments);
}

// A gzip-compressed copy of a file.
bool writeGzipCopy(const std::string &from, const std::string &to) {
    const std::string bytes = readFileBytes(from);
    gzFile file = gzopen(to.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written =
        bytes.empty() || gzwrite(file, bytes.data(), unsigned(bytes.size())) == int(bytes.size());
    // gzclose stands first in the condition so that it runs even after a short write: it flushes
    // pending data, writes the gzip trailer and frees the handle.
    return gzclose(file) == Z_OK && written;
}

class EndToEnd : public ::testing::Test {
   protected:
    TemporaryDirectory dir;

    // Reports a failed run but still goes on to the parse, since the ASSERT macros cannot be used
    // in a function that returns a value. Output that is not JSON makes parse throw, which
    // GoogleTest records as a failure.
    json infoJson(const std::string &path) {
        ProgramResult result = run({"info", "--json", path});
        EXPECT_EQ(result.status, 0) << result.err;
        return json::parse(result.out);
    }
};

TEST_F(EndToEnd, VorRoundTripKeepsGeometryAndColours) {
    std::string vor = dir.file("scene.v3d");
    ProgramResult result = run({"--quiet", "convert", FILTERHOST_EXAMPLE, vor});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    json back = infoJson(vor);
    json original = json::parse(readFileBytes(FILTERHOST_EXAMPLE));

    // Groups are flattened and the hidden marker is left out: the cube,
    // the pyramid and the patch remain, named with the host's default.
    ASSERT_EQ(back["shapes"].size(), 3u);
    const json &cube = back["shapes"][0];
    const json &pyramid = back["shapes"][1];
    const json &patch = back["shapes"][2];
    for (const json &shape : back["shapes"]) EXPECT_EQ(shape["name"], "Shape");
    EXPECT_EQ(cube["kind"], "mesh");
    EXPECT_EQ(cube["colour"], original["shapes"][0]["colour"]);
    // nlohmann compares numbers by value across integers and floats, so a 1 in the document equals
    // a 1.0 read back.
    EXPECT_EQ(cube["vertices"], original["shapes"][0]["vertices"]);
    EXPECT_EQ(cube["faces"], original["shapes"][0]["faces"]);
    const json &pyramidIn = original["shapes"][1]["children"][0];
    EXPECT_EQ(pyramid["smoothed"], true);
    EXPECT_EQ(pyramid["smoothing"], pyramidIn["smoothing"]);
    EXPECT_EQ(pyramid["faces"], pyramidIn["faces"]);
    const json &patchIn = original["shapes"][2]["patch"];
    EXPECT_EQ(patch["kind"], "patch");
    EXPECT_EQ(patch["patch"]["nu"], patchIn["nu"]);
    EXPECT_EQ(patch["patch"]["u_knots"], patchIn["u_knots"]);
    EXPECT_EQ(patch["patch"]["params"], patchIn["params"]);
    ASSERT_EQ(patch["patch"]["points"].size(), patchIn["points"].size());
    // One over the square root of two has no exact float, so the check allows the last few bits to
    // differ.
    EXPECT_FLOAT_EQ(patch["patch"]["points"][2][3].get<float>(), 0.70710678f);

    // Reading the exported file again, also compressed, gives the same.
    std::string again = dir.file("again.v3d");
    ASSERT_EQ(run({"convert", vor, again}).status, 0);
    // Compared with the first reading, not with the document: flattening and the default names
    // have already happened in back, so a second pass must change nothing.
    EXPECT_EQ(infoJson(again), back);
    std::string compressed = vor + ".gz";
    ASSERT_TRUE(writeGzipCopy(vor, compressed));
    EXPECT_EQ(infoJson(compressed), back);
}

// A document written from a VOR file writes its images beside it (the JPEG
// streams as they were) and names them, so the VOR file written from the
// document carries the same images; a document written into another folder
// names its images by paths that reach the same files.
TEST_F(EndToEnd, DocumentsKeepTheirImagesWhereverTheyAreWritten) {
    const std::string examples = FILTERHOST_EXAMPLES_DIR;
    const std::string first = dir.file("first.v3d");
    ASSERT_EQ(run({"convert", examples + "/textured.json", first}).status, 0);
    fs::create_directories(dir.file("sub/deeper"));
    const std::string document = dir.file("sub/scene.json");
    ProgramResult result = run({"convert", first, document});
    ASSERT_EQ(result.status, 0) << result.err;
    const json written = json::parse(readFileBytes(document));
    ASSERT_EQ(written["images"].size(), 1u);
    EXPECT_EQ(written["images"][0]["file"], "scene.images/Shape.jpg");
    const std::string image = readFileBytes(dir.file("sub/scene.images/Shape.jpg"));
    // An empty string is found at position 0 of any file, so without this guard the searches below
    // would pass with no image at all.
    ASSERT_GT(image.size(), 4u);
    EXPECT_NE(readFileBytes(first).find(image), std::string::npos)
        << "the stream of the MAPP chunk";

    // Moved on into another folder, read back and exported: the same images.
    const std::string moved = dir.file("sub/deeper/moved.json");
    ASSERT_EQ(run({"convert", document, moved}).status, 0);
    EXPECT_EQ(json::parse(readFileBytes(moved))["images"][0]["file"], "../scene.images/Shape.jpg");
    const std::string second = dir.file("second.v3d");
    ASSERT_EQ(run({"convert", moved, second}).status, 0);
    EXPECT_NE(readFileBytes(second).find(image), std::string::npos);

    // The example itself, written elsewhere, still finds its image.
    const std::string elsewhere = dir.file("sub/deeper/textured.json");
    ASSERT_EQ(run({"convert", examples + "/textured.json", elsewhere}).status, 0);
    result = run({"convert", elsewhere, dir.file("third.v3d")});
    EXPECT_EQ(result.status, 0);
    // An image that cannot be read gives a warning and leaves the status at 0, so the empty error
    // stream is the proof here.
    EXPECT_EQ(result.err, "") << "the image is found";
}

TEST_F(EndToEnd, ShapesArgumentChoosesWhatIsExported) {
    std::string vor = dir.file("cube.v3d");
    ASSERT_EQ(run({"convert", FILTERHOST_EXAMPLE, vor, "--shapes", "Cube"}).status, 0);
    json back = infoJson(vor);
    ASSERT_EQ(back["shapes"].size(), 1u);
    // Names come back as "Shape" from a VOR file, so the eight vertices are what identify the
    // cube.
    EXPECT_EQ(back["shapes"][0]["vertices"].size(), 8u);

    std::string empty = dir.file("empty.v3d");
    ASSERT_EQ(run({"convert", FILTERHOST_EXAMPLE, empty, "--shapes", ""}).status, 0);
    ProgramResult result = run({"info", empty});
    EXPECT_EQ(result.status, 0);
    EXPECT_THAT(result.out, HasSubstr("0 shapes:"));
    EXPECT_EQ(result.err, "filterhost: no shapes were read from " + empty + "\n");
}

TEST_F(EndToEnd, CinemaFileOpenWalksItAndBuildsNothing) {
    std::string c4d = dir.file("scene.c4d");
    ProgramResult result = run({"convert", FILTERHOST_EXAMPLE, c4d});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_GT(std::filesystem::file_size(c4d), 0u);
    // The loop deduces its element type from this list, and a bare inner brace list has no type,
    // so the vectors are spelled out.
    for (const std::vector<std::string> &command :
         {std::vector<std::string>{"info", c4d},
          std::vector<std::string>{"convert", c4d, dir.file("back.json")}}) {
        result = run(command);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err,
                  "filterhost: " + c4d + ": the Cinema4D filter reads no shapes from .c4d files\n");
    }
    EXPECT_THAT(run({"info", c4d}).out, HasSubstr("0 shapes:"));
}

TEST_F(EndToEnd, FiltersAreListedWithTheirAbilities) {
    ProgramResult result = run({"filters"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("RADedurar    VOR      .v3d   import,export\n"));
    // The line end closes the abilities column, so .c4d must be listed with export alone. That
    // agrees with the test above, where such a file opens but yields no shapes.
    EXPECT_THAT(result.out, HasSubstr(" .c4d   export\n"));
}

TEST_F(EndToEnd, ResourceIsWrittenByteForByte) {
    ProgramResult result = run({"filters", "--resource", "RADedurar"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The whole output is compared, CR LF line ends and the blank second line included, so a
    // translated or trimmed line break fails the test.
    EXPECT_EQ(result.out,
              "#SPEC -name ''RADedurar'' -realname ''VOR'' -export -import -ext ''.v3d'' "
              "-creator ''ttxt'' -type ''TEXT'' -scale 1.0 -X ''X'' -Y ''Y'' -Z ''Z''\r\n"
              "\r\n"
              "@@%000@@US@@???@@\r\n");
    result = run({"filters", "--resource", "Nothing"});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("no filter is named \"Nothing\""));
}

TEST_F(EndToEnd, FailedExportReportsTheHostAlert) {
    SKIP_WITHOUT_POSIX("a link to /dev/full");
    std::string full = dir.file("full.v3d");
    // Writes to /dev/full fail as on a full disk, and the link lends the device a name ending in
    // .v3d so that the VOR export is what writes to it.
    std::filesystem::create_symlink("/dev/full", full);
    ProgramResult result = run({"convert", FILTERHOST_EXAMPLE, full});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "filterhost: " + full + ": alert 5635: The file could not be written.\n");

    std::string missing = dir.file("no/such/dir.v3d");
    result = run({"convert", FILTERHOST_EXAMPLE, missing});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr(missing));
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(EndToEnd, UnreadableFilterInputFailsBeforeTheFilterRuns) {
    std::string folder = dir.file("folder.v3d");
    std::filesystem::create_directory(folder);
    // A directory can be opened on POSIX systems but not read as a file, so it exercises a
    // different failure from the absent path.
    for (const std::string &path : {dir.file("absent.v3d"), folder}) {
        ProgramResult result = run({"convert", path, dir.file("out.json")});
        EXPECT_EQ(result.status, 1) << path;
        EXPECT_THAT(result.err, HasSubstr("cannot read " + path + ": ")) << path;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.json")));
    }
}

TEST_F(EndToEnd, PluginDirectoryComesFromTheEnvironmentUnlessGiven) {
    TemporaryDirectory empty;
    testplatform::setEnvironment("FILTERHOST_PLUGINS", FILTERHOST_PLUGIN_DIR);
    ProgramResult fromEnvironment = runFilterhostProgram({"filters"});
    // The variable still names the good directory here, so finding no plug-ins shows that the
    // option replaces it and does not add to it.
    ProgramResult overridden = runFilterhostProgram({"--plugins", empty.path, "filters"});
    // Cleared at once, since the tests share one process and its environment would carry over to
    // programs started later.
    testplatform::setEnvironment("FILTERHOST_PLUGINS", nullptr);
    EXPECT_EQ(fromEnvironment.status, 0) << fromEnvironment.err;
    EXPECT_THAT(fromEnvironment.out, HasSubstr("RADedurar"));
    EXPECT_EQ(overridden.status, 1);
    EXPECT_THAT(overridden.err, HasSubstr("no plug-ins found"));
}

}  // namespace

#endif  // FILTERHOST_HAVE_PLUGINS
