#pragma once
// Records the error messages the program asks the platform layer to show, in
// place of the message box, for as long as it lives.
#include <string>
#include <utility>
#include <vector>

#include "platform/message_box.h"

class ShownMessages {
public:
    ShownMessages()
        : previous_(platform::setErrorPresenter([this](const std::string& caption, const std::string& text) {
              shown_.push_back(caption + ": " + text);
          })) {}
    ~ShownMessages() { platform::setErrorPresenter(std::move(previous_)); }
    ShownMessages(const ShownMessages&) = delete;
    ShownMessages& operator=(const ShownMessages&) = delete;

    // "<caption>: <text>" for each message, in order.
    const std::vector<std::string>& shown() const { return shown_; }

private:
    std::vector<std::string> shown_;
    platform::ErrorPresenter previous_;
};
