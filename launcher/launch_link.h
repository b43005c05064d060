#pragma once
// Reading the play links that the browser hands to the launcher:
// "zandrel-player://play?ticket=...&host=...&port=...&job=...&api=...".
#include <map>
#include <string>
#include <vector>

// Trims spaces and double quotes from both ends, lower-cases the scheme, cuts
// the text at its first '#' and drops one '/' right before the first '?'.
std::string normalizeLaunchUrl(std::string link);

// The percent-decoded key/value pairs after the first '?' ('+' is a space);
// pieces without '=' are skipped and a repeated key keeps its last value.
std::map<std::string, std::string> parseQuery(const std::string& link);

// The link as the launcher log shows it: cut before its first '?' or its
// first "ticket=" (letters in any case), whichever comes first, so that a
// join ticket never reaches the log however the link is written.
std::string loggableLink(const std::string& link);

// True when every byte is an ASCII letter or digit or one of "-_.:/", so that
// the text can be handed on as a command-line value as it is.
bool shellSafe(const std::string& text);

// The launcher log's line for a normalised link: "launch: " and the link as
// loggableLink cuts it.
std::string launchLogLine(const std::string& link);

// A normalised link read and checked as a play link.
struct PlayLink {
    // Empty when the link can start the client; otherwise what is wrong: "url"
    // (not a play link), "ticket", "host", "port" or "job" (missing, empty or
    // not shell-safe, the first such key) or "api" (not shell-safe).
    std::string fault;
    std::map<std::string, std::string> query;
};

PlayLink checkPlayLink(const std::string& link);

// The client's arguments for a link without fault: "--ticket", "--host",
// "--port", "--job" and "--api", each followed by its value; an empty or
// absent api leaves "--api" without one.
std::vector<std::string> clientArguments(const PlayLink& link);
