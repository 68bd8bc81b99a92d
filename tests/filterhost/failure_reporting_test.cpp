// Failures as the user of filterhost sees them: damaged and foreign inputs
// (the message, the offset, the exit status, what --salvage keeps), memory
// running out, signals, file-size limits, outputs that are inputs, links,
// permission bits and backslashes, and the conventions of the command line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "run_program.h"
#include "test_platform.h"

#ifdef FILTERHOST_HAVE_PLUGINS

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Feeds filterhost damaged files, tight resource limits, signals and awkward paths, and compares
// its exit status, its messages and the names left in a temporary directory with what a user
// should see. Inputs are built byte by byte with Vor, so the offset in an expected message can be
// worked out by adding up chunk sizes. Most tests go through this helper and wait for the result.
// Those that need a limit or must interrupt the program take the same arguments from
// pluginArguments and use another launcher. With --quiet set, whatever still reaches the error
// stream is a warning, notice or failure.
ProgramResult run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--plugins", FILTERHOST_PLUGIN_DIR, "--quiet"});
    return runFilterhostProgram(arguments);
}

// Gives the same argument list as run but does not start anything, for runFilterhostLimited, which
// also takes limits, and startFilterhostProgram, which returns while the program is still running.
std::vector<std::string> pluginArguments(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--plugins", FILTERHOST_PLUGIN_DIR, "--quiet"});
    return arguments;
}

// The files a directory holds, by name.
std::vector<std::string> namesIn(const std::string &directory) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // A directory is iterated in no particular order, so the names are sorted to let tests compare
    // them with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

// ---- VOR bytes, big-endian ------------------------------------------------

class Vor {
   public:
    // Appends exactly four bytes, so the text must have at least four characters; that is why the
    // trailer is written "EOF " with a space. Like the other builders it returns the object, so a
    // file reads as one chain.
    Vor &tag(const char *text) {
        bytes_.append(text, 4);
        return *this;
    }
    // Writes the most significant byte first: i32(3) appends 00 00 00 03. The value is shifted as
    // unsigned so that negative numbers keep their bit pattern.
    Vor &i32(int32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes_.push_back(char((uint32_t(value) >> shift) & 0xFF));
        return *this;
    }
    // Copies the bits of the float unchanged into an integer, which then goes out in the same byte
    // order: 1.0f is 3F800000 and is written 3F 80 00 00.
    Vor &f32(float value) {
        int32_t bits;
        std::memcpy(&bits, &value, 4);
        return i32(bits);
    }
    Vor &header() { return tag("AVOR").i32(1); }
    // Nine floats in the pattern 0, 1, 0 three times over. With its tag the chunk takes 4 + 36 =
    // 40 bytes, which after the 8 bytes of the header puts the first shape at byte 48.
    Vor &view() {
        tag("VIEW");
        for (int i = 0; i < 9; ++i) f32(float(i % 3 == 1));
        return *this;
    }
    // Eight bytes with the tag. The first three colour bytes, hexadecimal 10, 20 and 30, are the
    // (16, 32, 48) that info prints for such a shape.
    Vor &colour() { return tag("COLR").i32(0x102030FF); }
    // A triangle whose one face has the given indices.
    Vor &triangle(int32_t a = 0, int32_t b = 1, int32_t c = 2) {
        // The counts announce 3 vertices, 1 face and 4 words of face list, the words being the
        // corner count 3 and three indices. Valid indices are 0 to 2, so a caller passing 3 makes
        // a face that does not fit. The bytes written come to 76: tag and size 8, counts 16,
        // vertices 36, face list 16.
        tag("GEOM").i32(64).i32(3).i32(1).i32(4).i32(0);
        for (float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) f32(v);
        return i32(3).i32(a).i32(b).i32(c);
    }
    // A complete record of 4 + 8 + 76 + 4 = 92 bytes. The offsets expected by the tests depend on
    // this length, so a change to colour or triangle moves them too.
    Vor &shape() { return tag("SHAP").colour().triangle().tag("ESHA"); }
    // Drops bytes from the end to imitate a file cut short. The amount must not exceed what has
    // been written, because the unsigned subtraction would wrap to a huge size.
    Vor &cut(std::size_t bytes) {
        bytes_.resize(bytes_.size() - bytes);
        return *this;
    }
    std::size_t size() const { return bytes_.size(); }
    const std::string &bytes() const { return bytes_; }

   private:
    std::string bytes_;
};

// Header and view (48 bytes), one whole shape (48 to 140), then a second
// shape record with its colour (140 to 152): the chunk at fault follows at
// byte 152 and belongs to the second shape, so two shapes are kept.
constexpr std::size_t kFaultAt = 152;

// Leaves the second shape record open, without its ESHA, so that a caller can append the chunk at
// fault straight after the colour. It returns a fresh object, which callers may extend or cut
// without affecting each other.
Vor twoShapesSoFar() {
    Vor v;
    v.header().view().shape().tag("SHAP").colour();
    return v;
}

std::string gzip(const std::string &bytes) {
    // compressBound allows for the smaller zlib wrapper; the extra 64 bytes leave room for the
    // gzip header and trailer, so a single deflate call can finish the stream.
    std::string compressed(compressBound(uLong(bytes.size())) + 64, '\0');
    z_stream stream{};
    // Adding 16 to the window bits of 15 makes zlib write a gzip wrapper in place of its own.
    deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(compressed.data());
    stream.avail_out = uInt(compressed.size());
    deflate(&stream, Z_FINISH);
    compressed.resize(stream.total_out);
    deflateEnd(&stream);
    return compressed;
}

// Many whole shapes (each 92 bytes) then a trailer; compressed, the stream
// is damaged two thirds of the way in, well after its first 16000 bytes.
std::string damagedGzip() {
    Vor v;
    v.header().view();
    // The third index runs through 0, 1 and 2, which varies the data while staying within the
    // three vertices. The shapes are therefore valid, and the only damage is in the compressed
    // stream.
    for (int i = 0; i < 3000; ++i) v.tag("SHAP").colour().triangle(0, 1, i % 3).tag("ESHA");
    std::string compressed = gzip(v.tag("EOF ").bytes());
    // An exclusive or with a nonzero value changes each of the 16 bytes for certain, whatever it
    // held before.
    for (std::size_t i = compressed.size() * 2 / 3; i < compressed.size() * 2 / 3 + 16; ++i)
        compressed[i] = char(compressed[i] ^ 0x5A);
    return compressed;
}

