// Tests of `batch` (a tree of good, damaged, foreign, empty and compressed
// files, and files whose conversion the test build is told to crash or hang)
// and of `info --summary`; the parsing helpers of both in process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <zlib.h>

#include "batch_plan.h"
#include "convert_result.h"
#include "run_program.h"
#include "test_platform.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

// ---- the helpers, in process -------------------------------------------------------

TEST(BatchHelpers, SizesShardsAndMessages) {
    using filterhost::parseSize;
    EXPECT_EQ(parseSize("0"), 0u);
    EXPECT_EQ(parseSize("1000"), 1000u);
    EXPECT_EQ(parseSize("512M"), 512u << 20);
    EXPECT_EQ(parseSize("1.5GiB"), uint64_t(3) << 29);
    EXPECT_EQ(parseSize("2g"), uint64_t(2) << 30);
    for (const char *bad : {"", "-1", "M", "12 parsecs", "1e30", "nan"})
        EXPECT_FALSE(parseSize(bad)) << bad;

    using filterhost::parseShard;
    ASSERT_TRUE(parseShard("2/3"));
    EXPECT_EQ(parseShard("2/3")->index, 2u);
    EXPECT_EQ(parseShard("2/3")->count, 3u);
    for (const char *bad : {"0/3", "4/3", "1/0", "1", "a/b", "1/3/4", "-1/3", ""})
        EXPECT_FALSE(parseShard(bad)) << bad;

    EXPECT_EQ(filterhost::byteOffsetIn("a.v3d: damaged at byte 1234: GEOM: x (2 shapes kept)"),
              1234u);
    EXPECT_FALSE(filterhost::byteOffsetIn("a.v3d: not a VOR file"));
    uint64_t whole = 9, inPart = 9;
    EXPECT_TRUE(
        filterhost::keptShapesIn("a.v3d: damaged at byte 8: x (2 shapes kept)", whole, inPart));
    EXPECT_EQ(whole, 2u);
    EXPECT_EQ(inPart, 0u);
    EXPECT_TRUE(filterhost::keptShapesIn("damaged (1 shape kept whole, 3 in part)", whole, inPart));
    EXPECT_EQ(whole, 1u);
    EXPECT_EQ(inPart, 3u);
    EXPECT_FALSE(filterhost::keptShapesIn("a (b).v3d: not a VOR file", whole, inPart));

    filterhost::ConvertResult result;
    result.status = "salvaged";
    result.message = "damaged \"x\"\n";
    result.offset = 7;
    result.vertices = 5;
    std::optional<filterhost::ConvertResult> back =
        filterhost::parseConvertResult(filterhost::formatConvertResult(result));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->status, "salvaged");
    EXPECT_EQ(back->message, result.message);
    EXPECT_EQ(back->offset, 7u);
    EXPECT_EQ(back->vertices, 5u);
    EXPECT_FALSE(filterhost::parseConvertResult("{\"status\": \"fine\"}"));
    EXPECT_FALSE(filterhost::parseConvertResult("not json"));
}

#ifdef FILTERHOST_HAVE_PLUGINS

ProgramResult run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--plugins", FILTERHOST_PLUGIN_DIR});
    return runFilterhostProgram(arguments);
}

// What a batch of the tests adds: few jobs, a short time limit where no
// memory checker makes every conversion slow (valgrind much slower than
// the sanitizers), and no address-space limit under a checker (whose own
// reservations it would count).
std::vector<std::string> batchArguments(std::vector<std::string> arguments, int timeout = 0) {
    arguments.insert(arguments.begin(), "batch");
    const bool checked = underMemoryChecker();
    if (timeout == 0) timeout = underValgrind() ? 40 : checked ? 10 : 3;
    arguments.insert(arguments.end(), {"--jobs", "4", "--timeout", std::to_string(timeout)});
    if (checked) arguments.insert(arguments.end(), {"--memory", "0"});
    return arguments;
}

