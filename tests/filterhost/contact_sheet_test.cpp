// Tests of `batch --thumbnails`: a picture beside each converted output,
// and the contact sheet DEST/index.html opened in headless Chromium (its
// DOM and its screenshots, also filtered to one status).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include <stb_image.h>
#include <unistd.h>

#include "run_program.h"

#if defined(FILTERHOST_HAVE_RENDER) && !defined(_WIN32)

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string cube(const char *colour) {
    return std::string(R"({"shapes": [{"name": "Cube", "colour": )") + colour + R"(,
      "vertices": [[-1,-1,-1],[1,-1,-1],[1,1,-1],[-1,1,-1],[-1,-1,1],[1,-1,1],[1,1,1],[-1,1,1]],
      "faces": [[0,3,2,1],[4,5,6,7],[0,1,5,4],[2,3,7,6],[1,2,6,5],[0,4,7,3]]}]})";
}

// Debian's chromium, or "" when it is not installed.
std::string chromium() {
    for (const char *path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (access(path, X_OK) == 0) return path;
    return "";
}

// Runs headless Chromium on a page; its standard output.  The sandbox is
// left out only when running as root, where Chromium refuses it.
std::string runChromium(const TemporaryDirectory &dir, const std::string &arguments) {
    const std::string command = chromium() + " --headless --disable-gpu --no-first-run" +
                                (geteuid() == 0 ? " --no-sandbox" : "") + " --user-data-dir='" +
                                dir.file("profile") + "' " + arguments + " 2>'" +
                                dir.file("chromium.log") + "'";
    std::string out;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        EXPECT_EQ(pclose(pipe), 0) << command << "\n" << readFileBytes(dir.file("chromium.log"));
    }
    return out;
}

