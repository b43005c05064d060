#include "script/json_bridge.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/json_reader.h"
#include "script/host_record.h"
#include "script/outside_memory.h"

namespace zan {

namespace {

// A value at a depth beyond this (the value handed over is at depth 0)
// raises "table too deep".
constexpr int kMaxDepth = 32;
// Tables up to this long convert whatever their holes; a longer one must
// hold at least half as many entries as its length, since the length border
// can lie far beyond the entries (one entry at 10,000,000 after
// table.create), and walking it would make millions of nulls out of nothing.
constexpr std::size_t kSparseCheckLength = 1024;
// What an object member costs beyond its value: the map node and the name's
// string object.
constexpr std::size_t kMemberBytes = 64;
// The longest text JSONEncode makes, whatever the budget has left.
constexpr std::size_t kMaxEncodedText = std::size_t{64} << 20;
// The conversions look at the clock once per this many values.
constexpr unsigned kValuesPerDeadlineCheck = 4096;

class Converter {
public:
    explicit Converter(lua_State* L) : L_(L), allowance_(hostOf(L).budget.remaining()) {}

    Json convert(int index, int depth) {
        if (depth > kMaxDepth) luaL_errorL(L_, "table too deep");
        if (++values_ % kValuesPerDeadlineCheck == 0) checkDeadline(L_);
        take(sizeof(Json));
        switch (lua_type(L_, index)) {
        case LUA_TBOOLEAN: return lua_toboolean(L_, index) != 0;
        case LUA_TNUMBER: {
            // JSON has no NaN or infinity: such a number is null, as its text says.
            const double number = lua_tonumber(L_, index);
            if (!std::isfinite(number)) return nullptr;
            return number;
        }
        case LUA_TSTRING: {
            const char* text = lua_tostring(L_, index);
            const std::size_t length = std::strlen(text);
            take(length);
            return std::string(text, length);
        }
        case LUA_TTABLE: return convertTable(index, depth);
        default: return nullptr;
        }
    }

    std::size_t bytes() const { return bytes_; }

private:
    // Counts bytes of the result, which may take what the budget has left
    // (after a full collection, when it comes to that).
    void take(std::size_t bytes) {
        bytes_ += bytes;
        if (bytes_ <= allowance_) return;
        requireRoom(L_, bytes_);
        allowance_ = hostOf(L_).budget.remaining();
    }

    Json convertTable(int index, int depth) {
        // Room for the key and value of this level's walk.
        luaL_checkstack(L_, 2, "table too deep");
        const int length = lua_objlen(L_, index);
        if (length > 0) {
            const auto elements = static_cast<std::size_t>(length);
            if (elements > kSparseCheckLength && !holdsHalf(index, elements)) luaL_errorL(L_, "table too sparse");
            Json::Array array;
            array.reserve(std::min(elements, (allowance_ - bytes_) / sizeof(Json) + 1));
            for (int i = 1; i <= length; ++i) {
                lua_rawgeti(L_, index, i);
                array.push_back(convert(lua_gettop(L_), depth + 1));
                lua_pop(L_, 1);
            }
            return array;
        }
        Json::Object object;
        lua_pushnil(L_);
        while (lua_next(L_, index) != 0) {
            if (lua_type(L_, -2) == LUA_TSTRING) {
                // The name is measured before it is copied: a name the
                // budget cannot hold is never copied.
                const char* name = lua_tostring(L_, -2);
                const std::size_t length = std::strlen(name);
                take(kMemberBytes + length);
                object.insert_or_assign(std::string(name, length), convert(lua_gettop(L_), depth + 1));
            }
            lua_pop(L_, 1);
        }
        return object;
    }

    // Whether the table has at least half as many entries as its length;
    // counting stops there.
    bool holdsHalf(int index, std::size_t length) {
        std::size_t entries = 0;
        lua_pushnil(L_);
        while (lua_next(L_, index) != 0) {
            lua_pop(L_, 1);
            if (2 * ++entries >= length) {
                lua_pop(L_, 1);
                return true;
            }
        }
        return false;
    }

    lua_State* L_;
    std::size_t allowance_;
    std::size_t bytes_ = 0;
    unsigned values_ = 0;
};

class Pusher {
public:
    explicit Pusher(lua_State* L) : L_(L) {}

    void push(const Json& value) {
        if (++values_ % kValuesPerDeadlineCheck == 0) checkDeadline(L_);
        // Room for this level's table, key and value; the reader bounds the depth.
        luaL_checkstack(L_, 3, "JSON too deep");
        switch (value.kind()) {
        case Json::Kind::null: lua_pushnil(L_); break;
        case Json::Kind::boolean: lua_pushboolean(L_, std::get<bool>(value.value)); break;
        case Json::Kind::number: lua_pushnumber(L_, std::get<double>(value.value)); break;
        case Json::Kind::string: {
            const std::string& text = std::get<std::string>(value.value);
            lua_pushlstring(L_, text.data(), text.size());
            break;
        }
        case Json::Kind::array: {
            const Json::Array& array = std::get<Json::Array>(value.value);
            lua_createtable(L_, static_cast<int>(array.size()), 0);
            for (std::size_t i = 0; i < array.size(); ++i) {
                if (array[i].isNull()) continue;
                push(array[i]);
                lua_rawseti(L_, -2, static_cast<int>(i + 1));
            }
            break;
        }
        case Json::Kind::object: {
            const Json::Object& object = std::get<Json::Object>(value.value);
            lua_createtable(L_, 0, static_cast<int>(object.size()));
            for (const auto& [name, member] : object) {
                if (member.isNull()) continue;
                lua_pushlstring(L_, name.data(), name.size());
                push(member);
                lua_rawset(L_, -3);
            }
            break;
        }
        }
    }

private:
    lua_State* L_;
    unsigned values_ = 0;
};

// Reads a JSON text straight into script values, so that no JSON tree is
// built outside the scripts' memory: what the result takes is counted, and
// bounded, as Luau allocates it. The reader's errors (std::runtime_error)
// pass through.
class Decoder {
public:
    Decoder(lua_State* L, const std::string& text) : L_(L), reader_(text) {}