bool writeGzipCopy(const std::string &from, const std::string &to) {
    const std::string bytes = readFileBytes(from);
    gzFile file = gzopen(to.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = gzwrite(file, bytes.data(), unsigned(bytes.size())) == int(bytes.size());
    return gzclose(file) == Z_OK && written;
}

// Every path below `folder`, relative to it.
std::set<std::string> treeOf(const std::string &folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto &entry : fs::recursive_directory_iterator(folder, error))
        names.insert(entry.path().lexically_relative(folder).generic_string());
    return names;
}

bool holdsWorkFolder(const std::string &folder) {
    for (const std::string &name : treeOf(folder))
        if (name.find(".filterhost-batch-") != std::string::npos ||
            name.find(".v3d.") != std::string::npos)
            return true;
    return false;
}

// The report's file records by input name (relative to `src`), and its
// summary line.
struct Report {
    std::map<std::string, json> files;
    json summary;
};

Report readReport(const std::string &path, const std::string &src) {
    Report report;
    const std::string text = readFileBytes(path);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        json line = json::parse(text.substr(start, end - start));
        start = end + 1;
        if (line.contains("summary"))
            report.summary = line;
        else
            report.files[fs::path(line["input"].get<std::string>())
                             .lexically_relative(src)
                             .generic_string()] = line;
    }
    return report;
}

class Batch : public ::testing::Test {
   protected:
    TemporaryDirectory dir;
    std::string src = dir.file("src");
    std::string out = dir.file("out");
    std::string vor = dir.file("src/good.v3d");

    void SetUp() override {
        fs::create_directories(src + "/sub/deeper");
        ASSERT_EQ(run({"--quiet", "convert", FILTERHOST_EXAMPLE, vor}).status, 0);
        const std::string bytes = readFileBytes(vor);
        fs::copy_file(FILTERHOST_EXAMPLE, src + "/sub/scene.json");
        ASSERT_TRUE(writeGzipCopy(vor, src + "/sub/packed.v3d.gz"));
        writeFileBytes(src + "/sub/deeper/cut.v3d", bytes.substr(0, 300));
        writeFileBytes(src + "/notes.v3d", "these are notes, not a scene\n");
        writeFileBytes(src + "/empty.v3d", "");
        writeFileBytes(src + "/nothing.json", "{}");
        writeFileBytes(src + "/readme.txt", "not an input\n");
        ageInputs();
    }

    // The inputs made an hour old, so that outputs made now are newer also
    // where file times are kept to the second (the C runtime's on Windows).
    void ageInputs() {
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (const auto &entry : fs::recursive_directory_iterator(src))
            if (entry.is_regular_file()) fs::last_write_time(entry.path(), old);
    }

    void addFaultyFiles() {
        fs::copy_file(vor, src + "/sub/crash.v3d");
        fs::copy_file(vor, src + "/sub/hang.v3d");
        ageInputs();
    }
};

