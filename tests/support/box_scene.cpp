#include "tests/support/box_scene.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const std::string kCoreFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A font folder for the X server with one scalable font, listed once for
// each character set a font set may ask for: Latin-1 (the C locale) and
// ISO 10646 (UTF-8 locales). SDL's box asks for any medium upright font of
// normal width at 12 points.
void writeCoreFontFolder(const std::string& folder) {
    fs::create_directory(folder);
    fs::create_symlink(kCoreFont, folder + "/DejaVuSans.ttf");
    writeFile(folder + "/fonts.dir",
              "2\n"
              "DejaVuSans.ttf -misc-dejavu sans-medium-r-normal--0-0-0-0-p-0-iso8859-1\n"
              "DejaVuSans.ttf -misc-dejavu sans-medium-r-normal--0-0-0-0-p-0-iso10646-1\n");
}

}  // namespace

std::string drawerName(BoxDrawer drawer) {
    switch (drawer) {
        case BoxDrawer::sdl: return "Sdl";
        case BoxDrawer::zenity: return "Zenity";
        case BoxDrawer::xmessage: return "XMessage";
    }
    return "";
}

BoxScene::BoxScene(BoxDrawer drawer) {
    fs::create_directory(path());
    std::string fontPath = "built-ins";
    if (drawer == BoxDrawer::sdl) {
        if (!fs::exists(kCoreFont)) problem_ = kCoreFont + " is missing (fonts-dejavu-core)";
        else writeCoreFontFolder(folder_ / "fonts");
        fontPath += "," + (folder_ / "fonts");
    } else {
        const std::string program = drawer == BoxDrawer::zenity ? "zenity" : "xmessage";
        const std::string found = programOnPath(program);
        if (found == program) problem_ = program + " is not installed";
        else fs::create_symlink(found, path() + "/" + program);
    }
    display_ = std::make_unique<OwnDisplay>(fontPath);
    if (problem_.empty() && !display_->ok()) problem_ = "no display of its own";
}
