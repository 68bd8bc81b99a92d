// Shared fixture for the material library's tests: one scene per test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "rtlib/rtlib.h"

class SceneTest : public ::testing::Test {
   protected:
    void SetUp() override { scene = rt_scene_new(); }
    void TearDown() override { rt_scene_free(&scene); }

    std::string error() const { return rt_last_error(scene); }

    rt_scene *scene = nullptr;
};

// The number N of an automatic name "UntitledN".
inline int untitled_number(const char *name) {
    std::string s(name);
    const std::string prefix = "Untitled";
    if (s.rfind(prefix, 0) != 0) return -1;
    return std::atoi(s.c_str() + prefix.size());
}

inline std::string untitled(int n) { return "Untitled" + std::to_string(n); }
