#pragma once
// The loading screen that covers the window from the start of a session
// until the game is ready, then fades out: the game's thumbnail, its name and
// creator, a spinning logo, a progress bar and a status line; before the
// game's details are known, only "Connecting to the game...". The session
// owns one per connection as a plain record, fills it every frame and draws
// it; once it has faded out it draws nothing.
#include <future>
#include <stop_token>
#include <string>

#include "client/draw/texture.h"

namespace loading {

// Destroying it deletes the textures it holds (so it needs the OpenGL
// context current once it has one) and waits for a download still running.
struct Screen {
    bool picturesReady = false;    // the overlay's platform icon is in and no headshot download runs
    bool started = false;          // the first "welcome" came: the game's details are known
    bool fading = false;           // loading is over (or took too long); never cleared again
    bool guiReceived = false;      // a "gui" message came
    bool playersReceived = false;  // a "players" message came
    int snapshots = 0;             // snapshots accepted into the buffer
    double startedAt = 0;          // session clock of the first "welcome"
    double fade = 1;               // opacity while fading, down to 0
    double spin = 0;               // seconds the logo has turned
    double targetProgress = 0;     // 0 to 1
    double progress = 0;           // shown, eased towards targetProgress
    std::string gameName;
    std::string creator;
    std::string status;            // without its trailing dots
    std::future<std::string> logoDownload;
    std::future<std::string> thumbnailDownload;
    gl::Texture logo;
    gl::Texture thumbnail;
    std::stop_token downloadStop;  // once requested, the two downloads end, failed

    // Whether the screen has faded out: from then on it draws nothing.
    bool gone() const { return fading && fade <= 0.001; }

    // Draws the screen over a w x h window with its own 2D projection; once
    // faded out it draws nothing and changes no state. Blending stays on and
    // the depth test is on afterwards.
    void draw(int w, int h) const;
};

// Where the screen puts its parts in a w x h window once the game is known.
struct Layout {
    double cx = 0;                                   // the centre line
    double pictureX = 0, pictureY = 0, pictureW = 0, pictureH = 0;
    double titleBaseline = 0, creatorBaseline = 0;
    double logoY = 0;                                // top of the 56 px logo
    double barX = 0, barY = 0, barW = 0;             // the 6 px progress bar
    double statusBaseline = 0;
};
Layout layout(int w, int h);

// The logo's width, signed: it turns like a coin, mirrored while negative.
double logoWidth(double spin);

}  // namespace loading