TEST_F(Batch, EveryStatusIsReportedAndTheTreeIsMirrored) {
    addFaultyFiles();
    testplatform::setEnvironment("FILTERHOST_TEST_CRASH", "crash.v3d");
    testplatform::setEnvironment("FILTERHOST_TEST_HANG", "hang.v3d");
    const std::string reportPath = dir.file("report.jsonl");
    ProgramResult result = run(batchArguments({src, out, "--to", "v3d", "--report", reportPath}));
    testplatform::setEnvironment("FILTERHOST_TEST_CRASH", nullptr);
    testplatform::setEnvironment("FILTERHOST_TEST_HANG", nullptr);
    EXPECT_EQ(result.status, 1) << result.err;

    Report report = readReport(reportPath, src);
    const std::map<std::string, std::string> expected{{"good.v3d", "ok"},
                                                      {"empty.v3d", "failed"},
                                                      {"notes.v3d", "failed"},
                                                      {"nothing.json", "ok"},
                                                      {"sub/scene.json", "ok"},
                                                      {"sub/packed.v3d.gz", "ok"},
                                                      {"sub/deeper/cut.v3d", "failed"},
                                                      {"sub/crash.v3d", "crashed"},
                                                      {"sub/hang.v3d", "timeout"}};
    ASSERT_EQ(report.files.size(), expected.size()) << readFileBytes(reportPath);
    for (const auto &[name, status] : expected) {
        ASSERT_TRUE(report.files.count(name)) << name;
        const json &line = report.files[name];
        EXPECT_EQ(line["status"], status) << name << ": " << line.dump();
        for (const char *key : {"input", "output", "status", "message", "offset", "shapes_whole",
                                "shapes_in_part", "vertices", "faces", "seconds"})
            EXPECT_TRUE(line.contains(key)) << name << " has no " << key;
    }
    const json &good = report.files["good.v3d"];
    EXPECT_EQ(fs::path(good["output"].get<std::string>()), fs::path(out) / "good.v3d");
    EXPECT_EQ(good["shapes_whole"], 3);
    EXPECT_EQ(good["vertices"], 13);  // the cube and the pyramid (the patch is no mesh)
    EXPECT_EQ(good["faces"], 12);
    const json &cut = report.files["sub/deeper/cut.v3d"];
    EXPECT_EQ(cut["offset"], 300);
    EXPECT_THAT(cut["message"].get<std::string>(), HasSubstr("damaged at byte 300"));
    EXPECT_EQ(cut["shapes_whole"], 0);
    EXPECT_EQ(cut["shapes_in_part"], 1);
    EXPECT_EQ(report.files["notes.v3d"]["message"], "not a VOR file");
    // abort(): SIGABRT on POSIX systems, exit status 3 on Windows.
    EXPECT_THAT(report.files["sub/crash.v3d"]["message"].get<std::string>(),
                HasSubstr(testplatform::kPosix ? "by SIGABRT" : "with exit status 3"));
    EXPECT_EQ(report.summary["inputs"], 9);
    EXPECT_EQ(report.summary["ok"], 4);
    EXPECT_EQ(report.summary["failed"], 3);
    EXPECT_EQ(report.summary["crashed"], 1);
    EXPECT_EQ(report.summary["timeout"], 1);

    // The terminal gets the failures and the summary.
    EXPECT_THAT(result.err, HasSubstr("filterhost: " + (fs::path(src) / "notes.v3d").string() +
                                      ": failed: not a VOR file"));
    EXPECT_THAT(result.err, HasSubstr("filterhost: batch: 9 inputs: 4 ok, 0 salvaged, 3 failed, "
                                      "1 crashed, 1 timed out, 0 skipped"));

    // Outputs for what converted, none for the rest, nothing half-written
    // and no working folder; readme.txt is passed over.
    EXPECT_EQ(treeOf(out), (std::set<std::string>{"good.v3d", "nothing.v3d", "sub", "sub/deeper",
                                                  "sub/scene.v3d", "sub/packed.v3d"}));
    EXPECT_FALSE(holdsWorkFolder(out));

    // Each output is what convert makes of its input alone.
    for (const auto &[input, output] :
         std::map<std::string, std::string>{{"good.v3d", "good.v3d"},
                                            {"sub/scene.json", "sub/scene.v3d"},
                                            {"sub/packed.v3d.gz", "sub/packed.v3d"}}) {
        const std::string single = dir.file("single.v3d");
        ASSERT_EQ(run({"--quiet", "convert", src + "/" + input, single}).status, 0);
        EXPECT_EQ(readFileBytes(out + "/" + output), readFileBytes(single)) << input;
    }

    // With --salvage the damaged file is salvaged, the rest is up to date,
    // and salvaged counts as done; files that kept nothing at all (not a
    // VOR file, empty) still fail, as convert --salvage fails them.
    result = run(batchArguments({src, out, "--to", "v3d", "--salvage", "--report", reportPath}));
    report = readReport(reportPath, src);
    EXPECT_EQ(report.files["sub/deeper/cut.v3d"]["status"], "salvaged");
    EXPECT_EQ(report.files["notes.v3d"]["status"], "failed");
    EXPECT_THAT(report.files["notes.v3d"]["message"].get<std::string>(),
                HasSubstr("nothing was kept to salvage"));
    EXPECT_EQ(report.files["good.v3d"]["status"], "skipped");
    EXPECT_EQ(report.files["sub/crash.v3d"]["status"], "ok");
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_THAT(result.err,
                HasSubstr("warning: " + (fs::path(src) / "sub" / "deeper" / "cut.v3d").string() +
                          ": salvaged: damaged"));
    EXPECT_TRUE(fs::exists(out + "/sub/deeper/cut.v3d"));
}

