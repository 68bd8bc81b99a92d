// Alerts, errors, the wait dialog, host texts and path conversion.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>

#include "host_fixture.h"
#include "test_platform.h"

using MessagesTest = HostTest;

TEST_F(MessagesTest, AlertsAndErrorsAreRecordedInOrder) {
    errSetError(13827);
    _ARUN_alrtAlert(5635);
    // The same alert is raised twice to show that repeats are kept as separate entries, not
    // merged.
    _ARUN_alrtAlert(5635);
    EXPECT_EQ(standin::errors(), std::vector<int32_t>{13827});
    EXPECT_EQ(standin::alerts(), (std::vector<int32_t>{5635, 5635}));
    standin::reset();
    EXPECT_TRUE(standin::errors().empty());
    EXPECT_TRUE(standin::alerts().empty());
}

TEST_F(MessagesTest, HostTextsForTheFiltersNumbers) {
    EXPECT_EQ(standin::messageText(5635), "The file could not be written.");
    EXPECT_EQ(standin::messageText(13827), "The filter did not understand the command.");
    EXPECT_FALSE(standin::messageText(1).empty());
}

TEST_F(MessagesTest, WaitDialogEventsCarryMessageStepsAndCount) {
    // The last but one argument, 3, is the number of shapes: it appears in the text and comes back
    // as the count of the Init event, although _ARUN_InitWait is given only the message.
    const char *text = _TRUN_extFindRealNameById(gTargetContext->identifier, 1, 3, 0);
    _ARUN_InitWait(msgAddTempMessage(text));
    for (int32_t i = 0; i < 3; ++i) _ARUN_DoWait(i);
    _ARUN_CloseWait();
    const std::vector<standin::WaitEvent> events = standin::waitEvents();
    // One Init, three Steps and one Close make 5; the assertion stops the test here so that the
    // indexing below stays in range.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].kind, standin::WaitEvent::Init);
    EXPECT_EQ(events[0].message, "Exporting 3 shapes to file");
    EXPECT_EQ(events[0].count, 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events[1 + i].kind, standin::WaitEvent::Step);
        EXPECT_EQ(events[1 + i].step, i);
    }
    EXPECT_EQ(events[4].kind, standin::WaitEvent::Close);
}

// The progress bar on a terminal: a long run of quick steps is drawn a few
// times, not once a step, and the last state is always drawn.
TEST_F(MessagesTest, ProgressBarOnATerminalIsRedrawnAtMostTenTimesASecond) {
    SKIP_WITHOUT_POSIX("a pseudo-terminal");
    int master = -1, terminal = -1;
    if (!testplatform::openPseudoTerminal(master, terminal))
        GTEST_SKIP() << "this system gives no pseudo-terminal (" << std::strerror(errno) << ")";
    std::string drawn;
    // Drains the terminal while the steps run, since a full terminal buffer would block the
    // writer. The thread appends to `drawn` without a lock, so the text may be read only after the
    // join.
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;)
            drawn.append(buffer, std::size_t(got));
    });
    // Flushed before descriptor 2 is switched, so that earlier buffered output does not land in
    // the captured text.
    std::fflush(stderr);
    const int savedError = dup(2);
    dup2(terminal, 2);
    standin::setQuiet(false);
    constexpr int32_t kSteps = 200000;
    const auto start = std::chrono::steady_clock::now();
    _TRUN_extFindRealNameById(gTargetContext->identifier, 1, kSteps, 0);
    _ARUN_InitWait("Exporting");
    for (int32_t i = 1; i <= kSteps; ++i) _ARUN_DoWait(i);
    _ARUN_CloseWait();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fflush(stderr);
    // Besides restoring stderr, this drops descriptor 2's hold on the terminal; were it left open,
    // the reader would not see the end and the join would hang.
    dup2(savedError, 2);
    close(savedError);
    standin::setQuiet(true);
    close(terminal);  // the reader then sees the end
    reader.join();
    close(master);
    const auto redraws = std::count(drawn.begin(), drawn.end(), '\r');
    // Each redraw is counted by its carriage return. A run of 0.25 s may have 3 + 2 = 5 of them,
    // as the cast drops the fraction.
    EXPECT_LE(redraws, 3 + long(seconds * 10)) << "over " << seconds << " s";
    EXPECT_NE(drawn.find(std::to_string(kSteps) + "/" + std::to_string(kSteps)), std::string::npos);
}

TEST_F(MessagesTest, DialogTextIsSingularForOneShape) {
    EXPECT_STREQ(_TRUN_extFindRealNameById(1, 1, 1, 0), "Exporting 1 shape to file");
    EXPECT_STREQ(_TRUN_extFindRealNameById(1, 1, 0, 0), "Exporting 0 shapes to file");
}

struct PathCase {
    const char *in;
    const char *out;
};

class PathTest : public HostTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PathTest, BackslashesBecomeSlashesInPlace) {
    // The conversion writes into its argument, so the literal is copied first; a case must fit in
    // 64 bytes with its terminator.
    char buffer[64];
    std::strcpy(buffer, GetParam().in);
    // Compares addresses, not text: the caller's own buffer must come back.
    EXPECT_EQ(UnixPath2MsDOSPath(buffer), buffer);
    EXPECT_STREQ(buffer, GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathTest,
                         ::testing::Values(PathCase{"/tmp\\tmp.jpg", "/tmp/tmp.jpg"},
                                           PathCase{"a\\b\\\\c", "a/b//c"},
                                           PathCase{"/plain/path", "/plain/path"},
                                           PathCase{"", ""}));

TEST_F(MessagesTest, NullPathIsLeftNull) { EXPECT_EQ(UnixPath2MsDOSPath(nullptr), nullptr); }
