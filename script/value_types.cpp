/*
 * Gives Luau scripts arithmetic, comparison, member reads, text and constructors for five small
 * value types, and converts script values to engine Values. Kind ties each C++ record to its
 * userdata tag; check and test read arguments through that tag, and push writes results under it.
 * The operators share one component-wise helper, combine, so a metamethod mostly checks its
 * arguments, applies a small function and pushes a fresh value. registerValueTypes hands those
 * metamethods to meta, while the constructors, the push functions and toValue are the entry points
 * for other code.
 */
#include "script/value_types.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "script/boxes.h"
#include "script/state_helpers.h"
#include "script/userdata_tags.h"

namespace zan {

namespace {

// Left undefined on purpose of use: check, test or push with a record that has no specialisation
// below fails to compile instead of picking a wrong tag.
template <class T>
struct Kind;
template <>
struct Kind<Vec3> {
    static constexpr int tag = kVector3Tag;
};
template <>
struct Kind<Vec2> {
    static constexpr int tag = kVector2Tag;
};
template <>
struct Kind<Color3> {
    static constexpr int tag = kColor3Tag;
};
template <>
struct Kind<UDim> {
    static constexpr int tag = kUDimTag;
};
template <>
struct Kind<UDim2> {
    static constexpr int tag = kUDim2Tag;
};

// The payload of argument `index`, which must carry T's tag (Luau's type
// error naming T otherwise).
template <class T>
T check(lua_State* L, int index) {
    // Returns a copy, so the result does not depend on what later happens to the Lua stack.
    return *static_cast<const T*>(luaL_checkudatatagged(L, index, Kind<T>::tag));
}

// The payload of the value at index, or null when it is not a T.
template <class T>
const T* test(lua_State* L, int index) {
    // Points into the userdata itself, so it is to be used while the value is still on the stack.
    return static_cast<const T*>(lua_touserdatatagged(L, index, Kind<T>::tag));
}

// Returns 1, the number of results, so that a binding can end with "return push(...)".
template <class T>
int push(lua_State* L, const T& value) {
    pushTagged(L, Kind<T>::tag, value);
    return 1;
}

// Applies op to matching components and builds a new record. The UDim2 version passes op on to the
// UDim one, so op sees scales with scales and offsets with offsets.
template <class Op>
Vec3 combine(const Vec3& a, const Vec3& b, Op op) {
    return {op(a.x, b.x), op(a.y, b.y), op(a.z, b.z)};
}
template <class Op>
Vec2 combine(const Vec2& a, const Vec2& b, Op op) {
    return {op(a.x, b.x), op(a.y, b.y)};
}
template <class Op>
UDim combine(const UDim& a, const UDim& b, Op op) {
    return {op(a.scale, b.scale), op(a.offset, b.offset)};
}
template <class Op>
UDim2 combine(const UDim2& a, const UDim2& b, Op op) {
    return {combine(a.x, b.x, op), combine(a.y, b.y, op)};
}

// A one-operand operation done through combine: v is passed twice and the lambda ignores the
// second component. Division and negation below use the same trick.
template <class V>
V scaled(const V& v, double factor) {
    return combine(v, v, [factor](double c, double) { return c * factor; });
}

double length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
double length(const Vec2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The vector scaled to length 1: (3, 4) has length 5 and gives about (0.6, 0.8). A length of 1e-12
// or less, or NaN, fails the comparison and gives a default V, which avoids dividing by zero.
template <class V>
V unit(const V& v) {
    const double len = length(v);
    return len > 1e-12 ? scaled(v, 1 / len) : V{};
}

bool sameComponents(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool sameComponents(const Vec2& a, const Vec2& b) { return a.x == b.x && a.y == b.y; }
bool sameComponents(const UDim& a, const UDim& b) { return a.scale == b.scale && a.offset == b.offset; }
bool sameComponents(const UDim2& a, const UDim2& b) { return sameComponents(a.x, b.x) && sameComponents(a.y, b.y); }

// Sums and differences of two values of one type. Vectors test argument 2
// first, UDim and UDim2 argument 1.
template <class T, class Op, bool secondFirst>
int arithmetic(lua_State* L) {
    // Both branches compute a op b. A failed check raises at once, so the order only decides which
    // argument the error names when neither operand fits.
    if constexpr (secondFirst) {
        const T b = check<T>(L, 2);
        const T a = check<T>(L, 1);
        return push(L, combine(a, b, Op{}));
    } else {
        const T a = check<T>(L, 1);
        const T b = check<T>(L, 2);
        return push(L, combine(a, b, Op{}));
    }
}

// Two vectors per component, a vector and a number, or a number and a vector.
template <class V>
int vecMul(lua_State* L) {
    // Neither test raises, so the operand types can pick the case. With a vector first, argument 2
    // must be a number; otherwise argument 1 must be the number and argument 2 the vector, as in 2
    // * (1, 2, 3) = (2, 4, 6).
    const V* a = test<V>(L, 1);
    const V* b = test<V>(L, 2);
    if (a && b) return push(L, combine(*a, *b, std::multiplies<>{}));
    if (a) {
        const V v = *a;
        return push(L, scaled(v, luaL_checknumber(L, 2)));
    }
    const double factor = luaL_checknumber(L, 1);
    return push(L, scaled(check<V>(L, 2), factor));
}

// Divides each component directly instead of scaling by 1 / divisor, which would round twice: 49 /
// 49 is exactly 1, but 49 * (1 / 49) falls just short. A zero divisor raises no error and gives
// infinities or NaN.
int v3Div(lua_State* L) {
    const Vec3 v = check<Vec3>(L, 1);
    const double divisor = luaL_checknumber(L, 2);
    return push(L, combine(v, v, [divisor](double c, double) { return c / divisor; }));
}

// Checks the divisor before the vector, the reverse of v3Div: for 1 / vector the error names
// argument 2 here and argument 1 there.
int v2Div(lua_State* L) {
    const double divisor = luaL_checknumber(L, 2);
    const Vec2 v = check<Vec2>(L, 1);
    return push(L, combine(v, v, [divisor](double c, double) { return c / divisor; }));
}

template <class V>
int vecUnm(lua_State* L) {
    const V v = check<V>(L, 1);
    return push(L, combine(v, v, [](double c, double) { return -c; }));
}

// True only for two values of the type with equal components (NaN never equal).
template <class T>
int equal(lua_State* L) {
    const T* a = test<T>(L, 1);
    const T* b = test<T>(L, 2);
    lua_pushboolean(L, a && b && sameComponents(*a, *b));
    return 1;
}

template <class T>
int text(lua_State* L) {
    const std::string s = toString(Value(check<T>(L, 1)));
    lua_pushlstring(L, s.data(), s.size());
    return 1;
}

// The member key of an __index call; a number key is taken as its text.
std::string_view memberKey(lua_State* L) {
    std::size_t size = 0;
    // The view points into the Lua string at index 2 and holds while that string stays there. A
    // number key is converted in place, so notAMember can read it back as text.
    const char* key = luaL_checklstring(L, 2, &size);
    return {key, size};
}

// Call after memberKey, which has ensured that index 2 holds a string. It raises and does not
// return, so the index functions reach their "return 1" only with a value pushed.
[[noreturn]] void notAMember(lua_State* L, const char* typeName) {
    luaL_errorL(L, "%s is not a valid member of %s", lua_tostring(L, 2), typeName);
}

int v3Index(lua_State* L) {
    const Vec3 v = check<Vec3>(L, 1);
    const std::string_view key = memberKey(L);
    if (key == "X" || key == "x") lua_pushnumber(L, v.x);
    else if (key == "Y" || key == "y") lua_pushnumber(L, v.y);
    else if (key == "Z" || key == "z") lua_pushnumber(L, v.z);
    else if (key == "Magnitude") lua_pushnumber(L, length(v));
    else if (key == "Unit") push(L, unit(v));
    else notAMember(L, "Vector3");
    return 1;
}

int v2Index(lua_State* L) {
    const Vec2 v = check<Vec2>(L, 1);
    const std::string_view key = memberKey(L);
    if (key == "X" || key == "x") lua_pushnumber(L, v.x);
    else if (key == "Y" || key == "y") lua_pushnumber(L, v.y);
    else if (key == "Magnitude") lua_pushnumber(L, length(v));
    else if (key == "Unit") push(L, unit(v));
    else notAMember(L, "Vector2");
    return 1;
}

// Unlike the vectors, which also take lower-case component names, channels are matched in upper
// case only.
int c3Index(lua_State* L) {
    const Color3 c = check<Color3>(L, 1);
    const std::string_view key = memberKey(L);
    if (key == "R") lua_pushnumber(L, c.r);
    else if (key == "G") lua_pushnumber(L, c.g);
    else if (key == "B") lua_pushnumber(L, c.b);
    else notAMember(L, "Color3");
    return 1;
}

int udIndex(lua_State* L) {
    const UDim u = check<UDim>(L, 1);
    const std::string_view key = memberKey(L);
    if (key == "Scale") lua_pushnumber(L, u.scale);
    else if (key == "Offset") lua_pushnumber(L, u.offset);
    else notAMember(L, "UDim");
    return 1;
}

// self + (goal - self) * alpha per component; alpha is not clamped.
int u2Lerp(lua_State* L) {
    const UDim2 from = check<UDim2>(L, 1);
    const UDim2 goal = check<UDim2>(L, 2);
    const double alpha = luaL_checknumber(L, 3);
    // An alpha outside 0 to 1 extrapolates: from 10 to 20, alpha 1.5 gives 25.
    return push(L, combine(from, goal, [alpha](double a, double b) { return a + (b - a) * alpha; }));
}

// X and Width read the same UDim, as do Y and Height. Lerp yields a function, not a result; called
// as u:Lerp(goal, alpha), it receives u as argument 1.
int u2Index(lua_State* L) {
    const UDim2 u = check<UDim2>(L, 1);
    const std::string_view key = memberKey(L);
    if (key == "X" || key == "Width") push(L, u.x);
    else if (key == "Y" || key == "Height") push(L, u.y);
    else if (key == "Lerp") lua_pushcfunction(L, u2Lerp, "Lerp");
    else notAMember(L, "UDim2");
    return 1;
}

// Truncated toward zero into a 32-bit integer; NaN gives 0 and values out of
// range the nearest end, where a plain conversion would be undefined.
int truncateToInt32(double n) {
    // NaN must be caught first: it fails both range comparisons and would reach the cast.
    if (std::isnan(n)) return 0;
    if (n <= INT_MIN) return INT_MIN;
    if (n >= INT_MAX) return INT_MAX;
    return static_cast<int>(n);
}

}  // namespace

void registerValueTypes(lua_State* L) {
    meta(L, "Vector3", kVector3Tag,
         {{"__index", v3Index},
          {"__add", arithmetic<Vec3, std::plus<>, true>},
          {"__sub", arithmetic<Vec3, std::minus<>, true>},
          {"__mul", vecMul<Vec3>},
          {"__div", v3Div},
          {"__unm", vecUnm<Vec3>},
          {"__eq", equal<Vec3>},
          {"__tostring", text<Vec3>}});
    // Color3 gets just member reads here; combine and sameComponents have no overload for it.
    meta(L, "Color3", kColor3Tag, {{"__index", c3Index}});
    meta(L, "UDim2", kUDim2Tag,
         {{"__index", u2Index},
          {"__add", arithmetic<UDim2, std::plus<>, false>},
          {"__sub", arithmetic<UDim2, std::minus<>, false>},
          {"__eq", equal<UDim2>},
          {"__tostring", text<UDim2>}});
    meta(L, "UDim", kUDimTag,
         {{"__index", udIndex},
          {"__add", arithmetic<UDim, std::plus<>, false>},
          {"__sub", arithmetic<UDim, std::minus<>, false>},
          {"__eq", equal<UDim>},
          {"__tostring", text<UDim>}});
    meta(L, "Vector2", kVector2Tag,
         {{"__index", v2Index},
          {"__add", arithmetic<Vec2, std::plus<>, true>},
          {"__sub", arithmetic<Vec2, std::minus<>, true>},
          {"__mul", vecMul<Vec2>},
          {"__div", v2Div},
          {"__unm", vecUnm<Vec2>},
          {"__eq", equal<Vec2>},
          {"__tostring", text<Vec2>}});
}

// Missing or nil components become 0; an argument that is present but not a number raises an
// error.
int v3New(lua_State* L) {
    return push(L, Vec3{luaL_optnumber(L, 1, 0), luaL_optnumber(L, 2, 0), luaL_optnumber(L, 3, 0)});
}

int v2New(lua_State* L) { return push(L, Vec2{luaL_optnumber(L, 1, 0), luaL_optnumber(L, 2, 0)}); }

// Channels are stored as given, neither clamped nor divided by 255, unlike in c3FromRGB.
int c3New(lua_State* L) {
    return push(L, Color3{luaL_optnumber(L, 1, 0), luaL_optnumber(L, 2, 0), luaL_optnumber(L, 3, 0)});
}

// Fractions are dropped before dividing, so 127.9 counts as 127 and gives about 0.498. Channels
// are not clamped to 0 to 255: 510 gives 2. Arguments are read last to first, so of several wrong
// ones the error names the last.
int c3FromRGB(lua_State* L) {
    const int b = truncateToInt32(luaL_checknumber(L, 3));
    const int g = truncateToInt32(luaL_checknumber(L, 2));
    const int r = truncateToInt32(luaL_checknumber(L, 1));
    return push(L, Color3{r / 255.0, g / 255.0, b / 255.0});
}

int c3FromHex(lua_State* L) {
    const char* text = luaL_checkstring(L, 1);
    if (*text == '#') ++text;
    // Red is in bits 16 to 23, green in 8 to 15, blue in 0 to 7: "#FF8000" gives 1, 128 / 255
    // (about 0.502) and 0. Parsing stops at the first character that is not a hex digit; with no
    // digits the result is black.
    const auto bits = static_cast<std::uint32_t>(std::strtoul(text, nullptr, 16));
    return push(L, Color3{((bits >> 16) & 0xFF) / 255.0, ((bits >> 8) & 0xFF) / 255.0, (bits & 0xFF) / 255.0});
}

int udNew(lua_State* L) { return push(L, UDim{luaL_optnumber(L, 1, 0), luaL_optnumber(L, 2, 0)}); }

int u2New(lua_State* L) {
    const UDim* x = test<UDim>(L, 1);
    const UDim* y = test<UDim>(L, 2);
    // Takes the two-UDim form only when both are UDims. A single UDim falls through to the numeric
    // form and raises its "number expected" error. There, missing numbers are 0, so (0.5, 10) sets
    // X to scale 0.5, offset 10 and leaves Y zero.
    if (x && y) return push(L, UDim2{*x, *y});
    return push(L, UDim2{{luaL_optnumber(L, 1, 0), luaL_optnumber(L, 2, 0)},
                         {luaL_optnumber(L, 3, 0), luaL_optnumber(L, 4, 0)}});
}

int u2Scale(lua_State* L) { return push(L, UDim2{{luaL_optnumber(L, 1, 0), 0}, {luaL_optnumber(L, 2, 0), 0}}); }

int u2Offset(lua_State* L) { return push(L, UDim2{{0, luaL_optnumber(L, 1, 0)}, {0, luaL_optnumber(L, 2, 0)}}); }

// Named entry points for other files, since the push template is local to this one. Each leaves
// one new value on the stack.
void pushVec(lua_State* L, const Vec3& value) { push(L, value); }
void pushColor(lua_State* L, const Color3& value) { push(L, value); }
void pushVec2(lua_State* L, const Vec2& value) { push(L, value); }
void pushUDim(lua_State* L, const UDim& value) { push(L, value); }
void pushUDim2(lua_State* L, const UDim2& value) { push(L, value); }

Value toValue(lua_State* L, int index) {
    // Switches on the actual Lua type, because lua_tonumber would also accept numeric text: the
    // string "5" stays text here.
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) != 0;
    case LUA_TNUMBER:
        return lua_tonumber(L, index);
    case LUA_TSTRING:
        return std::string(lua_tostring(L, index));
    case LUA_TUSERDATA:
        // The tag has been matched before each test call, so its result is not null and can be
        // dereferenced.
        switch (lua_userdatatag(L, index)) {
        case kVector3Tag: return *test<Vec3>(L, index);
        case kColor3Tag: return *test<Color3>(L, index);
        case kUDim2Tag: return *test<UDim2>(L, index);
        case kUDimTag: return *test<UDim>(L, index);
        case kVector2Tag: return *test<Vec2>(L, index);
        case kInstanceTag:
            // A box that holds no instance gives an empty Value, not a reference to nothing.
            if (const auto* box = instanceBox(L, index); box && box->instance) return InstRef(box->instance);
            return {};
        default: return {};
        }
    default:
        return {};
    }
}

}  // namespace zan
