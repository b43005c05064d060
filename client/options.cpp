/*
 * Turns the command line into Options in one pass from left to right, so a repeated option keeps
 * its last value and fields not named keep their defaults.
 */
#include "client/options.h"

#include "core/ascii_text.h"

std::string builtInApiBase() {
    return ZAN_DEFAULT_API;
}

Options parseArgs(int argc, char** argv) {
    Options options;
    int i = 1;
    const auto hasNext = [&] { return i + 1 < argc; };
    // Takes the following argument whatever it looks like: "--ticket --demo" stores "--demo" as
    // the ticket. At the end it gives "" and i stays put.
    const auto next = [&]() -> std::string { return hasNext() ? argv[++i] : ""; };
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--ticket") options.ticket = next();
        else if (arg == "--host") options.host = next();
        else if (arg == "--port") options.port = zan::leadingInt(next());
        else if (arg == "--job") options.job = next();
        else if (arg == "--api") {
            // Without a value the API base stays as it was.
            if (hasNext()) options.api = next();
        } else if (arg == "--seconds") options.seconds = std::atof(next().c_str());
        else if (arg == "--screenshot") options.screenshot = next();
        else if (arg == "--frames-after-loading") options.framesAfterLoading = zan::leadingInt(next());
        else if (arg == "--demo") options.demo = true;
        else if (arg == "--menu") options.menu = zan::leadingInt(next());
        else if (arg == "--zoom") options.zoom = std::atof(next().c_str());
    }
    while (!options.api.empty() && options.api.back() == '/') options.api.pop_back();
    return options;
}
