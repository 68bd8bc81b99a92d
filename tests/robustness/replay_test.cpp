// replay_test.cpp -- feeds every kept input of one reader (the regression
// inputs of findings and the fuzz seeds) to the entry point its fuzz target
// drives.  A finding shows here as the crash, sanitizer report or entry
// fault it caused.
//
// Built once per reader: REPLAY_ENTRY names the entry, REPLAY_DIRECTORIES
// the folders of inputs (separated by ';').
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "entries.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> keptInputs() {
    std::vector<fs::path> files;
    std::stringstream directories(REPLAY_DIRECTORIES);
    std::string directory;
    while (std::getline(directories, directory, ';')) {
        std::error_code error;
        for (const auto &entry : fs::directory_iterator(directory, error))
            if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> readBytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class KeptInput : public ::testing::TestWithParam<fs::path> {};

TEST_P(KeptInput, ReplaysWithoutFault) {
    std::vector<uint8_t> bytes = readBytes(GetParam());
    // An exact-size heap copy, as the fuzzer hands it over, so that a read
    // past the end shows under AddressSanitizer.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() ? bytes.size() : 1]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    EXPECT_EQ(REPLAY_ENTRY(copy.get(), bytes.size()), 0);
}

std::string inputName(const ::testing::TestParamInfo<fs::path> &info) {
    std::string name =
        info.param.parent_path().filename().string() + "_" + info.param.filename().string();
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Inputs, KeptInput, ::testing::ValuesIn(keptInputs()), inputName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KeptInput);

}  // namespace