// One row of the table, run through three tests: plain convert, salvage and info. shapesKept also
// decides how message is compared: at 0 or more the message is the complete line, below 0 just its
// beginning. It counts the shapes in the salvaged document, so one whole shape and one kept in
// part make 2.
struct DamagedCase {
    const char *label;
    const char *fileName;
    std::string bytes;
    std::string message;  // after "filterhost: PATH: "
    int shapesKept;       // -1: not checked exactly (only that some were)
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter; the
// short label then stands in for a dump of the structure.
void PrintTo(const DamagedCase &c, std::ostream *os) { *os << c.label; }

// Builds the message for damage with no partly kept shape. Only a count of 1 takes the singular,
// so 0 gives "(0 shapes kept)".
std::string at(std::size_t offset, const std::string &reason, int kept) {
    return "damaged at byte " + std::to_string(offset) + ": " + reason + " (" +
           std::to_string(kept) + (kept == 1 ? " shape kept)" : " shapes kept)");
}

// The record at fault reaches the scene too, kept in part.
std::string inPart(std::size_t offset, const std::string &reason, int whole) {
    // The count passed in leaves out the partial shape, which the text adds itself: 1 gives "(1
    // shape kept whole, 1 in part)".
    return "damaged at byte " + std::to_string(offset) + ": " + reason + " (" +
           std::to_string(whole) + (whole == 1 ? " shape" : " shapes") + " kept whole, 1 in part)";
}

// The expected offset is where the damaged chunk starts, not where the data run out. A colour cut
// by 2 bytes is therefore reported at 152 - 8 = 144, where its tag stands, and a cut view at 8,
// right after the header. When a whole chunk is absent the offset is the end of the file: 48 + 92
// = 140 for the lost trailer. Files that cannot be recognised at all, and damaged compressed
// streams, have no offset in their message.
const DamagedCase kDamagedCases[] = {
    {"BadFaceIndex", "scene.v3d",
     twoShapesSoFar().triangle(0, 1, 3).tag("ESHA").tag("EOF ").bytes(),
     inPart(kFaultAt, "GEOM: face list does not fit the vertices", 1), 2},
    {"CutInsideMesh", "scene.v3d", twoShapesSoFar().triangle().cut(10).bytes(),
     inPart(kFaultAt, "GEOM: data end inside the chunk", 1), 2},
    {"CutInsideColour", "scene.v3d", twoShapesSoFar().cut(2).bytes(),
     inPart(kFaultAt - 8, "COLR: data end inside the chunk", 1), 2},
    {"CutInsidePatch", "scene.v3d",
     twoShapesSoFar().tag("NURB").i32(124).i32(2).i32(2).i32(4).i32(4).i32(1).i32(3).bytes(),
     inPart(kFaultAt, "NURB: data end inside the chunk", 1), 2},
    {"CutInsideMapping", "scene.v3d", twoShapesSoFar().tag("MAPP").i32(1).i32(2).bytes(),
     inPart(kFaultAt, "MAPP: data end inside the chunk", 1), 2},
    {"CutInsideTexture", "scene.v3d", twoShapesSoFar().tag("TX2D").i32(1).bytes(),
     inPart(kFaultAt, "TX2D: data end inside the chunk", 1), 2},
    {"CutInsideView", "scene.v3d", Vor().header().view().cut(20).bytes(),
     at(8, "VIEW: data end inside the chunk", 0), 0},
    {"CutInsideAnimation", "scene.v3d",
     Vor().header().view().tag("ANIM").i32(1).i32(2).tag("MOVE").i32(0).bytes(),
     at(48, "ANIM: data end inside the chunk", 0), 0},
    {"CutBeforeShapeEnd", "scene.v3d", twoShapesSoFar().bytes(),
     inPart(kFaultAt, "file cut short", 1), 2},
    {"CutBeforeTrailer", "scene.v3d", Vor().header().view().shape().bytes(),
     at(140, "file cut short", 1), 1},
    {"ForeignFile", "notes.v3d", "These are my notes, not a scene.\n", "not a VOR file", 0},
    {"EmptyFile", "empty.v3d", "", "not a VOR file", 0},
    {"CutCompressedStream", "scene.v3d.gz", gzip(twoShapesSoFar().bytes()).substr(0, 20),
     "compressed data damaged (0 shapes kept)", 0},
    {"DamagedCompressedStream", "scene.v3d.gz", damagedGzip(), "compressed data damaged (", -1},
};

class DamagedInput : public ::testing::TestWithParam<DamagedCase> {
   protected:
    void SetUp() override {
        input = dir.file(GetParam().fileName);
        writeFileBytes(input, GetParam().bytes);
    }
    void expectMessage(const std::string &err, const std::string &prefix) {
        const std::string expected = "filterhost: " + prefix + input + ": " + GetParam().message;
        // An exact comparison, line end included, also proves that nothing else was printed. Where
        // the kept count is not fixed, the text after the opening words is left open.
        if (GetParam().shapesKept >= 0)
            EXPECT_EQ(err, expected + "\n");
        else
            EXPECT_THAT(err, StartsWith(expected));
    }
    int shapesIn(const std::string &document) {
        return int(nlohmann::json::parse(readFileBytes(document))["shapes"].size());
    }

