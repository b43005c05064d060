// The client's reader of game messages against the JSON path it stands in
// for: on any text, both fail, or both give the same message and, for a
// snapshot, the same part records.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "client/world/message_reader.h"
#include "fuzz/check.h"
#include "tests/client/world/same_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = inputText(data, size);
    std::optional<zan::Json> message;
    try {
        message = zan::Json::parse(text);
    } catch (const std::runtime_error&) {
    }
    std::optional<ReceivedMessage> received;
    try {
        received = readMessage(text);
    } catch (const std::runtime_error&) {
    }
    check(message.has_value() == received.has_value(), "the reader fails where the JSON reader fails");
    if (!message) return 0;

    const bool snapshot = message->at("t").str() == "snapshot";
    check(snapshot == received->snapshotParts.has_value(), "parts are read for snapshots only");
    if (!snapshot) {
        check(*message == received->message, "a message is read as the JSON reader reads it");
        return 0;
    }
    check(readercheck::sameParts(parseSnapshot(*message), *received->snapshotParts),
          "a snapshot's parts are those the JSON path gives");
    zan::Json::Object members = message->object();
    members.erase("parts");
    check(zan::Json(std::move(members)) == received->message,
          "a snapshot's other members are read as the JSON reader reads them");
    return 0;
}