size_t countOf(const std::string &text, const std::string &pattern) {
    const std::regex re(pattern);
    return size_t(
        std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

// Pixels of a screenshot that are strongly red (the red cube's faces) or
// green (the green one's).
std::pair<int, int> redAndGreen(const std::string &path) {
    int width = 0, height = 0, channels = 0;
    unsigned char *data = stbi_load(path.c_str(), &width, &height, &channels, 3);
    if (!data) {
        ADD_FAILURE() << path << " does not decode";
        return {0, 0};
    }
    int red = 0, green = 0;
    for (int i = 0; i < width * height; ++i) {
        const int r = data[i * 3], g = data[i * 3 + 1], b = data[i * 3 + 2];
        red += r > 60 && r > 4 * g && r > 4 * b;  // not the failed cards' #c0392b
        green += g > 60 && g > 2 * r && g > 2 * b;
    }
    stbi_image_free(data);
    return {red, green};
}

TEST(ContactSheet, ThumbnailsBesideTheOutputsAndASheetShowingOneCardAnInput) {
    TemporaryDirectory dir;
    const std::string tree = dir.file("archive"), dest = dir.file("out");
    fs::create_directories(tree + "/old projects");
    writeFileBytes(tree + "/red.json", cube("[220, 30, 30]"));
    writeFileBytes(tree + "/old projects/green & <b>.json", cube("[30, 220, 30]"));
    writeFileBytes(tree + "/broken.json", R"({"shapes": [)");
    std::vector<std::string> arguments{
        "--plugins", FILTERHOST_PLUGIN_DIR, "--quiet", "batch", tree, dest, "--to",
        "v3d",       "--thumbnails",        "--jobs",  "2"};
    // No address-space limit under a checker (whose own reservations it
    // would count), and time for its slower runs.
    // Otherwise a limit that the conversions keep to but Mesa's address
    // space reservations would not (the renderer gets 4 GiB more).
    if (underMemoryChecker())
        arguments.insert(arguments.end(), {"--memory", "0", "--timeout", "600"});
    else
        arguments.insert(arguments.end(), {"--memory", "1G"});
    ProgramResult result = runFilterhostProgram(arguments);
    EXPECT_EQ(result.status, 1) << result.err;  // the broken file failed
    EXPECT_THAT(result.err, HasSubstr("broken.json: failed"));

    for (const std::string &thumbnail :
         {dest + "/red.v3d.png", dest + "/old projects/green & <b>.v3d.png"}) {
        int width = 0, height = 0, channels = 0;
        unsigned char *data = stbi_load(thumbnail.c_str(), &width, &height, &channels, 4);
        ASSERT_NE(data, nullptr) << thumbnail;
        stbi_image_free(data);
        EXPECT_EQ(width, 256);
        EXPECT_EQ(height, 256);
    }
    EXPECT_FALSE(fs::exists(dest + "/broken.v3d.png"));
    // Nothing is left of the working folders.
    for (const auto &entry : fs::recursive_directory_iterator(dest))
        EXPECT_THAT(entry.path().filename().string(),
                    ::testing::Not(HasSubstr(".filterhost-batch-")));

    const std::string html = readFileBytes(dest + "/index.html");
    // Offline: nothing fetched from anywhere, no script.
    EXPECT_THAT(html, ::testing::Not(HasSubstr("http")));
    EXPECT_THAT(html, ::testing::Not(HasSubstr("<script")));
    EXPECT_THAT(html, HasSubstr("green &amp; &lt;b&gt;.json"));

    if (chromium().empty())
        GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it)";
    const std::string page = "file://" + dest + "/index.html";
    const std::string dom = runChromium(dir, "--dump-dom '" + page + "'");
    EXPECT_EQ(countOf(dom, "<figure class=\"card status-ok\">"), 2u) << dom;
    EXPECT_EQ(countOf(dom, "<figure class=\"card status-failed\">"), 1u) << dom;
    EXPECT_EQ(countOf(dom, "<img "), 2u);
    EXPECT_EQ(countOf(dom, "status-failed\"><div class=\"none\">"), 1u);
    EXPECT_THAT(dom, HasSubstr("archive/broken.json"));

    // The screenshot shows both thumbnails (the images load from the
    // relative paths); filtered to the failed files it shows neither.
    runChromium(dir,
                "--window-size=1000,700 --screenshot='" + dir.file("all.png") + "' '" + page + "'");
    auto [red, green] = redAndGreen(dir.file("all.png"));
    EXPECT_GT(red, 2000);
    EXPECT_GT(green, 2000);
    runChromium(dir, "--window-size=1000,700 --screenshot='" + dir.file("failed.png") + "' '" +
                         page + "#failed'");
    auto [redFailed, greenFailed] = redAndGreen(dir.file("failed.png"));
    EXPECT_EQ(redFailed, 0);
    EXPECT_EQ(greenFailed, 0);
}

TEST(ContactSheet, ASalvagedFileIsDrawnFromWhatWasSalvaged) {
    TemporaryDirectory dir;
    const std::string tree = dir.file("archive"), dest = dir.file("out");
    fs::create_directories(tree);
    ASSERT_EQ(runFilterhostProgram({"--plugins", FILTERHOST_PLUGIN_DIR, "--quiet", "convert",
                                    FILTERHOST_EXAMPLE, tree + "/whole.v3d"})
                  .status,
              0);
    const std::string bytes = readFileBytes(tree + "/whole.v3d");
    writeFileBytes(tree + "/cut.v3d", bytes.substr(0, bytes.size() * 4 / 5));
    std::vector<std::string> arguments{
        "--plugins", FILTERHOST_PLUGIN_DIR, "--quiet",     "batch", tree, dest, "--to",
        "json",      "--salvage",           "--thumbnails"};
    if (underMemoryChecker())
        arguments.insert(arguments.end(), {"--memory", "0", "--timeout", "600"});
    ProgramResult result = runFilterhostProgram(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("cut.v3d: salvaged"));
    // The damaged input does not draw; its salvaged output does.
    EXPECT_TRUE(fs::exists(dest + "/cut.json.png"));
    EXPECT_TRUE(fs::exists(dest + "/whole.json.png"));
    const std::string html = readFileBytes(dest + "/index.html");
    EXPECT_THAT(html,
                HasSubstr("<figure class=\"card status-salvaged\"><img src=\"cut.json.png\""));
    EXPECT_THAT(html, HasSubstr("<figure class=\"card status-ok\"><img src=\"whole.json.png\""));
}

TEST(ContactSheet, ASheetThatCannotBeWrittenFailsTheBatch) {
    TemporaryDirectory dir;
    const std::string tree = dir.file("archive"), dest = dir.file("out");
    fs::create_directories(tree);
    fs::create_directories(dest + "/index.html");  // a folder in the sheet's place
    writeFileBytes(tree + "/red.json", cube("[220, 30, 30]"));
    std::vector<std::string> arguments{
        "--plugins", FILTERHOST_PLUGIN_DIR, "--quiet", "batch", tree, dest, "--to",
        "v3d",       "--thumbnails"};
    if (underMemoryChecker())
        arguments.insert(arguments.end(), {"--memory", "0", "--timeout", "600"});
    ProgramResult result = runFilterhostProgram(arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("cannot write " + dest + "/index.html"));
    EXPECT_TRUE(fs::exists(dest + "/red.v3d.png"));
}

}  // namespace

#endif
