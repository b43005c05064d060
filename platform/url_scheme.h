#pragma once
// Registering a program as the handler of a URL scheme for the current user.
#include <string>

namespace platform {

// Writes the desktop entry "<scheme>.desktop" (named `name`, hidden from
// menus, starting `handlerPath` with the URL as its one argument) into
// $XDG_DATA_HOME/applications and makes it the default handler of
// x-scheme-handler/<scheme> in $XDG_CONFIG_HOME/mimeapps.list, keeping that
// file's other lines. The folders default to ~/.local/share and ~/.config.
// Returns what could not be written and why, as "<path>: <the system's
// reason>" (or a sentence when no folder is known); empty when both files
// were written.
std::string registerUrlScheme(const std::string& scheme, const std::string& name, const std::string& handlerPath);

}  // namespace platform