TEST_F(Batch, NewerOutputsAreSkippedUntilForced) {
    fs::remove(src + "/notes.v3d");
    fs::remove(src + "/empty.v3d");
    fs::remove(src + "/sub/deeper/cut.v3d");
    const std::string reportPath = dir.file("report.jsonl");
    ProgramResult result = run(batchArguments({src, out, "--to", "json", "--quiet"}));
    ASSERT_EQ(result.status, 0) << result.err;
    const auto written = fs::last_write_time(out + "/good.json");

    result = run(batchArguments({src, out, "--to", "json", "--report", reportPath}));
    EXPECT_EQ(result.status, 0) << result.err;
    Report report = readReport(reportPath, src);
    EXPECT_EQ(report.summary["skipped"], 4);
    EXPECT_EQ(fs::last_write_time(out + "/good.json"), written);

    // An input changed after its output was made is converted again.
    fs::last_write_time(src + "/good.v3d", written + std::chrono::seconds(5));
    result = run(batchArguments({src, out, "--to", "json", "--report", reportPath}));
    EXPECT_EQ(result.status, 0) << result.err;
    report = readReport(reportPath, src);
    EXPECT_EQ(report.files["good.v3d"]["status"], "ok");
    EXPECT_EQ(report.summary["skipped"], 3);

    result = run(batchArguments({src, out, "--to", "json", "--force", "--report", reportPath}));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readReport(reportPath, src).summary["ok"], 4);

    // Every file up to date, but the report cannot be written: a failure.
    result =
        run(batchArguments({src, out, "--to", "json", "--report", dir.file("none/report.jsonl")}));
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_THAT(result.err, HasSubstr("cannot write " + dir.file("none/report.jsonl")));
}

TEST_F(Batch, ShardsTogetherCoverEveryInputOnce) {
    std::multiset<std::string> converted;
    for (int k = 1; k <= 3; ++k) {
        const std::string reportPath = dir.file("shard" + std::to_string(k) + ".jsonl");
        ProgramResult result =
            run(batchArguments({src, out, "--to", "json", "--shard", std::to_string(k) + "/3",
                                "--report", reportPath}));
        EXPECT_EQ(result.status, 1) << result.err;  // the damaged and foreign files
        Report report = readReport(reportPath, src);
        EXPECT_EQ(report.summary["shard"], std::to_string(k) + "/3");
        for (const auto &[name, line] : report.files) converted.insert(name);
    }
    EXPECT_EQ(converted, (std::multiset<std::string>{"empty.v3d", "good.v3d", "nothing.json",
                                                     "notes.v3d", "sub/deeper/cut.v3d",
                                                     "sub/packed.v3d.gz", "sub/scene.json"}));
}

