// host_fixture.h -- every host test starts from a reset host and must leave
// no host block alive once the scene is reset.
#ifndef HOST_TESTS_FIXTURE_H
#define HOST_TESTS_FIXTURE_H

#include <gtest/gtest.h>

#include "host/standin.h"

class HostTest : public ::testing::Test {
   protected:
    void SetUp() override {
        standin::reset();
        standin::setQuiet(true);
        baseline_ = standin::liveBlocks();
    }
    void TearDown() override {
        standin::reset();
        EXPECT_EQ(standin::liveBlocks(), baseline_) << "host blocks leaked";
    }
    long baseline_ = 0;
};

// A triangle mesh shape with the given vertices (3 floats each).
inline HostShape *meshShape(const std::vector<float> &vertices,
                            const std::vector<std::vector<int32_t>> &faces,
                            const std::string &name = "mesh") {
    HostShape *shape = standin::newShape(HOST_STATUS_MESH, name);
    standin::setMesh(shape, vertices, faces);
    return shape;
}

#endif
