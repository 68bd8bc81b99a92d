// test_hooks_on.cpp -- the hooks of the test build (FILTERHOST_TESTS on).
#include "test_hooks.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace filterhost {

void testFault(TestFaultPoint point, const std::vector<std::string> &inputs) {
    const char *name = std::getenv(point == TestFaultPoint::InputsRead ? "FILTERHOST_TEST_CRASH"
                                                                       : "FILTERHOST_TEST_HANG");
    // An unset or empty variable turns the hook off.
    if (name == nullptr || *name == '\0') return;
    for (const std::string &input : inputs) {
        // The whole last part must match, case included: "a.txt" matches "in/a.txt" but not
        // "in/aa.txt".
        if (std::filesystem::path(input).filename().string() != name) continue;
        if (point == TestFaultPoint::InputsRead) std::abort();
        // Never returns; sleeping keeps the hang from using up processor time.
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

}  // namespace filterhost