TEST_F(Batch, FlatNamesAreMadeUniqueAndDryRunDoesNothing) {
    SKIP_WITHOUT_POSIX("the paths as POSIX systems spell them");
    fs::copy_file(vor, src + "/sub/deeper/good.v3d");
    fs::copy_file(vor, src + "/sub/GOOD.v3d");
    ProgramResult dry = run(batchArguments({src, out, "--to", "json", "--flat", "--dry-run"}));
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_THAT(dry.out, HasSubstr("convert " + src + "/good.v3d -> " + out + "/good.json\n"));
    EXPECT_THAT(dry.out,
                HasSubstr("convert " + src + "/sub/GOOD.v3d -> " + out + "/GOOD.1.json\n"));
    EXPECT_THAT(dry.out,
                HasSubstr("convert " + src + "/sub/deeper/good.v3d -> " + out + "/good.2.json\n"));
    EXPECT_THAT(dry.out, HasSubstr("9 to convert, 0 to skip\n"));

    fs::remove(src + "/notes.v3d");
    fs::remove(src + "/empty.v3d");
    fs::remove(src + "/sub/deeper/cut.v3d");
    ProgramResult result = run(batchArguments({src, out, "--to", "json", "--flat"}));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(treeOf(out), (std::set<std::string>{"GOOD.1.json", "good.2.json", "good.json",
                                                  "nothing.json", "packed.json", "scene.json"}));
    dry = run(batchArguments({src, out, "--to", "json", "--flat", "--dry-run"}));
    EXPECT_THAT(dry.out, HasSubstr("skip " + src + "/good.v3d (" + out + "/good.json is newer)\n"));
}

TEST_F(Batch, UsageErrors) {
    const std::vector<std::vector<std::string>> cases{
        {"batch", src, out},                 // no --to
        {"batch", src, "--to", "v3d"},       // no destination
        {"batch", src, out, "--to", "xyz"},  // nothing writes it
        {"batch", src, out, "--to", "v3d", "--shard", "4/3"},
        {"batch", src, out, "--to", "v3d", "--memory", "lots"},
        {"batch", src, out, "--to", "v3d", "--jobs", "0"},
        {"batch", src, out, "--to", "v3d", "--timeout", "0"},
        {"batch", dir.file("missing"), out, "--to", "v3d"},
        {"batch", src + "/readme.txt", out, "--to", "v3d"},  // a file no reader takes
        {"batch", src, src, "--to", "v3d"},                  // outputs over the inputs
        {"batch", src, vor, "--to", "v3d"},                  // the destination is a file
    };
    for (const auto &arguments : cases) {
        ProgramResult result = run(arguments);
        EXPECT_EQ(result.status, 2) << ::testing::PrintToString(arguments) << "\n" << result.err;
        EXPECT_THAT(result.err, HasSubstr("filterhost: "));
    }
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(Batch, ShapesApplyToEachFile) {
    const std::string reportPath = dir.file("report.jsonl");
    ProgramResult result =
        run(batchArguments({src + "/good.v3d", src + "/sub/scene.json", out, "--to", "json",
                            "--shapes", "Cube", "--report", reportPath}));
    EXPECT_EQ(result.status, 1) << result.err;
    Report report = readReport(reportPath, src);
    // The document names its cube; the VOR file's shapes are all "Shape".
    EXPECT_EQ(report.files["good.v3d"]["status"], "failed");
    EXPECT_EQ(report.files["good.v3d"]["message"],
              "--shapes: no top-level shape is named \"Cube\"");
    EXPECT_EQ(report.files["sub/scene.json"]["status"], "ok");
    EXPECT_EQ(report.files["sub/scene.json"]["vertices"], 8);
    const json written = json::parse(readFileBytes(out + "/scene.json"));
    ASSERT_EQ(written["shapes"].size(), 1u);
    EXPECT_EQ(written["shapes"][0]["name"], "Cube");
}

// The progress line on a terminal: drawn while the batch runs (here at
// least a second, for the hanging file), at most ten times a second, taken
// off before each failure and the summary; none with --quiet.
TEST_F(Batch, ProgressLineOnATerminal) {
    SKIP_WITHOUT_POSIX("a pseudo-terminal");
    if (underMemoryChecker())
        GTEST_SKIP() << "the one-second time limit it runs under is too short for a memory checker";
    fs::copy_file(vor, src + "/sub/hang.v3d");
    ageInputs();
    testplatform::setEnvironment("FILTERHOST_TEST_HANG", "hang.v3d");
    for (const bool quiet : {false, true}) {
        int master = -1, terminal = -1;
        ASSERT_TRUE(testplatform::openPseudoTerminal(master, terminal));
        std::string drawn;
        std::thread reader([&] {
            char buffer[4096];
            for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;)
                drawn.append(buffer, std::size_t(got));
        });
        std::vector<std::string> arguments{"--plugins", FILTERHOST_PLUGIN_DIR};
        for (const std::string &word : batchArguments({src, out, "--to", "v3d", "--force"}, 1))
            arguments.push_back(word);
        if (quiet) arguments.push_back("--quiet");
        ProgramLimits limits;
        limits.standardError = terminal;
        const auto start = std::chrono::steady_clock::now();
        ProgramResult result = runFilterhostLimited(arguments, limits);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        close(terminal);
        reader.join();
        close(master);
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(drawn, HasSubstr("filterhost: batch: 8 inputs: 4 ok"));
        std::size_t redraws = 0;
        for (std::size_t at = 0; (at = drawn.find("\rbatch: ", at)) != std::string::npos; ++at)
            ++redraws;
        if (quiet) {
            EXPECT_EQ(redraws, 0u) << drawn;
            continue;
        }
        EXPECT_GE(redraws, 2u) << drawn;
        EXPECT_LE(redraws, std::size_t(4 + seconds * 10)) << "over " << seconds << " s";
        EXPECT_THAT(drawn, HasSubstr(" of 8 done, "));
        // The line is taken off before any message is printed over it.
        EXPECT_THAT(drawn, Not(HasSubstr("left\033[Kfilterhost: ")));
        EXPECT_THAT(drawn, HasSubstr("left\033[K\r\033[Kfilterhost: "));
    }
    testplatform::setEnvironment("FILTERHOST_TEST_HANG", nullptr);
}