    TemporaryDirectory dir;
    std::string input;
};

TEST_P(DamagedInput, ConvertFailsAndWritesNothing) {
    ProgramResult result = run({"convert", input, dir.file("out.json")});
    EXPECT_EQ(result.status, 1);
    expectMessage(result.err, "");
    EXPECT_FALSE(fs::exists(dir.file("out.json")));
    // The directory held just the input, so a single name means that neither an output nor a
    // temporary file remains.
    EXPECT_EQ(namesIn(dir.path).size(), 1u) << "a temporary file was left";
}

TEST_P(DamagedInput, SalvageWritesWhatWasKeptWithAWarning) {
    ProgramResult result = run({"convert", "--salvage", input, dir.file("out.json")});
    // With nothing kept, --salvage has to fail like a plain convert, but with its own ending to
    // the message and without the "warning: " prefix.
    if (GetParam().shapesKept == 0) {
        // Nothing at all kept: nothing to salvage, and nothing written.
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "filterhost: " + input + ": " + GetParam().message +
                                  "; nothing was kept to salvage, nothing written\n");
        EXPECT_EQ(namesIn(dir.path).size(), 1u);
        return;
    }
    EXPECT_EQ(result.status, 0);
    expectMessage(result.err, "warning: ");
    ASSERT_TRUE(fs::exists(dir.file("out.json")));
    if (GetParam().shapesKept >= 0)
        EXPECT_EQ(shapesIn(dir.file("out.json")), GetParam().shapesKept);
    else
        EXPECT_GT(shapesIn(dir.file("out.json")), 100) << "the shapes before the damage are lost";
}

TEST_P(DamagedInput, InfoPrintsWhatWasKeptThenFails) {
    ProgramResult result = run({"info", input});
    EXPECT_EQ(result.status, 1);
    expectMessage(result.err, "");
    if (GetParam().shapesKept >= 0) {
        const int n = GetParam().shapesKept;
        // The leading line break anchors the count, so "2 shapes:" cannot be satisfied by the end
        // of "12 shapes:".
        EXPECT_THAT(result.out,
                    HasSubstr("\n" + std::to_string(n) + (n == 1 ? " shape:" : " shapes:")));
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, DamagedInput, ::testing::ValuesIn(kDamagedCases),
                         [](const ::testing::TestParamInfo<DamagedCase> &info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them to be distinct, which a new row's label must
                             // respect.
                             return std::string(info.param.label);
                         });

TEST(DamagedInputs, EveryDamagedInputIsNamedAndTheGoodOnesStillRead) {
    TemporaryDirectory dir;
    std::string good = dir.file("good.v3d"), bad = dir.file("bad.v3d");
    writeFileBytes(good, Vor().header().view().shape().tag("EOF ").bytes());
    writeFileBytes(bad, twoShapesSoFar().triangle(0, 1, 3).bytes());
    // The damaged file is given twice around the good one: 2 + 1 + 2 shapes make the 5 expected
    // below, and its message appears once per mention. Reading thus goes on after a failure, while
    // the exit status still records it.
    ProgramResult result = run({"info", bad, good, bad});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.out, HasSubstr("\n5 shapes:"));
    const std::string line = "filterhost: " + bad + ": " +
                             inPart(kFaultAt, "GEOM: face list does not fit the vertices", 1) +
                             "\n";
    EXPECT_EQ(result.err, line + line);
}

TEST(DamagedInputs, WellFormedFileWithoutShapesIsANotice) {
    TemporaryDirectory dir;
    std::string empty = dir.file("empty.v3d");
    // The trailer right after the view makes this a complete file that happens to hold no shapes.
    // That is why it succeeds with a notice and still writes its output, unlike the files cut
    // short above.
    writeFileBytes(empty, Vor().header().view().tag("EOF ").bytes());
    ProgramResult result = run({"convert", empty, dir.file("out.json")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "filterhost: no shapes were read from " + empty + "\n");
    EXPECT_TRUE(fs::exists(dir.file("out.json")));
}

// Damage the records' grammar passes over is still said at its byte: one
// flipped bit in "SHAP" ends the records there.
TEST(DamagedInputs, StrayTopLevelTagIsDamageAtItsByte) {
    TemporaryDirectory dir;
    const std::string input = dir.file("flipped.v3d");
    writeFileBytes(input, Vor()
                              .header()
                              .view()
                              .shape()
                              .tag("XHAP")
                              .colour()
                              .triangle()
                              .tag("ESHA")
                              .tag("EOF ")
                              .bytes());
    // The stray tag stands where the second shape should begin, at 48 + 92 = 140. What follows it
    // would be a whole shape, but reading stops at the tag, so info and salvage both end up with 1
    // shape.
    const std::string message =
        input + ": damaged at byte 140: \"XHAP\" where a shape record or the end should stand\n";
    ProgramResult info = run({"info", input});
    EXPECT_EQ(info.status, 1);
    EXPECT_THAT(info.out, HasSubstr("\n1 shape:"));
    EXPECT_EQ(info.err, "filterhost: " + message);
    ProgramResult salvage = run({"convert", "--salvage", input, dir.file("out.json")});
    EXPECT_EQ(salvage.status, 0);
    EXPECT_EQ(salvage.err, "filterhost: warning: " + message);
    EXPECT_EQ(nlohmann::json::parse(readFileBytes(dir.file("out.json")))["shapes"].size(), 1u);
}

// A mesh cut short keeps its vertices and the complete faces among them;
// info marks the shape kept in part.
TEST(DamagedInputs, MeshCutShortKeepsItsVerticesAndCompleteFaces) {
    TemporaryDirectory dir;
    const std::string input = dir.file("cut.v3d");
    Vor v = twoShapesSoFar();
    // The declared size of 96 is 16 bytes of counts, 48 for 4 vertices of three floats and 32 for
    // 8 words of face list.
    v.tag("GEOM").i32(16 + 12 * 4 + 4 * 8).i32(4).i32(2).i32(8).i32(0);
    for (int i = 0; i < 12; ++i) v.f32(float(i));
    // Only 6 of the 8 announced words follow: the face 3, 0, 1, 2 is complete, while the second
    // has its count and one index. Hence info shows 4 vertices but 1 face.
    v.i32(3).i32(0).i32(1).i32(2).i32(3).i32(1);
    writeFileBytes(input, v.bytes());
    ProgramResult result = run({"info", input});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.out, HasSubstr("4 vertices, 1 face, colour (16, 32, 48), kept in part\n"));
    EXPECT_EQ(result.err, "filterhost: " + input + ": " +
                              inPart(kFaultAt, "GEOM: data end inside the chunk", 1) + "\n");
}

