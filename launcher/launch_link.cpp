/*
 * Turns the text of a play link into arguments for the client. normalizeLaunchUrl brings the link
 * into the spelling that checkPlayLink compares against, parseQuery splits and decodes it, and
 * clientArguments reads the resulting map, so the steps have to run in that order. No state is
 * shared between them. A bad link is reported in PlayLink::fault, which a caller has to look at
 * before it builds arguments.
 */
#include "launcher/launch_link.h"

#include "core/ascii_text.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::string_view kScheme = "zandrel-player://";
constexpr std::string_view kPlayPrefix = "zandrel-player://play?";

// '+' becomes a space; "%XY" becomes the byte that strtol reads from "XY" in
// base 16 (so "%zz" gives a zero byte); a '%' with fewer than two characters
// after it stays as it is.
std::string percentDecode(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            // strtol needs a terminated string, so the two characters are copied out first: "%2F"
            // gives 0x2f, the byte '/'.
            const char hex[3] = {text[i + 1], text[i + 2], '\0'};
            decoded += static_cast<char>(std::strtol(hex, nullptr, 16) & 0xff);
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

}  // namespace

std::string normalizeLaunchUrl(std::string link) {
    const auto isTrimmed = [](char c) { return c == ' ' || c == '"'; };
    std::size_t begin = 0;
    while (begin < link.size() && isTrimmed(link[begin])) ++begin;
    std::size_t end = link.size();
    while (end > begin && isTrimmed(link[end - 1])) --end;
    link = link.substr(begin, end - begin);

    if (link.size() >= kScheme.size() && zan::asciiLower(link.substr(0, kScheme.size())) == kScheme)
        link.replace(0, kScheme.size(), kScheme);
    // Cut before the '?' is looked for, so that a '?' inside the fragment plays no part in the
    // next step.
    if (const std::size_t hash = link.find('#'); hash != std::string::npos) link.erase(hash);
    if (const std::size_t question = link.find('?'); question != std::string::npos && question > 0 &&
                                                       link[question - 1] == '/')
        link.erase(question - 1, 1);
    return link;
}

std::map<std::string, std::string> parseQuery(const std::string& link) {
    std::map<std::string, std::string> query;
    const std::size_t question = link.find('?');
    if (question == std::string::npos) return query;
    std::string_view rest = std::string_view(link).substr(question + 1);
    while (true) {
        const std::size_t amp = rest.find('&');
        const std::string_view piece = rest.substr(0, amp);
        // Split first and decoded afterwards, so an encoded "%26" or "%3D" stays part of its key
        // or value. Only the first '=' divides: "a=b=c" gives "a" the value "b=c".
        if (const std::size_t equals = piece.find('='); equals != std::string_view::npos)
            query[percentDecode(piece.substr(0, equals))] = percentDecode(piece.substr(equals + 1));
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return query;
}

bool shellSafe(const std::string& text) {
    for (char c : text) {
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alphanumeric && c != '-' && c != '_' && c != '.' && c != ':' && c != '/') return false;
    }
    return true;
}

std::string loggableLink(const std::string& link) {
    const std::size_t query = link.find('?');
    const std::size_t ticket = zan::asciiLower(link).find("ticket=");
    // npos is the largest size_t, so min picks whichever mark exists, and without either the whole
    // link is kept. Lower-casing keeps the length, so the position also fits the original text.
    return link.substr(0, std::min(query, ticket));
}

std::string launchLogLine(const std::string& link) {
    return "launch: " + loggableLink(link);
}

PlayLink checkPlayLink(const std::string& link) {
    PlayLink play;
    if (!link.starts_with(kPlayPrefix)) {
        play.fault = "url";
        return play;
    }
    play.query = parseQuery(link);
    for (const char* key : {"ticket", "host", "port", "job"}) {
        const auto found = play.query.find(key);
        // The decoded value is tested, as that is what the client receives. shellSafe accepts an
        // empty text, hence the separate test for one.
        if (found == play.query.end() || found->second.empty() || !shellSafe(found->second)) {
            play.fault = key;
            return play;
        }
    }
    const auto api = play.query.find("api");
    if (api != play.query.end() && !shellSafe(api->second)) play.fault = "api";
    return play;
}

std::vector<std::string> clientArguments(const PlayLink& link) {
    std::vector<std::string> args;
    // "api" stays last, so that a bare "--api" has no later option behind it that could be read as
    // its value.
    for (const char* key : {"ticket", "host", "port", "job", "api"}) {
        args.push_back(std::string("--") + key);
        const auto found = link.query.find(key);
        if (found != link.query.end() && !found->second.empty()) args.push_back(found->second);
    }
    return args;
}
