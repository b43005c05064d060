#pragma once
// The value of an instance property or attribute and the element of a signal's
// argument list, with the plain records it can hold and its text form.
#include <memory>
#include <string>
#include <variant>

namespace zan {

class Instance;

struct Vec2 {
    double x = 0, y = 0;
};

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

// Components are 0..1 by convention; nothing clamps them.
struct Color3 {
    double r = 0, g = 0, b = 0;
};

// A fraction of the parent's length plus pixels.
struct UDim {
    double scale = 0, offset = 0;
};

struct UDim2 {
    UDim x, y;
};

// A reference to an instance that never keeps it alive; it may be empty or expired.
using InstRef = std::weak_ptr<Instance>;

// The alternative indexes are fixed: code elsewhere dispatches on them.
using Value = std::variant<std::monostate, bool, double, std::string, Vec3, Color3, InstRef, UDim2, UDim, Vec2>;

// The rule by which a property write is recognised as a no-op: same
// alternative and equal contents, numbers under floating-point comparison
// (NaN never equal, 0 equal to -0), references equal when they share their
// ownership block (so an empty reference never equals an expired one).
bool valuesEqual(const Value& a, const Value& b);

// Text form: numbers as "%.14g", records as their numbers joined by ", ",
// UDim2 as "{xs, xo}, {ys, yo}", a reference as its referent's name, "nil"
// for nothing and for an empty or expired reference.
std::string toString(const Value& value);

}  // namespace zan
