// The crash handler in a forked child that dies: one line per fatal signal
// appended to the crash log, the fault address of a real fault, and the
// child still ending by its signal.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "platform/crash_handler.h"
#include "tests/support/child_process.h"

namespace {

// Installs the handler in a forked child and ends that child with the signal.
void crashWith(int signal, const TempFolder& folder) {
    platform::installCrashHandler(folder / "Zandrel", folder / "Zandrel/player-crash.log");
    std::raise(signal);
}

// Read at run time, so that the compiler cannot see the bad address.
volatile std::uintptr_t g_faultAddress = 0x10;

void writeToFaultAddress() {
    *reinterpret_cast<volatile int*>(g_faultAddress) = 1;
}

// The dying child is forked from the test, so it writes into the test's folder.
class CrashHandler : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
    std::string log() const { return readFile(folder / "Zandrel/player-crash.log"); }
    TempFolder folder;
};

TEST_F(CrashHandler, WritesOneLineAndDiesOfTheSignal) {
    struct Case {
        int signal;
        const char* code;
    };
    for (const Case& c : {Case{SIGSEGV, "0000000b"}, Case{SIGABRT, "00000006"}, Case{SIGFPE, "00000008"},
                          Case{SIGBUS, "00000007"}, Case{SIGILL, "00000004"}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EXIT(crashWith(c.signal, folder), testing::KilledBySignal(c.signal), "");
        EXPECT_TRUE(std::regex_match(log(), std::regex(std::string("exception 0x") + c.code + " at 0x[0-9a-f]+\n")))
            << log();
        std::remove((folder / "Zandrel/player-crash.log").c_str());
    }
}

TEST_F(CrashHandler, ReportsTheFaultAddressOfARealFault) {
    EXPECT_EXIT(
        {
            platform::installCrashHandler(folder / "Zandrel", folder / "Zandrel/player-crash.log");
            writeToFaultAddress();
        },
        testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EQ(log(), "exception 0x0000000b at 0x10\n");
}

TEST_F(CrashHandler, AppendsToAnExistingLog) {
    std::filesystem::create_directory(folder / "Zandrel");
    writeFile(folder / "Zandrel/player-crash.log", "exception: earlier\n");
    EXPECT_EXIT(crashWith(SIGABRT, folder), testing::KilledBySignal(SIGABRT), "");
    EXPECT_EQ(log().rfind("exception: earlier\nexception 0x00000006 at 0x", 0), 0u) << log();
}

}  // namespace
