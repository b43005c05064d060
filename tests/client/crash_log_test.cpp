// The crash log in the per-user Zandrel folder, the loop that runs sessions
// again while they ask for a restart, and how an uncaught exception is logged
// and shown (or only written to standard error) before the program ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "client/crash_log.h"
#include "client/restart_loop.h"
#include "tests/support/child_process.h"
#include "tests/support/shown_messages.h"

namespace {

constexpr const char* kProblemBox = "The game ran into a problem and had to close. Please try again.";

// LOCALAPPDATA points into a fresh folder, and no display is there for a
// message box to appear on.
class CrashLogTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("LOCALAPPDATA", appData.path().c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
    std::string log() const { return readFile(appData / "Zandrel/player-crash.log"); }

    TempFolder appData;
};

TEST_F(CrashLogTest, AppendsLinesInTheZandrelFolder) {
    EXPECT_EQ(crashLogPath(), appData / "Zandrel/player-crash.log");
    writeCrashLog("exception: first");
    writeCrashLog("exception: second");
    EXPECT_EQ(log(), "exception: first\nexception: second\n");
}

TEST_F(CrashLogTest, NoApplicationDataFolderWritesNothing) {
    for (const char* name : {"LOCALAPPDATA", "XDG_DATA_HOME", "HOME"}) unsetenv(name);
    EXPECT_EQ(crashLogPath(), "");
    writeCrashLog("lost");  // must not throw or write anywhere
    EXPECT_FALSE(std::filesystem::exists(appData / "Zandrel"));
}

TEST_F(CrashLogTest, SessionsRunAgainWhileTheyAskForARestart) {
    int sessions = 0;
    const int code = runSessions(
        [&](bool& restart) {
            ++sessions;
            restart = sessions < 3;
            return sessions == 3 ? 0 : 1;
        },
        true);
    EXPECT_EQ(sessions, 3);
    EXPECT_EQ(code, 0);
}

TEST_F(CrashLogTest, ExceptionIsLoggedAndEndsTheProgramEvenWithARestartAsked) {
    int sessions = 0;
    ShownMessages messages;
    testing::internal::CaptureStderr();
    const int code = runSessions(
        [&](bool& restart) -> int {
            ++sessions;
            restart = true;
            throw std::runtime_error("json: unexpected end at 12");
        },
        false);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(sessions, 1);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(log(), "exception: json: unexpected end at 12\n");
    EXPECT_EQ(messages.shown(), std::vector<std::string>{std::string("Zandrel Player: ") + kProblemBox});
}

TEST_F(CrashLogTest, TimedRunShowsNoMessageBox) {
    ShownMessages messages;
    testing::internal::CaptureStderr();
    const int code = runSessions([](bool&) -> int { throw std::out_of_range("slot"); }, true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_EQ(code, 1);
    EXPECT_EQ(log(), "exception: slot\n");
}

// Without a presenter the message goes to standard error, box or not.
TEST_F(CrashLogTest, UntimedRunReportsOnStandardErrorWithoutADisplay) {
    testing::internal::CaptureStderr();
    runSessions([](bool&) -> int { throw std::out_of_range("slot"); }, false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(kProblemBox) + "\n");
}

}  // namespace
