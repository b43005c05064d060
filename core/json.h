#pragma once
// The JSON value of every game message, web API body, replicated tree and
// script JSON call, with its compact writer and its reader.
#include <concepts>
#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zan {

class Json {
public:
    using Array = std::vector<Json>;
    // Member names are unique and sorted byte-wise; the writer emits them in
    // this order, so two equal values always give the same text.
    using Object = std::map<std::string, Json>;
    // The six kinds, in the order of the alternatives of Variant.
    using Variant = std::variant<std::nullptr_t, bool, double, std::string, Array, Object>;
    enum class Kind { null, boolean, number, string, array, object };

    Json() = default;
    Json(std::nullptr_t) {}
    Json(bool b) : value(b) {}
    Json(double d) : value(d) {}
    // Every number is a double; integers of any width are converted.
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    Json(T n) : value(static_cast<double>(n)) {}
    Json(std::string s) : value(std::move(s)) {}
    // A C string (a string literal too) is a string, never a bool.
    Json(const char* s) : value(std::string(s)) {}
    Json(Array a) : value(std::move(a)) {}
    Json(Object o) : value(std::move(o)) {}

    // Whole values copy deeply and move like standard containers. The copies
    // and moves are defined out of line: inlined into callers, they make GCC
    // report members of the alternatives not held as maybe uninitialized.
    // The destructor stays inline, as containers of values destroy many.
    Json(const Json&);
    Json(Json&&) noexcept;
    Json& operator=(const Json&);
    Json& operator=(Json&&) noexcept;
    ~Json() = default;

    Kind kind() const { return static_cast<Kind>(value.index()); }
    bool isNull() const { return kind() == Kind::null; }
    bool isBool() const { return kind() == Kind::boolean; }
    bool isNumber() const { return kind() == Kind::number; }
    bool isString() const { return kind() == Kind::string; }
    bool isArray() const { return kind() == Kind::array; }
    bool isObject() const { return kind() == Kind::object; }

    // Same kind and content, numbers bit for bit: NaN equals NaN and -0
    // differs from 0. Equal values always have the same compact text.
    friend bool operator==(const Json& a, const Json& b) { return a.equalWithin(b, std::numeric_limits<int>::max()); }
    // The same, for values compared within `levels` levels of arrays and
    // objects: a deeper pair counts as unequal (a bound on the work when
    // telling whether something changed).
    bool equalWithin(const Json& other, int levels) const;

    // Shape accessors: a missing member or a value of another kind gives a
    // shared empty value, so reads never throw.
    const Json& at(const std::string& name) const;
    const Array& array() const;
    const Object& object() const;

    // The held number, string or bool, or the fallback for any other kind.
    double num(double fallback = 0) const;
    std::string str(const std::string& fallback = {}) const;
    bool boolean(bool fallback = false) const;

    // Compact text: no white space, members in key order, numbers in one
    // canonical form (non-finite numbers as null).
    std::string dump() const;
    // The same text when it is at most maxBytes long, else nothing; writing
    // stops soon after the text passes maxBytes, so a large value never
    // makes a text much longer than that.
    std::optional<std::string> dumpWithin(std::size_t maxBytes) const;

    // Arrays and objects nested deeper than this are refused by `parse`, so
    // that no text can exhaust the stack of the recursive reader.
    static constexpr int maxDepth = 512;

    // Reads one value filling the whole text (white space around it allowed).
    // Throws std::runtime_error "json: <reason> at <byte offset>" on malformed
    // text or nesting deeper than maxDepth arrays and objects ("too deep").
    static Json parse(const std::string& text);

    Variant value;
};

}  // namespace zan
