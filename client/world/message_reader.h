#pragma once
// Game messages read from their packet text. Most messages are read as
// JSON; a snapshot's part records are read straight from the text, so that
// a snapshot of thousands of parts never exists as a JSON value.
#include <optional>
#include <string>
#include <vector>

#include "client/world/snapshot.h"
#include "core/json.h"

struct ReceivedMessage {
    // The message; a snapshot's without its "parts" member.
    zan::Json message;
    // For a snapshot (its "t" is "snapshot"): parseSnapshot of the whole
    // message, read from the text.
    std::optional<std::vector<DrawPart>> snapshotParts;
};

// Reads one message from the whole text, as Json::parse reads it: the same
// values, the same failures (it throws std::runtime_error where
// Json::parse does).
ReceivedMessage readMessage(const std::string& text);