TEST_F(Batch, InterruptStopsTheChildrenAndLeavesNoWorkingFolder) {
    SKIP_WITHOUT_POSIX("signals sent to another process (kill)");
    addFaultyFiles();
    testplatform::setEnvironment("FILTERHOST_TEST_HANG", "hang.v3d");
    std::vector<std::string> arguments{"--plugins", FILTERHOST_PLUGIN_DIR};
    for (const std::string &word :
         batchArguments({src, out, "--to", "v3d", "--report", dir.file("r.jsonl")}, 600))
        arguments.push_back(word);
    const int pid = startFilterhostProgram(arguments);
    testplatform::setEnvironment("FILTERHOST_TEST_HANG", nullptr);
    ASSERT_GT(pid, 0);
    // Wait until the hanging conversion has written its output in its
    // working folder (and so runs on for ever).
    bool hanging = false;
    for (int i = 0; i < 600 && !hanging; ++i) {
        for (const std::string &name : treeOf(out))
            hanging = hanging || (name.find(".filterhost-batch-") != std::string::npos &&
                                  name.find("hang.v3d") != std::string::npos);
        if (!hanging) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(testplatform::sendSignal(pid, SIGINT));
    const auto asked = std::chrono::steady_clock::now();
    const int status = finishProgram(pid);
    ASSERT_TRUE(hanging) << "the hanging conversion was never seen";
    EXPECT_EQ(status, 130);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(60));
    EXPECT_FALSE(holdsWorkFolder(out));
    EXPECT_FALSE(fs::exists(out + "/sub/hang.v3d"));
    const Report report = readReport(dir.file("r.jsonl"), src);
    EXPECT_EQ(report.summary["interrupted"], true);
    EXPECT_FALSE(report.files.count("sub/hang.v3d"));
}

