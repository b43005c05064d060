// Tagged values and instance trees read from any JSON text. Every value in
// the text that reads as a property value converts to JSON and straight back
// to the same value. A tree read from the text and written again is read and
// written to the same text: writing what was read is a fixed point.
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "core/json.h"
#include "fuzz/check.h"
#include "net/replicate.h"

namespace {

using zan::Json;

// Every value nested in `json`, itself included, read as a property value,
// written and read again.
void checkTaggedValues(const Json& json) {
    const zan::Value value = zan::jsonToValue(json);
    if (!std::holds_alternative<std::monostate>(value)) {
        const Json written = zan::valueToJson(value);
        check(zan::valueToJson(zan::jsonToValue(written)) == written,
              "a property value written as JSON reads back as the same value");
    }
    for (const Json& element : json.array()) checkTaggedValues(element);
    for (const auto& [name, member] : json.object()) checkTaggedValues(member);
}

bool holdsNonFinite(const Json& json) {
    if (json.isNumber()) return !std::isfinite(json.num());
    for (const Json& element : json.array())
        if (holdsNonFinite(element)) return true;
    for (const auto& [name, member] : json.object())
        if (holdsNonFinite(member)) return true;
    return false;
}

// The text of the tree read from `node`, written again; empty when no tree
// is read.
std::string rewritten(const Json& node) {
    const auto tree = zan::treeFromJson(node);
    return tree ? zan::treeToJson(tree, nullptr).dump() : std::string();
}

// The JSON of a tree's text: whatever the writer writes, the reader reads.
Json readBack(const std::string& text) {
    try {
        return Json::parse(text);
    } catch (const std::runtime_error&) {
        check(false, "a written tree reads back as JSON");
        return {};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Json input;
    if (!readInputJson(data, size, input)) return 0;
    checkTaggedValues(input);

    const std::string once = rewritten(input);
    if (once.empty()) return 0;
    Json node = readBack(once);
    const std::string twice = rewritten(node);
    if (!holdsNonFinite(input)) {
        check(twice == once, "a tree read from its own written text is written the same");
        return 0;
    }
    // Non-finite numbers are written as null, which reads as no value: the
    // properties that held them fall back to their defaults, once.
    node = readBack(twice);
    check(rewritten(node) == twice, "a tree read from its own written text is written the same");
    return 0;
}
