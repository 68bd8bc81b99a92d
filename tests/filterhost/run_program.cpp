// run_program.cpp -- process running for the command-line tests.
#include "run_program.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "test_platform.h"

// Runs the filterhost executable once per call and hands back its exit status with all it printed,
// along with the file, directory and environment helpers the tests share. Output goes through two
// files in a temporary directory that lives as long as the call, so both are read into the result
// before the directory is removed on return.
ProgramResult runFilterhostProgram(const std::vector<std::string> &arguments) {
    TemporaryDirectory capture;
    std::string outPath = capture.file("out"), errPath = capture.file("err");
    std::vector<std::string> words{FILTERHOST_EXE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    ProgramResult result;
    result.status = testplatform::runProgram(words, outPath, errPath);
    result.out = readFileBytes(outPath);
    result.err = readFileBytes(errPath);
    return result;
}

bool underMemoryChecker() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    // Nested in its own #if because a preprocessor that lacks __has_feature could not parse the
    // call.
    return true;
#endif
#endif
    return underValgrind();
}

void withoutLeakCheckInChildren() {
#if defined(__SANITIZE_ADDRESS__)
    const char *options = std::getenv("ASAN_OPTIONS");
    // Appended last, since a later option overrides an earlier one: "verbosity=1" becomes
    // "verbosity=1:detect_leaks=0".
    const std::string value = std::string(options ? options : "") + (options ? ":" : "") +
                              "detect_leaks=0";
    testplatform::setEnvironment("ASAN_OPTIONS", value.c_str());
#endif
}

bool underValgrind() {
    const char *preload = std::getenv("LD_PRELOAD");
    return preload && std::string(preload).find("vgpreload") != std::string::npos;
}

TemporaryDirectory::TemporaryDirectory() {
    std::string pattern = (testplatform::temporaryFolder() / "filterhost-test-XXXXXX").string();
    path = testplatform::makeTemporaryDirectory(pattern);
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

std::string readFileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}
