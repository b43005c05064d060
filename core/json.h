#pragma once
// The JSON value of every game message, web API body, replicated tree and
// script JSON call, with its compact writer and its reader.
#include <concepts>
#include <cstddef>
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
    // The six kinds in this order; index() is the kind of the held value:
    // 0 null, 1 bool, 2 number, 3 string, 4 array, 5 object.
    using Variant = std::variant<std::nullptr_t, bool, double, std::string, Array, Object>;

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

    std::size_t index() const { return value.index(); }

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