TEST(DamagedInputs, SalvageKeepsTheGoodInputsAndFailsOnlyWhenNothingWasKept) {
    TemporaryDirectory dir;
    const std::string good = dir.file("good.v3d"), empty = dir.file("empty.v3d");
    writeFileBytes(good, Vor().header().view().shape().tag("EOF ").bytes());
    writeFileBytes(empty, "");
    // The unusable input comes first, which shows that it does not stop the good one after it from
    // being read; its failure is reduced to a warning.
    ProgramResult result = run({"convert", "--salvage", empty, good, dir.file("out.json")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "filterhost: warning: " + empty + ": not a VOR file\n");
    EXPECT_TRUE(fs::exists(dir.file("out.json")));
    // Shapes without geometry are nothing to salvage either.
    const std::string hollow = dir.file("hollow.v3d");
    // Two shape records reach the reader here, the first closed and the second cut off after its
    // tag, but neither has a mesh or patch. Salvage must therefore go by geometry and not by the
    // number of records.
    writeFileBytes(hollow,
                   Vor().header().view().tag("SHAP").colour().tag("ESHA").tag("SHAP").bytes());
    result = run({"convert", "--salvage", hollow, dir.file("hollow.json")});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("; nothing was kept to salvage, nothing written\n"));
    EXPECT_FALSE(fs::exists(dir.file("hollow.json")));
}

// What the filter warns of reaches the user with the file it came from.
TEST(DamagedInputs, FilterWarningsNameTheirFile) {
    TemporaryDirectory dir;
    const std::string input = dir.file("odd.v3d");
    Vor v;
    v.header().view().tag("SHAP").tag("PADS").tag("MAPP");
    for (int i = 0; i < 20; ++i) v.i32(0);
    // The 4 is the length of the image data and "JUNK" those four bytes, so JUNK counts as a JPEG
    // that does not decode, not as a tag. That leaves the two PADS, one on either side of MAPP, as
    // the 2 unknown tags in the message.
    v.i32(4).tag("JUNK").tag("PADS").colour().triangle().tag("ESHA").tag("EOF ");
    writeFileBytes(input, v.bytes());
    ProgramResult result = run({"convert", input, dir.file("out.json")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "filterhost: warning: " + input +
                              ": image texture of material \"Shape\": the JPEG data do not decode\n"
                              "filterhost: warning: " +
                              input + ": 2 unknown tags inside shape records passed over\n");
}

// ---- memory --------------------------------------------------------------

// A document of `shapes` grids of n x n vertices.
std::string gridDocument(int n, int shapes) {
    std::ostringstream out;
    out << "{\"shapes\": [";
    for (int s = 0; s < shapes; ++s) {
        out << (s ? "," : "") << "{\"name\": \"Grid\", \"vertices\": [";
        for (int i = 0; i < n * n; ++i)
            out << (i ? "," : "") << "[" << i % n << "," << i / n << "," << s << "]";
        out << "], \"faces\": [";
        // Vertices are numbered row by row, so the cell at (x, y) has corners y*n+x and its right,
        // diagonal and lower neighbours. For n = 3 the first face is 0, 1, 4, 3. A grid has (n-1)
        // * (n-1) faces, none when n is 1.
        for (int y = 0; y + 1 < n; ++y)
            for (int x = 0; x + 1 < n; ++x)
                out << (x || y ? "," : "") << "[" << y * n + x << "," << y * n + x + 1 << ","
                    << (y + 1) * n + x + 1 << "," << (y + 1) * n + x << "]";
        out << "]}";
    }
    out << "]}";
    return out.str();
}

class LargeScene : public ::testing::Test {
   protected:
    // Makes the two large inputs once for the suite, since building them for each test would be
    // slow. SignalDuringExport inherits this function, so GoogleTest runs it again for that suite,
    // after the earlier one has deleted its folder. The eight grids of 150 x 150 hold 180000
    // vertices in total.
    static void SetUpTestSuite() {
        folder = new TemporaryDirectory;
        document = folder->file("large.json");
        writeFileBytes(document, gridDocument(150, 8));
        vor = folder->file("large.v3d");
        ProgramResult made = run({"convert", document, vor});
        ASSERT_EQ(made.status, 0) << made.err;
    }
    static void TearDownTestSuite() { delete folder; }

    static TemporaryDirectory *folder;
    static std::string document, vor;
    // Outputs go here, apart from the shared inputs, so that an empty listing means the program
    // left nothing behind.
    TemporaryDirectory dir;
};

TemporaryDirectory *LargeScene::folder = nullptr;
std::string LargeScene::document, LargeScene::vor;

// Under an address-space limit every conversion either succeeds or says that
// memory ran out, exits 1 and leaves no file: never an abort.
TEST_F(LargeScene, AddressSpaceLimitIsReportedNeverAnAbort) {
    SKIP_WITHOUT_POSIX("an address-space limit (setrlimit)");
    if (underMemoryChecker()) GTEST_SKIP() << "an address-space limit measures the checker here";
    int outOfMemory = 0, done = 0;
    for (const std::string &input : {document, vor}) {
        for (const char *extension : {".v3d", ".json", ".c4d"}) {
            // Seven limits from 30 to 270 MB for two inputs and three formats make 42 runs. The
            // steps are meant to cross the point where memory suffices, wherever it lies for a
            // given conversion.
            for (long long megabytes = 30; megabytes <= 270; megabytes += 40) {
                SCOPED_TRACE(input + " to " + extension + " in " + std::to_string(megabytes) +
                             " MB");
                const std::string out = dir.file(std::string("out") + extension);
                ProgramResult result =
                    runFilterhostLimited(pluginArguments({"convert", input, out}),
                                         ProgramLimits{megabytes << 20, -1, -1});
                // Any other status, such as one above 128 from an abort signal, stops the test at
                // once with the program's own message.
                ASSERT_TRUE(result.status == 0 || result.status == 1)
                    << "status " << result.status << ": " << result.err;
                if (result.status == 1) {
                    ++outOfMemory;
                    EXPECT_THAT(result.err, HasSubstr("out of memory"));
                    EXPECT_THAT(result.err, Not(HasSubstr("terminate")));
                    EXPECT_TRUE(namesIn(dir.path).empty()) << "a file was left";
                } else {
                    ++done;
                    // The output has to go before the next run, because a failing run is checked
                    // by finding the directory empty.
                    fs::remove(out);
                }
            }
        }
    }
    // Both outcomes must have occurred; otherwise the limits would all lie on one side of the
    // threshold and the loop would have proved nothing about the other.
    EXPECT_GT(outOfMemory, 0);
    EXPECT_GT(done, 0);
}

// A PNG of width x height black RGB pixels (a few hundred kilobytes for
// hundreds of megabytes of pixels).
std::string blackPng(uint32_t width, uint32_t height) {
    const auto word = [](std::string &out, uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((value >> shift) & 0xff));
    };
    const auto chunk = [&](std::string &out, const char *type, const std::string &data) {
        // In a PNG chunk the length counts the data alone, while the checksum covers the type and
        // the data together, so the two are taken from different strings.
        word(out, uint32_t(data.size()));
        const std::string body = std::string(type, 4) + data;
        out += body;
        word(out,
             uint32_t(crc32(0, reinterpret_cast<const Bytef *>(body.data()), uInt(body.size()))));
    };
    std::string header;
    word(header, width);
    word(header, height);
    // The explicit length keeps the zero bytes, which would otherwise end the literal early.
    header += std::string("\x08\x02\x00\x00\x00", 5);
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, 9), Z_OK);
    // A row is one filter byte followed by three bytes per pixel, so 12000 pixels take 36001
    // bytes. The same row is fed again for each line, which keeps the memory used here small.
    std::string row(1 + 3 * size_t(width), '\0'), compressed;
    char buffer[65536];
    // The loop makes one pass more than there are rows. That last pass has no input and asks
    // deflate to finish, which writes out what it still holds and ends the stream.
    for (uint32_t y = 0; y <= height; ++y) {
        stream.next_in = reinterpret_cast<Bytef *>(row.data());
        stream.avail_in = y < height ? uInt(row.size()) : 0;
        const int flush = y < height ? Z_NO_FLUSH : Z_FINISH;
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            compressed.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", compressed);
    chunk(png, "IEND", "");
    return png;
}

