/*
 * Gives read access to a JSON value and compares two of them. The accessors probe the variant for
 * one alternative and hand back a fallback when another is held, so callers need no kind check
 * first. Comparison walks both trees in step, recursing through arrays and objects with a level
 * budget that shrinks by one per nesting.
 */
#include "core/json.h"

#include <bit>
#include <cstdint>

namespace zan {

Json::Json(const Json&) = default;
Json::Json(Json&&) noexcept = default;
Json& Json::operator=(const Json&) = default;
Json& Json::operator=(Json&&) noexcept = default;

const Json& Json::at(const std::string& name) const {
    // Being static, it outlives the call, so the returned reference stays valid and lookups can be
    // chained through missing members.
    static const Json nul;
    if (const Object* members = std::get_if<Object>(&value)) {
        auto it = members->find(name);
        if (it != members->end()) return it->second;
    }
    return nul;
}

const Json::Array& Json::array() const {
    static const Array e;
    if (const Array* elements = std::get_if<Array>(&value)) return *elements;
    return e;
}

const Json::Object& Json::object() const {
    static const Object e;
    if (const Object* members = std::get_if<Object>(&value)) return *members;
    return e;
}

double Json::num(double fallback) const {
    if (const double* d = std::get_if<double>(&value)) return *d;
    return fallback;
}

std::string Json::str(const std::string& fallback) const {
    if (const std::string* s = std::get_if<std::string>(&value)) return *s;
    return fallback;
}

bool Json::boolean(bool fallback) const {
    if (const bool* b = std::get_if<bool>(&value)) return *b;
    return fallback;
}

bool Json::equalWithin(const Json& other, int levels) const {
    // Past this check both sides hold the same alternative, so the pointers dereferenced below are
    // never null.
    if (kind() != other.kind()) return false;
    switch (kind()) {
    case Kind::null: return true;
    case Kind::boolean: return *std::get_if<bool>(&value) == *std::get_if<bool>(&other.value);
    case Kind::number:
        return std::bit_cast<std::uint64_t>(*std::get_if<double>(&value)) ==
               std::bit_cast<std::uint64_t>(*std::get_if<double>(&other.value));
    case Kind::string: return *std::get_if<std::string>(&value) == *std::get_if<std::string>(&other.value);
    case Kind::array: {
        // Tested before the contents: with levels 1, [1] equals [1], but [[1]] differs from [[1]],
        // and at 0 even two empty arrays differ.
        if (levels == 0) return false;
        const Array& x = *std::get_if<Array>(&value);
        const Array& y = *std::get_if<Array>(&other.value);
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!x[i].equalWithin(y[i], levels - 1)) return false;
        return true;
    }
    case Kind::object: {
        if (levels == 0) return false;
        const Object& x = *std::get_if<Object>(&value);
        const Object& y = *std::get_if<Object>(&other.value);
        if (x.size() != y.size()) return false;
        // Both maps are sorted with unique names, so equal objects pair up in order; the size
        // check keeps j from passing its end.
        for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
            if (i->first != j->first || !i->second.equalWithin(j->second, levels - 1)) return false;
        return true;
    }
    }
    return false;
}

}  // namespace zan
