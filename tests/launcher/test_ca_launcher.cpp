// The launcher for the update tests: the same run as zanlauncher, except that
// it also trusts the test CA in the file named by ZAN_TEST_CA_FILE, so that it
// can update itself from the loopback test server. Built only with the tests.
#include "launcher/launcher_main.h"
#include "platform/https.h"

#include <cstdlib>

int main(int argc, char** argv) {
    if (const char* caFile = std::getenv("ZAN_TEST_CA_FILE")) platform::addTrustedCaFile(caFile);
    return launcherMain(std::vector<std::string>(argv + 1, argv + argc));
}
