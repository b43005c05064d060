// The settings file: its one line, reading it back, and files that are
// missing, malformed or hostile.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "client/disk/settings_file.h"
#include "tests/client/disk/named_pipe.h"
#include "tests/support/child_process.h"

namespace {

// Compares the doubles exactly. That comparison takes -0 and 0 as equal, which is why the clamping
// test looks at the sign separately.
void expectSettings(const PlayerSettings& s, bool shadows, bool shiftLock, double sensitivity) {
    EXPECT_EQ(s.shadows, shadows);
    EXPECT_EQ(s.shiftLock, shiftLock);
    EXPECT_EQ(s.cameraSensitivity, sensitivity);
}

TEST(SettingsFile, OneLineOfThreeNumbers) {
    // The sensitivity is written with up to six significant digits and no trailing zeros, so 1.0 /
    // 3 becomes 0.333333 and 1.0 becomes 1.
    EXPECT_EQ(formatSettings({}), "1 0 0.5\n");
    EXPECT_EQ(formatSettings({false, true, 0.25}), "0 1 0.25\n");
    EXPECT_EQ(formatSettings({true, true, 1.0 / 3}), "1 1 0.333333\n");
    EXPECT_EQ(formatSettings({true, false, 1}), "1 0 1\n");
    EXPECT_EQ(formatSettings({true, false, 0}), "1 0 0\n");
}

TEST(SettingsFile, ReadsWhatItWrites) {
    // These sensitivities survive six digits unchanged. 1.0 / 3 would come back as 0.333333 and
    // fail the exact comparison.
    for (const PlayerSettings& s : {PlayerSettings{}, PlayerSettings{false, true, 0.25}, PlayerSettings{true, true, 1}}) {
        SCOPED_TRACE(formatSettings(s));
        expectSettings(parseSettings(formatSettings(s)), s.shadows, s.shiftLock, s.cameraSensitivity);
    }
}

TEST(SettingsFile, AnythingButThreeNumbersGivesTheDefaults) {
    // One bad number discards the good ones as well: "1 1 x" gives shift lock off, not on.
    // 99999999999 is too large for an int and 1e999 for a double.
    for (const char* text : {"", "1", "1 1", "a b c", "1 1 x", "1 1 nan", "1 1 inf", "1 1 -inf", "1 1 1e999",
                             "99999999999 1 0.5", "1.5 1 0.5", "\xff\xfe 1 1"}) {
        SCOPED_TRACE(text);
        expectSettings(parseSettings(text), true, false, 0.5);
    }
}

TEST(SettingsFile, NumbersAreReadLiberallyAndClamped) {
    // Any whole number but 0 switches a setting on, even -3, and the sensitivity is brought into 0
    // to 1: 7 becomes 1, -5 becomes 0.
    expectSettings(parseSettings("2 -3 7"), true, true, 1);
    expectSettings(parseSettings("0 0 -5"), false, false, 0);
    expectSettings(parseSettings("0 0 -0"), false, false, 0);
    EXPECT_FALSE(std::signbit(parseSettings("0 0 -0").cameraSensitivity));
    expectSettings(parseSettings("  0\n\t1   0.75 trailing words\n"), false, true, 0.75);
    expectSettings(parseSettings("1 1 1e-300"), true, true, 1e-300);
}

class SettingsOnDisk : public testing::Test {
protected:
    TempFolder folder;
    // Members are initialised in the order they are declared, so this must stay below folder.
    const std::string path = folder / "settings.txt";
};

TEST_F(SettingsOnDisk, SavedAndLoadedBack) {
    saveSettings(path, {false, true, 0.25});
    EXPECT_EQ(readFile(path), "0 1 0.25\n");
    expectSettings(loadSettings(path), false, true, 0.25);
    saveSettings(path, {});
    expectSettings(loadSettings(path), true, false, 0.5);
}

TEST_F(SettingsOnDisk, NoFileOrNoPathGivesTheDefaults) {
    expectSettings(loadSettings(path), true, false, 0.5);
    expectSettings(loadSettings(""), true, false, 0.5);
    expectSettings(loadSettings(folder.path()), true, false, 0.5);  // a folder, not a file
    expectSettings(loadSettings("/tmp/\xff/settings.txt"), true, false, 0.5);  // a name that is no UTF-8
    saveSettings("", {false, true, 1});  // nothing to write to
    // A save that cannot be done ends quietly: it neither throws nor creates the folder.
    saveSettings(folder / "missing/settings.txt", {false, true, 1});
    saveSettings("/tmp/\xff/settings.txt", {false, true, 1});
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

TEST_F(SettingsOnDisk, NamedPipeInPlaceOfTheFileGivesTheDefaultsAtOnce) {
    NamedPipe pipe(path);
    ASSERT_TRUE(pipe.made());
    // Differs from the defaults in all three members, so the check below fails unless the load
    // really returned.
    PlayerSettings loaded{false, true, 0.1};
    EXPECT_TRUE(pipe.readsWithoutWaiting([&] { loaded = loadSettings(path); }));
    expectSettings(loaded, true, false, 0.5);
}

TEST_F(SettingsOnDisk, OnlyTheStartOfALongFileIsRead) {
    // A settings line followed by a gigantic number: the number is never read.
    writeFile(path, "0 1 0.75 " + std::string(1 << 20, '7'));
    expectSettings(loadSettings(path), false, true, 0.75);
    // A number cut by the limit is not taken for a shorter one.
    writeFile(path, std::string(250, ' ') + "0 1 0.755555");
    // The first 256 bytes end in "0 1 0.", which taken alone would read as a sensitivity of 0
    // instead of the defaults.
    expectSettings(loadSettings(path), true, false, 0.5);
    writeFile(path, std::string(1 << 20, '1'));
    expectSettings(loadSettings(path), true, false, 0.5);
}

TEST_F(SettingsOnDisk, AFileOfExactlyTheReadLimitIsReadWhole) {
    writeFile(path, std::string(248, ' ') + "0 1 0.75");  // 256 bytes, ending in a number
    // The last digit is byte 256 and the file ends there too, so a number touching the limit must
    // be refused only when more bytes follow it.
    expectSettings(loadSettings(path), false, true, 0.75);
}

}  // namespace