TEST_F(Batch, MemoryLimitFailsTheFileThatPassesIt) {
    SKIP_WITHOUT_POSIX("an address-space limit");
    if (underMemoryChecker())
        GTEST_SKIP() << "a memory checker's own reservations count against the limit";
    // A VOR file of a million vertices takes far more than 64 MiB to read
    // (the program itself starts in less than 40).
    std::string big = "{\"shapes\": [{\"vertices\": [";
    for (int i = 0; i < 1000000; ++i) big += (i ? ",[" : "[") + std::to_string(i) + ",0,0]";
    big += "]}]}";
    const std::string folder = dir.file("big");
    fs::create_directories(folder);
    writeFileBytes(dir.file("big.json"), big);
    ASSERT_EQ(run({"--quiet", "convert", dir.file("big.json"), folder + "/big.v3d"}).status, 0);
    fs::copy_file(FILTERHOST_EXAMPLE, folder + "/small.json");
    const std::string reportPath = dir.file("report.jsonl");
    ProgramResult result =
        run({"batch", folder, out, "--to", "v3d", "--memory", "64M", "--report", reportPath});
    EXPECT_EQ(result.status, 1) << result.err;
    Report report = readReport(reportPath, folder);
    EXPECT_EQ(report.files["small.json"]["status"], "ok") << report.files["small.json"].dump();
    const json &line = report.files["big.v3d"];
    EXPECT_EQ(line["status"], "failed");
    EXPECT_THAT(line["message"].get<std::string>(), ::testing::StartsWith("out of memory ("));
    EXPECT_THAT(line["message"].get<std::string>(),
                HasSubstr(" (at most 64 MiB of address space a file: see --memory)"))
        << line.dump();
    EXPECT_FALSE(fs::exists(out + "/big.v3d"));
    EXPECT_FALSE(holdsWorkFolder(out));
}

TEST(InfoSummary, TotalsOfEachInput) {
    TemporaryDirectory dir;
    const std::string cut = dir.file("cut.v3d");
    const std::string vor = dir.file("good.v3d");
    ASSERT_EQ(run({"--quiet", "convert", FILTERHOST_EXAMPLE, vor}).status, 0);
    writeFileBytes(cut, readFileBytes(vor).substr(0, 300));
    ProgramResult result = run({"info", "--summary", FILTERHOST_EXAMPLE, cut, vor});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out,
              std::string(FILTERHOST_EXAMPLE) +
                  ": 4 shapes, 2 groups, 16 vertices, 13 faces, 1 patch, 1 material, 0 images, box "
                  "(-1, -1, -1) to (1, 2.2, 1)\n" +
                  cut +
                  ": 1 shape, 0 groups, 8 vertices, 6 faces, 0 patches, 0 materials, 0 images, "
                  "box (-1, -1, -1) to (1, 1, 1)\n" +
                  vor +
                  ": 3 shapes, 0 groups, 13 vertices, 12 faces, 1 patch, 0 materials, 0 images, "
                  "box (-1, -1, -1) to (1, 2, 1)\n");
    EXPECT_EQ(result.err,
              "filterhost: " + cut +
                  ": damaged at byte 300: file cut short (0 shapes kept whole, 1 in part)\n");

    result = run({"info", "--summary", "--json", cut, dir.file("missing.v3d")});
    EXPECT_EQ(result.status, 1);
    const std::size_t newline = result.out.find('\n');
    const json first = json::parse(result.out.substr(0, newline));
    const json second = json::parse(result.out.substr(newline + 1));
    EXPECT_EQ(first["faces"], 6);
    EXPECT_EQ(first["box"]["max"], json::parse("[1, 1, 1]"));
    EXPECT_THAT(first["message"].get<std::string>(), HasSubstr("damaged at byte 300"));
    EXPECT_EQ(second["shapes"], 0);
    EXPECT_EQ(second["box"], nullptr);
    EXPECT_THAT(second["message"].get<std::string>(), HasSubstr("cannot read"));
}

#endif  // FILTERHOST_HAVE_PLUGINS

}  // namespace
