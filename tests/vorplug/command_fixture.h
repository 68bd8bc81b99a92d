// command_fixture.h -- a test that runs the filter's code as one command
// does: a fresh stand-in host, a FilterState that gFilterState points at,
// and no host block left behind at the end.
#ifndef TESTS_VORPLUG_COMMAND_FIXTURE_H
#define TESTS_VORPLUG_COMMAND_FIXTURE_H

#include <gtest/gtest.h>

#include "host/standin.h"
#include "shell/filter_state.h"

class CommandFixture : public ::testing::Test {
   protected:
    void SetUp() override {
        standin::reset();
        startBlocks_ = standin::liveBlocks();
        state_ = FilterState{};
        gFilterState = &state_;
    }
    void TearDown() override {
        gFilterState = nullptr;
        standin::reset();
        EXPECT_EQ(standin::liveBlocks(), startBlocks_);
    }

    FilterState state_{};
    long startBlocks_ = 0;
};

#endif  // TESTS_VORPLUG_COMMAND_FIXTURE_H