// An image that cannot be loaded for lack of memory is named in a warning,
// and the output fails (exit 1, nothing written), through another format's
// writer as through the filter's export; a missing image stays a warning.
TEST(ImageOutOfMemory, FailsTheOutputInEveryWriter) {
    SKIP_WITHOUT_POSIX("an address-space limit (setrlimit), the other formats' writers");
    if (underMemoryChecker()) GTEST_SKIP() << "an address-space limit measures the checker here";
    TemporaryDirectory dir;
    // The pixels need 12000 * 12000 * 3 = 432000000 bytes, more than the whole limit of 400 MB set
    // below (419430400 bytes). The load is thus bound to fail, while the rest of the program has
    // ample room.
    writeFileBytes(dir.file("big.png"), blackPng(12000, 12000));  // 432 MB of pixels
    nlohmann::json scene = nlohmann::json::parse(
        readFileBytes(std::string(FILTERHOST_EXAMPLES_DIR) + "/textured.json"));
    scene["images"][0]["file"] = "big.png";
    writeFileBytes(dir.file("big.json"), scene.dump());
    scene["images"][0]["file"] = "missing.png";
    writeFileBytes(dir.file("missing.json"), scene.dump());
    for (const char *extension : {".obj", ".v3d"}) {
        SCOPED_TRACE(extension);
        const std::string out = dir.file(std::string("out") + extension);
        ProgramResult result =
            runFilterhostLimited(pluginArguments({"convert", dir.file("big.json"), out}),
                                 ProgramLimits{400LL << 20, -1, -1});
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_THAT(result.err, HasSubstr("warning: image \"checker\": cannot read"));
        EXPECT_THAT(result.err, HasSubstr(out + ": out of memory"));
        // Exactly the three prepared inputs may remain, so a partial output, a temporary file or
        // any companion file would show up here.
        EXPECT_EQ(namesIn(dir.path),
                  (std::vector<std::string>{"big.json", "big.png", "missing.json"}));

        result = runFilterhostLimited(pluginArguments({"convert", dir.file("missing.json"), out}),
                                      ProgramLimits{-1, -1, -1});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_THAT(result.err, HasSubstr("missing.png (written without pixels)"));
        // Removes by prefix and not by the one output name, so that files written beside the
        // output go too and the next format starts from the three inputs.
        for (const std::string &name : namesIn(dir.path))
            if (name.starts_with("out")) fs::remove(dir.file(name));
    }
}

// ---- signals and limits ---------------------------------------------------

class SignalDuringExport : public LargeScene,
                           public ::testing::WithParamInterface<testplatform::SignalCase> {};

