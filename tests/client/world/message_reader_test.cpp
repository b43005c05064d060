// The message reader against the JSON path: for every text, either both
// fail or both give the same message and, for a snapshot, the same parts.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "client/world/message_reader.h"
#include "tests/client/world/same_message.h"

namespace {

using zan::Json;

struct JsonPath {
    Json message;
    std::optional<std::vector<DrawPart>> parts;
};

// What the session got before: the message read by Json::parse, and a
// snapshot's parts by parseSnapshot; the snapshot's message compared
// without its parts.
std::optional<JsonPath> throughJson(const std::string& text) {
    Json message;
    try {
        message = Json::parse(text);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
    if (message.at("t").str() != "snapshot") return JsonPath{message, std::nullopt};
    std::vector<DrawPart> parts = parseSnapshot(message);
    Json::Object members = message.object();
    members.erase("parts");
    return JsonPath{Json(std::move(members)), std::move(parts)};
}

std::optional<ReceivedMessage> throughReader(const std::string& text) {
    try {
        return readMessage(text);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

void expectSameAsJson(const std::string& text) {
    const std::optional<JsonPath> expected = throughJson(text);
    const std::optional<ReceivedMessage> got = throughReader(text);
    ASSERT_EQ(expected.has_value(), got.has_value()) << text;
    if (!expected) return;
    EXPECT_TRUE(expected->message == got->message) << text << "\n" << got->message.dump();
    ASSERT_EQ(expected->parts.has_value(), got->snapshotParts.has_value()) << text;
    if (expected->parts) {
        EXPECT_TRUE(readercheck::sameParts(*expected->parts, *got->snapshotParts)) << text;
    }
}

TEST(MessageReader, GivesWhatTheJsonPathGives) {
    const char* texts[] = {
        // Snapshots: every member, defaults, odd types and shapes.
        R"({"t":"snapshot","time":3.5,"full":true,"gone":[4],"lighting":{"clock":6},"parts":[
            {"id":1,"n":"Torso","m":"ann","f":"none","p":[1,2,3],"s":[2],"c":[0.1,"x",0.3,9],"t":0.5,
             "r":1.25,"o":[4,5,6],"q":[10,20,30],"mesh":7,"tex":true,"sh":1,"pa":2,"ts":3,"ar":45,"hp":0.5}]})",
        R"({"t":"snapshot","parts":[{}, 5, "x", null, [1,2], {"r":null,"ar":"a","hp":"x"}]})",
        R"({"t":"snapshot","parts":[{"s":[null,2,2],"p":[],"c":{"r":1},"o":"abc","q":[[1],{"a":2},3]}]})",
        R"({"t":"snapshot","parts":[{"n":5,"m":["a"],"f":{"x":1},"id":-1,"mesh":1e30,"sh":4294967297.7}]})",
        R"({"t":"snapshot","parts":[{"id":1e300,"tex":1,"t":"0.5","hp":nan,"p":[inf,-inf,0x10],"s":[1e,2]}]})",
        R"({"t":"snapshot","parts":[{"id":1e300,"p":[1,2,3]}]})",
        // Repeated names: the last one counts, in records and in the message.
        R"({"t":"snapshot","parts":[{"n":"a","n":"b","s":[5,5,5],"s":[2],"r":1,"r":"x","hp":1,"hp":[]}]})",
        R"({"t":"snapshot","parts":[{"id":1}],"parts":[{"id":2},{"id":3}]})",
        R"({"t":"snapshot","parts":[{"id":1}],"parts":7})",
        R"({"parts":[{"id":1}],"t":"snapshot","t":"snapshot"})",
        // Escapes, white space and nesting inside records.
        "{ \"t\" : \"snapshot\" , \"parts\" : [ { \"n\" : \"\\u00e9\\ud83d\\ude00\\t\" , \"p\" : [ 1 , 2 ] } ] }\n",
        R"({"t":"snapshot","parts":[{"x":{"deep":[[[[{"a":[1,{"b":null}]}]]]]},"n":"k"}]})",
        // Snapshots without parts, and parts that are no array.
        R"({"t":"snapshot"})",
        R"({"t":"snapshot","parts":{"id":1}})",
        R"({"t":"snapshot","parts":"[]","gone":[1,2]})",
        // Other messages, with and without a "parts" member; other values.
        R"({"t":"welcome","name":"ann","parts":[{"id":1}]})",
        R"({"t":"tools","list":[{"n":"Sword","e":true}]})",
        R"({"t":5,"parts":[]})",
        R"({})",
        R"([{"t":"snapshot","parts":[]}])",
        R"("snapshot")",
        "42",
        " null ",
        // Malformed texts fail both ways, wherever the fault lies.
        "",
        "{",
        R"({"t":"snapshot","parts":[{"id":1},]})",
        R"({"t":"snapshot","parts":[{"id":1,}]})",
        R"({"t":"snapshot","parts":[{"id":1 "n":"a"}]})",
        R"({"t":"snapshot","parts":[{"p":[1 2]}]})",
        R"({"t":"snapshot","parts":[{"p":[1,2,]}]})",
        R"({"t":"snapshot","parts":[{"n":"unterminated}]})",
        R"({"t":"snapshot","parts":[{"n":"\uzzzz"}]})",
        R"({"t":"snapshot","parts":[{"id":-}]})",
        R"({"t":"snapshot","parts":[{id:1}]})",
        R"({"t":"snapshot","parts":[{"id":1}]} x)",
        R"({"t":"snapshot","parts":[{"id":1}])",
        R"({"t":"snapshot","parts":[{"id":truex}]})",
        R"({"t":"snapshot","parts":[{"id":1}]}})",
    };
    for (const char* text : texts) expectSameAsJson(text);
}

TEST(MessageReader, NestingBeyondTheLimitFailsInsideRecordsToo) {
    const auto nested = [](int depth) {
        // The record is the third level: the message, "parts", the record.
        return R"({"t":"snapshot","parts":[{"x":)" + std::string(depth, '[') + std::string(depth, ']') + "}]}";
    };
    expectSameAsJson(nested(zan::Json::maxDepth - 3));
    expectSameAsJson(nested(zan::Json::maxDepth - 2));
    EXPECT_FALSE(throughReader(nested(zan::Json::maxDepth - 2)));
    EXPECT_TRUE(throughReader(nested(zan::Json::maxDepth - 3)));
}

TEST(MessageReader, PartsPastTheBudgetAreDroppedAsByTheJsonPath) {
    // Long names fill the 16 MiB budget after about 2,000 parts.
    std::string text = R"({"t":"snapshot","parts":[)";
    const std::string name(8000, 'n');
    for (int i = 0; i < 2200; ++i) text += (i ? ",{\"id\":" : "{\"id\":") + std::to_string(i + 1) + ",\"n\":\"" + name + "\"}";
    text += "]}";
    const std::optional<ReceivedMessage> got = throughReader(text);
    ASSERT_TRUE(got && got->snapshotParts);
    EXPECT_LT(got->snapshotParts->size(), 2200u);
    expectSameAsJson(text);
}

}  // namespace
