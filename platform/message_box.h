#pragma once
// Error messages for the user.
#include <functional>
#include <string>

namespace platform {

// Writes `text` to standard error, always, and when a display is present
// (DISPLAY or WAYLAND_DISPLAY set) also shows it in a modal error box with
// the title `caption`, returning when the user has closed it: SDL's box, or
// where SDL can show none, the X11 message program's (xmessage). While the
// box shows, SIGTERM, SIGINT and SIGHUP end the program and the box with it
// (platform/stoppable_box.h). While a presenter is set (see below) it gets
// the message instead.
void showErrorMessage(const std::string& caption, const std::string& text);

// Something that takes the error messages in place of the user, for tests
// that check what the program asked to show.
using ErrorPresenter = std::function<void(const std::string& caption, const std::string& text)>;

// Sets the presenter (an empty one restores the box) and returns the one it replaces.
ErrorPresenter setErrorPresenter(ErrorPresenter presenter);

}  // namespace platform
