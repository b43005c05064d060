// zanlauncher: the handler of zandrel-player:// play links and the
// launcher's self-update.
#include "launcher/launcher_main.h"

int main(int argc, char** argv) {
    return launcherMain(std::vector<std::string>(argv + 1, argv + argc));
}
