#pragma once
// Error messages for the user.
#include <string>

namespace platform {

// Writes `text` to standard error, always, and when a display is present
// (DISPLAY or WAYLAND_DISPLAY set) also shows it in a modal error box with
// the title `caption`, returning when the user has closed it.
void showErrorMessage(const std::string& caption, const std::string& text);

}  // namespace platform