    void pushWhole() {
        pushValue();
        reader_.finish();
    }

private:
    void pushValue() {
        if (++values_ % kValuesPerDeadlineCheck == 0) checkDeadline(L_);
        // Room for this level's table, key and value; the reader bounds the depth.
        luaL_checkstack(L_, 3, "JSON too deep");
        if (reader_.next('{')) return pushObject();
        if (reader_.next('[')) return pushArray();
        if (reader_.next('"')) {
            reader_.str(scratch_);
            lua_pushlstring(L_, scratch_.data(), scratch_.size());
            return;
        }
        const Json scalar = reader_.value();
        if (const bool* b = std::get_if<bool>(&scalar.value)) lua_pushboolean(L_, *b);
        else if (const double* n = std::get_if<double>(&scalar.value)) lua_pushnumber(L_, *n);
        else lua_pushnil(L_);
    }

    void pushObject() {
        lua_newtable(L_);
        if (!reader_.openObject()) return;
        do {
            const std::string_view name = reader_.memberName(scratch_);
            lua_pushlstring(L_, name.data(), name.size());
            pushValue();
            // A repeated name replaces the earlier value, null included.
            lua_rawset(L_, -3);
        } while (reader_.nextMember());
    }

    void pushArray() {
        lua_newtable(L_);
        if (!reader_.openArray()) return;
        int index = 0;
        bool holes = false;
        do {
            pushValue();
            ++index;
            if (lua_isnil(L_, -1)) {
                lua_pop(L_, 1);
                holes = true;
            } else {
                lua_rawseti(L_, -2, index);
            }
        } while (reader_.nextElement());
        if (holes) moveIntoArrayPart(index);
    }

    // Replaces the table on top with one whose array part holds indices 1 to
    // length, as pushJson makes it: its length then reaches the last element
    // whatever the holes before it, so that the array encodes as it came.
    void moveIntoArrayPart(int length) {
        lua_createtable(L_, length, 0);
        for (int i = 1; i <= length; ++i) {
            lua_rawgeti(L_, -2, i);
            lua_rawseti(L_, -2, i);
        }
        lua_remove(L_, -2);
    }

    lua_State* L_;
    JsonReader reader_;
    std::string scratch_;
    unsigned values_ = 0;
};

// The text of HttpService:JSONEncode's value: the JSON tree counts in the
// budget while the text is written, and the text may take at most what is
// left then, and never more than kMaxEncodedText.
std::string encodedText(lua_State* L) {
    std::size_t treeBytes = 0;
    const Json value = toJson(L, 2, &treeBytes);
    const HeldBytes tree(L, treeBytes);
    std::optional<std::string> text = value.dumpWithin(std::min(hostOf(L).budget.remaining(), kMaxEncodedText));
    if (!text) luaL_errorL(L, "JSON text too large");
    return std::move(*text);
}

}  // namespace

Json toJson(lua_State* L, int index, std::size_t* bytes) {
    Converter converter(L);
    // A missing argument (an index past the top) converts as nil does.
    const int at = index > 0 || lua_ispseudo(index) ? index : lua_absindex(L, index);
    Json value = converter.convert(at, 0);
    if (bytes) *bytes = converter.bytes();
    return value;
}

void pushJson(lua_State* L, const Json& value) { Pusher(L).push(value); }

std::size_t jsonFootprint(const Json& value) {
    std::size_t bytes = sizeof(Json);
    if (const auto* text = std::get_if<std::string>(&value.value)) bytes += text->size();
    for (const Json& element : value.array()) bytes += jsonFootprint(element);
    for (const auto& [name, member] : value.object()) bytes += kMemberBytes + name.size() + jsonFootprint(member);
    return bytes;
}

int httpEncode(lua_State* L) {
    const std::string text = encodedText(L);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int httpDecode(lua_State* L) {
    const char* given = luaL_checkstring(L, 2);
    const std::size_t length = std::strlen(given);
    // A text the budget could not hold is not read at all.
    const HeldBytes held(L, length);
    const std::string text(given, length);
    std::string failure;
    try {
        Decoder(L, text).pushWhole();
    } catch (const std::runtime_error& e) {
        failure = e.what();
    }
    if (!failure.empty()) luaL_errorL(L, "Can't parse JSON: %s", failure.c_str());
    return 1;
}

}  // namespace zan