TEST_P(SignalDuringExport, RemovesTheTemporaryFileAndExitsWith128PlusTheSignal) {
    SKIP_WITHOUT_POSIX("signals sent to another process (kill)");
    const int signal = GetParam().number;
    const std::string out = dir.file("out.v3d");
    // The program is stopped once its temporary file exists; while it
    // holds still, the folder shows whether the export is under way (the
    // temporary file only) or already done (the output in place: tried
    // again).  The signal is sent to the stopped program, which takes it
    // before it runs on.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Returns a process id without waiting, so the test can watch the folder while the program
        // works. finishProgram later collects the exit status, also for attempts that are thrown
        // away.
        const int pid = startFilterhostProgram(pluginArguments({"convert", vor, out}));
        ASSERT_GT(pid, 0);
        std::vector<std::string> names;
        // Polls every 200 microseconds for up to 100000 rounds, about 20 seconds at least. If
        // nothing appears, the attempt counts as not under way and is repeated.
        for (int wait = 0; wait < 100000 && names.empty(); ++wait) {
            names = namesIn(dir.path);
            if (names.empty()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const bool held = testplatform::holdProgram(pid);
        // The folder is listed again once the program is held, since it may have moved on between
        // the first sighting and the stop.
        names = namesIn(dir.path);
        const bool underWay = held && names.size() == 1 && names[0] != "out.v3d";
        if (underWay) testplatform::sendSignal(pid, signal);
        testplatform::releaseProgram(pid);
        const int status = finishProgram(pid);
        if (!underWay) {
            fs::remove(out);
            continue;
        }
        EXPECT_EQ(status, 128 + signal);
        EXPECT_TRUE(namesIn(dir.path).empty()) << "the signal left a file";
        return;
    }
    // Missing the right moment 20 times says nothing about signal handling, so the test is
    // skipped, not failed.
    GTEST_SKIP() << "the export ended each time before it could be stopped";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringExport,
                         ::testing::ValuesIn(testplatform::endingSignals()),
                         [](const ::testing::TestParamInfo<testplatform::SignalCase> &info) {
                             return std::string(info.param.name);
                         });

// The VOR filter's JPEG temporary lives in filterhost's private folder in
// $TMPDIR: a signal while it exists removes it with the folder.
class SignalDuringImageExport : public ::testing::TestWithParam<testplatform::SignalCase> {
   protected:
    // A 2048 x 2048 image for the scene, rendered once.
    static void SetUpTestSuite() {
        // Rendered once and shared by the signal cases. The result of this run is not checked
        // here; the test itself asserts that the image exists before copying it.
        images = new TemporaryDirectory;
        runFilterhostProgram(
            {"texture", images->file("checker.png"), "--size", "2048x2048", "--pattern", "7"});
    }
    static void TearDownTestSuite() { delete images; }
    static TemporaryDirectory *images;
};

TemporaryDirectory *SignalDuringImageExport::images = nullptr;

TEST_P(SignalDuringImageExport, RemovesTheJpegTemporaryAndItsFolder) {
    SKIP_WITHOUT_POSIX("signals sent to another process (kill)");
    const int signal = GetParam().number;
    TemporaryDirectory dir;
    const std::string temporaries = dir.file("tmp");
    fs::create_directory(temporaries);
    fs::copy_file(std::string(FILTERHOST_EXAMPLES_DIR) + "/textured.json",
                  dir.file("textured.json"));
    ASSERT_TRUE(fs::exists(images->file("checker.png")));
    fs::copy_file(images->file("checker.png"), dir.file("checker.png"));
    const char *saved = std::getenv("TMPDIR");
    // The value is copied before the variable is changed, because the pointer from getenv need not
    // stay valid afterwards. From then on the pointer only tells whether the variable was set.
    const std::string savedValue = saved ? saved : "";
    testplatform::setEnvironment("TMPDIR", temporaries.c_str());
    const std::string out = dir.file("out.v3d");
    // A file inside the private folder is the JPEG temporary.
    auto jpegTemporaryExists = [&] {
        for (const auto &folder : fs::directory_iterator(temporaries))
            if (fs::is_directory(folder.path()) && !fs::is_empty(folder.path())) return true;
        return false;
    };
    bool tried = false;
    int status = -1;
    for (int attempt = 0; attempt < 20 && !tried; ++attempt) {
        const int pid =
            startFilterhostProgram(pluginArguments({"convert", dir.file("textured.json"), out}));
        ASSERT_GT(pid, 0);
        bool seen = false;
        // Waits without sleeping, as the temporary may exist only briefly. An output already in
        // place also ends the wait, because the image has been dealt with by then.
        for (int wait = 0; wait < 100000 && !seen && !fs::exists(out); ++wait)
            seen = jpegTemporaryExists();
        const bool held = testplatform::holdProgram(pid);
        // Looked for again while the program is held: the file seen a moment ago may be gone, and
        // a signal sent then would test nothing.
        tried = held && jpegTemporaryExists();
        if (tried) testplatform::sendSignal(pid, signal);
        testplatform::releaseProgram(pid);
        status = finishProgram(pid);
        // A finished output left in place would end the next attempt's wait before it began.
        fs::remove(out);
    }
    // Restored before the skip and the checks below, so that no outcome of theirs leaves later
    // tests with a deleted folder as TMPDIR.
    testplatform::setEnvironment("TMPDIR", saved ? savedValue.c_str() : nullptr);
    if (!tried) GTEST_SKIP() << "the JPEG temporary was never seen";
    EXPECT_EQ(status, 128 + signal);
    EXPECT_TRUE(namesIn(temporaries).empty()) << "the signal left the JPEG temporary";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringImageExport,
                         ::testing::ValuesIn(testplatform::endingSignals()),
                         [](const ::testing::TestParamInfo<testplatform::SignalCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(Signals, ClosedPipeEndsTheProgramQuietly) {
    SKIP_WITHOUT_POSIX("SIGPIPE");
    int ends[2];
    ASSERT_TRUE(testplatform::makePipe(ends));
    // With the only reading end closed before the program starts, its first write to the pipe
    // raises SIGPIPE.
    close(ends[0]);
    ProgramResult result = runFilterhostLimited(
        pluginArguments({"info", "--json", FILTERHOST_EXAMPLE}), ProgramLimits{-1, -1, ends[1]});
    // The program was given the writing end as its output through the limits; this closes the
    // test's own copy.
    close(ends[1]);
    EXPECT_EQ(result.status, 128 + testplatform::kBrokenPipeSignal);
    EXPECT_EQ(result.err, "");
}

TEST(Limits, FileSizeLimitIsAWriteErrorThatLeavesNoFile) {
    SKIP_WITHOUT_POSIX("a file-size limit (setrlimit)");
    if (underValgrind()) GTEST_SKIP() << "the limit would cut the checker's own log";
    TemporaryDirectory dir;
    for (const char *extension : {".v3d", ".c4d", ".json"}) {
        SCOPED_TRACE(extension);
        const std::string out = dir.file(std::string("out") + extension);
        // The second limit is a file size of 100 bytes. Passing such a limit normally raises
        // SIGXFSZ, whose default action ends the process, so status 1 with a message shows that
        // the failed write was reported instead.
        ProgramResult result = runFilterhostLimited(
            pluginArguments({"convert", FILTERHOST_EXAMPLE, out}), ProgramLimits{-1, 100, -1});
        EXPECT_EQ(result.status, 1);
        // The document writer passes on the system's reason, while the two filter exports report
        // through the host's alert, so the same failure has two wordings.
        if (std::string(extension) == ".json")
            EXPECT_EQ(result.err, "filterhost: cannot write " + out + ": File too large\n");
        else
            EXPECT_EQ(result.err,
                      "filterhost: " + out + ": alert 5635: The file could not be written.\n");
        EXPECT_TRUE(namesIn(dir.path).empty());
    }
}

// ---- inputs that are not files ---------------------------------------------

// A named pipe (no writer: a blocking open would wait for ever, and the
// test's own time-out is the guard) or a device given as an input is
// refused at once in every command and format, and nothing is written.
TEST(Inputs, APipeOrADeviceIsRefusedAtOnceAndNothingIsWritten) {
    TemporaryDirectory dir;
    if (!testplatform::makeFifo(dir.file("pipe.v3d"))) GTEST_SKIP() << "no named pipes here";
    for (const char *name : {"pipe.json", "pipe.c4d", "pipe.v3d.gz"})
        ASSERT_TRUE(testplatform::makeFifo(dir.file(name)));
    const std::string good = dir.file("good.json");
    writeFileBytes(good, readFileBytes(FILTERHOST_EXAMPLE));
    const std::string out = dir.file("out.v3d");
    const std::string refusal = ": not a regular file (a pipe or a device)\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
    };
    // The third case puts a good input before the pipe, which shows that one unusable input
    // refuses the whole conversion even when another could be read.
    std::vector<Case> cases = {
        {{"convert", dir.file("pipe.v3d"), dir.file("out.json")}, dir.file("pipe.v3d")},
        {{"convert", dir.file("pipe.json"), out}, dir.file("pipe.json")},
        {{"convert", good, dir.file("pipe.c4d"), out}, dir.file("pipe.c4d")},
        {{"info", dir.file("pipe.v3d.gz")}, dir.file("pipe.v3d.gz")},
        {{"info", "--json", dir.file("pipe.json")}, dir.file("pipe.json")},
    };
    if (fs::exists("/dev/zero"))
        cases.push_back({{"--from", "v3d", "convert", "/dev/zero", out}, "/dev/zero"});
    // Standard input is /dev/null in these runs, a device (redirected from a
    // file, it would be read).
    if (fs::exists("/dev/stdin"))
        cases.push_back({{"--from", "json", "info", "/dev/stdin"}, "/dev/stdin"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments[c.arguments.size() > 2 ? 1 : 0] + " " + c.input);
        ProgramResult result = run(c.arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "filterhost: cannot read " + c.input + refusal);
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(namesIn(dir.path), (std::vector<std::string>{"good.json", "pipe.c4d", "pipe.json",
                                                           "pipe.v3d", "pipe.v3d.gz"}));
    // Where each input is read on its own, the pipe fails and the others
    // are read.
    ProgramResult summary = run({"info", "--summary", dir.file("pipe.v3d"), good});
    EXPECT_EQ(summary.status, 1);
    EXPECT_EQ(summary.err, "filterhost: cannot read " + dir.file("pipe.v3d") + refusal);
    EXPECT_THAT(summary.out, HasSubstr(good + ": "));
    // A batch names the pipe among its failures and converts the rest.
    const std::string folder = dir.file("batch");
    std::vector<std::string> batchArguments = {"batch", dir.file("pipe.v3d"), good, folder, "--to",
                                               ".v3d"};
    // No address-space limit a conversion under a memory checker (whose
    // own reservations would pass it).
    if (underMemoryChecker()) batchArguments.insert(batchArguments.end(), {"--memory", "0"});
    ProgramResult batch = run(batchArguments);
    EXPECT_EQ(batch.status, 1);
    EXPECT_THAT(batch.err, HasSubstr("cannot read " + dir.file("pipe.v3d") + refusal));
    EXPECT_TRUE(fs::exists(folder + "/good.v3d"));
    EXPECT_FALSE(fs::exists(folder + "/pipe.v3d"));
}

// ---- outputs --------------------------------------------------------------

TEST(Outputs, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsRead) {
    SKIP_WITHOUT_POSIX("symbolic links");
    TemporaryDirectory dir;
    const std::string a = dir.file("a.json"), b = dir.file("b.json");
    writeFileBytes(a, readFileBytes(FILTERHOST_EXAMPLE));
    writeFileBytes(b, "{\"shapes\": []}");
    fs::create_symlink("b.json", dir.file("link.json"));
    fs::create_hard_link(b, dir.file("hard.json"));
    // The same file under three names: its own, a symbolic link and a hard link. Comparing path
    // texts would catch the first alone, so the program has to compare the files behind the names.
    for (const std::string &output : {b, dir.file("link.json"), dir.file("hard.json")}) {
        SCOPED_TRACE(output);
        ProgramResult result = run({"convert", a, b, output});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "filterhost: " + output + " is also an input\n");
        EXPECT_EQ(readFileBytes(b), "{\"shapes\": []}");
    }
    // Sharing the stem is no conflict: b.json to b.v3d is an ordinary conversion.
    ProgramResult result = run({"convert", b, dir.file("b.v3d")});
    EXPECT_EQ(result.status, 0) << result.err;
}

TEST(Outputs, ReplacedFileKeepsItsModeAndALinkStaysALink) {
    SKIP_WITHOUT_POSIX("permission bits and symbolic links");
    TemporaryDirectory dir;
    for (const char *extension : {".json", ".v3d"}) {
        SCOPED_TRACE(extension);
        const std::string privateFile = dir.file(std::string("private") + extension);
        writeFileBytes(privateFile, "old");
        ASSERT_EQ(chmod(privateFile.c_str(), 0600), 0);
        ASSERT_EQ(run({"convert", FILTERHOST_EXAMPLE, privateFile}).status, 0);
        struct stat info {};
        ASSERT_EQ(stat(privateFile.c_str(), &info), 0);
        // The mask drops the file-type bits and keeps the permissions. A replacement created with
        // default permissions would typically be readable by others and fail here.
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        EXPECT_NE(readFileBytes(privateFile), "old");

        const std::string target = dir.file(std::string("target") + extension);
        const std::string link = dir.file(std::string("link") + extension);
        writeFileBytes(target, "old");
        // The target is given by name alone, which a symbolic link resolves against its own
        // folder.
        fs::create_symlink(fs::path(target).filename(), link);
        ASSERT_EQ(run({"convert", FILTERHOST_EXAMPLE, link}).status, 0);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_NE(readFileBytes(target), "old");

        const std::string dangling = dir.file(std::string("dangling") + extension);
        // The link points to a file that does not exist yet. Writing through it must create that
        // file and leave the link itself in place.
        fs::create_symlink(std::string("made") + extension, dangling);
        ASSERT_EQ(run({"convert", FILTERHOST_EXAMPLE, dangling}).status, 0);
        EXPECT_TRUE(fs::is_symlink(dangling));
        EXPECT_TRUE(fs::is_regular_file(dir.file(std::string("made") + extension)));
    }
    // Five names per extension (private, target, link, dangling and made) make 10 for the two.
    EXPECT_EQ(namesIn(dir.path).size(), 10u) << "a temporary file was left";
}

struct RefusedPath {
    const char *label;
    std::vector<std::string> arguments;  // PATH stands for the bad path
    std::string badPath;
    std::string reason;
};

void PrintTo(const RefusedPath &c, std::ostream *os) { *os << c.label; }

class RefusedPathTest : public ::testing::TestWithParam<RefusedPath> {};

TEST_P(RefusedPathTest, IsAUsageErrorAndWritesNothing) {
    if (GetParam().badPath.find('\\') != std::string::npos)
        SKIP_WITHOUT_POSIX("a backslash that does not separate folders");
    TemporaryDirectory dir;
    const fs::path previous = fs::current_path();
    // The refused paths are relative, so the program is run from inside the temporary directory.
    // Anything it wrongly created would then appear in the listing below.
    fs::current_path(dir.path);
    std::vector<std::string> arguments = GetParam().arguments;
    for (std::string &argument : arguments)
        if (argument == "PATH") argument = GetParam().badPath;
    writeFileBytes("in.v3d", "");
    ProgramResult result = run(arguments);
    // Put back before the checks and before the temporary directory goes away, as the working
    // directory belongs to the whole test process.
    fs::current_path(previous);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "filterhost: " + GetParam().badPath + ": " + GetParam().reason + "\n");
    // The file made beforehand is the only one allowed, which also rules out a folder "sub"
    // created from the part before the backslash.
    EXPECT_EQ(namesIn(dir.path), std::vector<std::string>{"in.v3d"});
}

const std::string kBackslash =
    "a backslash in a file name is not supported (the host takes it for a folder separator)";

// The rows cover a backslash in a filter's output, in a document output and in an input, then a
// texture aimed at a scene file. They share status 2, which marks a usage error, and a one-line
// message that starts with the path.
INSTANTIATE_TEST_SUITE_P(
    Outputs, RefusedPathTest,
    ::testing::Values(
        RefusedPath{
            "BackslashInOutput", {"convert", FILTERHOST_EXAMPLE, "PATH"}, "sub\\x.v3d", kBackslash},
        RefusedPath{"BackslashInDocumentOutput",
                    {"convert", FILTERHOST_EXAMPLE, "PATH"},
                    "sub\\x.json",
                    kBackslash},
        RefusedPath{"BackslashInInput", {"info", "PATH"}, "sub\\in.v3d", kBackslash},
        RefusedPath{"TextureOverAScene",
                    {"texture", "PATH"},
                    "scene.v3d",
                    "the texture is written as a PNG image; give a name ending in .png"}),
    [](const ::testing::TestParamInfo<RefusedPath> &info) {
        return std::string(info.param.label);
    });

// ---- warnings --------------------------------------------------------------

TEST(Warnings, UnreadableImageAndUndefinedMaterialAreNamed) {
    TemporaryDirectory dir;
    // The two faults are independent: Oak is defined but its image file does not exist, and Pine
    // is used without being defined. Neither prevents the export, so the status stays 0 and the
    // file is written.
    writeFileBytes(dir.file("scene.json"), R"({
      "images": [{"name": "wood", "file": "textures/wood.png"}],
      "materials": [{"name": "Oak", "textures": [{"mapping": {"image_name": "wood"}}]}],
      "shapes": [
        {"name": "Table", "material": "Oak", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]},
        {"name": "Chair", "material": "Pine", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]}
      ]})");
    ProgramResult result = run({"convert", dir.file("scene.json"), dir.file("out.v3d")});
    EXPECT_EQ(result.status, 0);
    // The order is part of the expectation, material before image, and the image is looked for
    // relative to the document's folder.
    EXPECT_EQ(
        result.err,
        "filterhost: warning: shape \"Chair\": material \"Pine\" is not defined by any document\n"
        "filterhost: warning: image \"wood\": cannot read " +
            (fs::path(dir.path) / "textures/wood.png").string() + " (written without pixels)\n");
    EXPECT_TRUE(fs::exists(dir.file("out.v3d")));
}

