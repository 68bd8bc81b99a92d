// test_support.h -- shared helpers of the filter's tests: temporary files,
// scene building through the stand-in host, and reading files back.
#ifndef C4DPLUG_TESTS_TEST_SUPPORT_H
#define C4DPLUG_TESTS_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/standin.h"

namespace testsupport {

inline std::vector<unsigned char> readBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string &path, const std::vector<unsigned char> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A directory of its own for each test, removed afterwards.
class TempDir {
   public:
    TempDir() {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char &c : name)
            if (c == '/') c = '_';
        dir_ = std::filesystem::temp_directory_path() /
               ("c4dplug-tests-" + std::to_string(::getpid())) / name;
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string path(const std::string &file) const { return (dir_ / file).string(); }

   private:
    std::filesystem::path dir_;
};

// A mesh shape in the scene (the scene frees it on reset).
inline HostShape *meshShape(const std::string &name, const std::vector<float> &vertices,
                            const std::vector<std::vector<int32_t>> &faces,
                            uint32_t status = HOST_STATUS_MESH) {
    HostShape *shape = standin::newShape(status, name);
    standin::setMesh(shape, vertices, faces);
    return shape;
}

inline const std::vector<float> &triangleVertices() {
    static const std::vector<float> v = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    return v;
}

inline HostShape *triangleShape(const std::string &name) {
    return meshShape(name, triangleVertices(), {{0, 1, 2}});
}

// A group shape holding `members` in order.
inline HostShape *groupShape(const std::string &name, const std::vector<HostShape *> &members,
                             uint32_t extraStatus = 0) {
    HostShape *group = standin::newShape(HOST_STATUS_GROUP | extraStatus, name);
    for (HostShape *member : members) standin::appendChild(group, member);
    return group;
}

}  // namespace testsupport

#endif  // C4DPLUG_TESTS_TEST_SUPPORT_H
