// Alerts, errors, the wait dialog, host texts and path conversion.
#include <cstring>

#include "host_fixture.h"

using MessagesTest = HostTest;

TEST_F(MessagesTest, AlertsAndErrorsAreRecordedInOrder) {
    errSetError(13827);
    _ARUN_alrtAlert(5635);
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
    const char *text = _TRUN_extFindRealNameById(gTargetContext->identifier, 1, 3, 0);
    _ARUN_InitWait(msgAddTempMessage(text));
    for (int32_t i = 0; i < 3; ++i) _ARUN_DoWait(i);
    _ARUN_CloseWait();
    const std::vector<standin::WaitEvent> events = standin::waitEvents();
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
    char buffer[64];
    std::strcpy(buffer, GetParam().in);
    EXPECT_EQ(UnixPath2MsDOSPath(buffer), buffer);
    EXPECT_STREQ(buffer, GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathTest,
                         ::testing::Values(PathCase{"/tmp\\tmp.jpg", "/tmp/tmp.jpg"},
                                           PathCase{"a\\b\\\\c", "a/b//c"},
                                           PathCase{"/plain/path", "/plain/path"},
                                           PathCase{"", ""}));

TEST_F(MessagesTest, NullPathIsLeftNull) { EXPECT_EQ(UnixPath2MsDOSPath(nullptr), nullptr); }