// ---- conventions of the command line --------------------------------------

TEST(CommandLineConventions, VersionNamesTheLibrariesAndPlugins) {
    for (const char *word : {"--version", "version"}) {
        SCOPED_TRACE(word);
        ProgramResult result = run({word});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_THAT(result.out, StartsWith("filterhost "));
        // The expected version is the one of the zlib loaded by the test, so test and program have
        // to use the same library.
        EXPECT_THAT(result.out, HasSubstr(std::string("\nzlib ") + zlibVersion() + "\n"));
        EXPECT_THAT(result.out, HasSubstr("\nlibjpeg "));
        EXPECT_THAT(result.out, HasSubstr("plug-ins: C4Dfilter (c4dplug" TEST_MODULE_SUFFIX
                                          "), RADedurar (vorplug" TEST_MODULE_SUFFIX ")\n"));
    }
}

TEST(CommandLineConventions, EveryLineOfAUsageErrorCarriesThePrefix) {
    // Only the first entry names its type; the list's element type is deduced from it and the bare
    // brace lists convert to that. In the {"--plugins"} case the option stands last and so lacks
    // its value.
    for (const std::vector<std::string> &arguments : {std::vector<std::string>{"convert"},
                                                      {"info"},
                                                      {"explode"},
                                                      {"info", "--colour", "a.json"},
                                                      {"--plugins"},
                                                      {"texture", "x.png", "--size", "0x0"}}) {
        ProgramResult result = run(arguments);
        SCOPED_TRACE(arguments.front() + " " + result.err);
        EXPECT_EQ(result.status, 2);
        // Without this check an empty message would pass, as the loop below would have no line to
        // examine.
        ASSERT_FALSE(result.err.empty());
        std::istringstream lines(result.err);
        for (std::string line; std::getline(lines, line);)
            EXPECT_THAT(line, StartsWith("filterhost: "));
    }
}

}  // namespace

#endif  // FILTERHOST_HAVE_PLUGINS
