/*
 * Compares Values and turns them into text, in both cases by visiting the variant with a set of
 * lambdas, one per alternative. Equality visits only the first operand and fetches the second by
 * the same type. The text form sends numbers and records through one formatter, so they share the
 * same precision.
 */
#include "core/value.h"

#include <cstdio>

#include "core/instance.h"

namespace zan {
namespace {

std::string number(double d) {
    char buf[40];
    // Fourteen digits hide rounding noise: 0.1 + 0.2 gives "0.3". Different doubles can therefore
    // share a text, so equal texts do not prove equal values. The longest result, such as
    // "-1.2345678901234e-308", fits the buffer easily.
    std::snprintf(buf, sizeof buf, "%.14g", d);
    return buf;
}

std::string joined(std::initializer_list<double> parts) {
    std::string out;
    for (double d : parts) {
        // An empty result marks the first part, which works because a formatted number is never
        // empty.
        if (!out.empty()) out += ", ";
        out += number(d);
    }
    return out;
}

// Inherits the call operators of all its lambdas as one overload set for std::visit; an
// alternative that none of them accepts fails to compile.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Clang before 17 deduces no template arguments for aggregates by itself.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

bool valuesEqual(const Value& a, const Value& b) {
    // Needed before the visit: each std::get on b below would throw if b held another alternative.
    if (a.index() != b.index()) return false;
    return std::visit(
        Overloaded{
            [](std::monostate) { return true; },
            [&](bool v) { return v == std::get<bool>(b); },
            [&](double v) { return v == std::get<double>(b); },
            [&](const std::string& v) { return v == std::get<std::string>(b); },
            [&](const Vec3& v) {
                const auto& w = std::get<Vec3>(b);
                return v.x == w.x && v.y == w.y && v.z == w.z;
            },
            [&](const Color3& v) {
                const auto& w = std::get<Color3>(b);
                return v.r == w.r && v.g == w.g && v.b == w.b;
            },
            [&](const InstRef& v) {
                const auto& w = std::get<InstRef>(b);
                // Neither ordering before the other means the same ownership block. Comparing
                // lock() results instead would make all expired and empty references equal, since
                // each gives null.
                return !v.owner_before(w) && !w.owner_before(v);
            },
            [&](const UDim2& v) {
                const auto& w = std::get<UDim2>(b);
                return v.x.scale == w.x.scale && v.x.offset == w.x.offset && v.y.scale == w.y.scale &&
                       v.y.offset == w.y.offset;
            },
            [&](const UDim& v) {
                const auto& w = std::get<UDim>(b);
                return v.scale == w.scale && v.offset == w.offset;
            },
            [&](const Vec2& v) {
                const auto& w = std::get<Vec2>(b);
                return v.x == w.x && v.y == w.y;
            },
        },
        a);
}

std::string toString(const Value& value) {
    return std::visit(
        Overloaded{
            [](std::monostate) -> std::string { return "nil"; },
            [](bool v) -> std::string { return v ? "true" : "false"; },
            [](double v) { return number(v); },
            [](const std::string& v) { return v; },
            [](const Vec3& v) { return joined({v.x, v.y, v.z}); },
            [](const Color3& v) { return joined({v.r, v.g, v.b}); },
            [](const InstRef& v) -> std::string {
                auto inst = v.lock();
                return inst ? inst->name() : "nil";
            },
            [](const UDim2& v) {
                // Scales 0.5 and 1 with offsets 10 and -20 give "{0.5, 10}, {1, -20}".
                return "{" + joined({v.x.scale, v.x.offset}) + "}, {" + joined({v.y.scale, v.y.offset}) + "}";
            },
            [](const UDim& v) { return joined({v.scale, v.offset}); },
            [](const Vec2& v) { return joined({v.x, v.y}); },
        },
        value);
}

}  // namespace zan
