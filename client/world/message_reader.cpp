#include "client/world/message_reader.h"

#include <string_view>
#include <utility>

#include "core/json_reader.h"

ReceivedMessage readMessage(const std::string& text) {
    zan::JsonReader reader(text);
    if (!reader.next('{')) {
        zan::Json value = reader.value();
        reader.finish();
        return {std::move(value), std::nullopt};
    }
    zan::Json::Object members;
    std::vector<DrawPart> parts;
    bool hasParts = false;
    if (reader.openObject()) {
        std::string scratch;
        do {
            const std::string_view name = reader.memberName(scratch);
            if (name == "parts") {
                // A repeated name takes its last value, as in an object.
                parts = readSnapshotParts(reader);
                hasParts = true;
            } else {
                members.insert_or_assign(std::string(name), reader.value());
            }
        } while (reader.nextMember());
    }
    reader.finish();
    zan::Json message(std::move(members));
    if (message.at("t").str() == "snapshot") return {std::move(message), std::move(parts)};
    // Any other message keeps a "parts" member as JSON (no message but a
    // snapshot has one, so this reads the text a second time only then).
    if (hasParts) return {zan::Json::parse(text), std::nullopt};
    return {std::move(message), std::nullopt};
}
