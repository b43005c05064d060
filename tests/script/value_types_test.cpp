// Vector3, Vector2, Color3, UDim and UDim2: constructors, members,
// operators, text, the argument checks of every binding, and the conversion
// of script values into property values.
#include "script/value_types.h"

#include <gtest/gtest.h>

#include "script/host_record.h"
#include "script/scheduler.h"
#include "tests/script/script_cases.h"

namespace {

using zantest::ScriptRun;

// Each case pairs a one-line chunk with the lines it should produce. A tab in the expected text is
// what print puts between its arguments, and a raised error counts as a line starting with "Script
// error: test:1:".
TEST(VectorTypes, ConstructorsMembersAndOperators) {
    // Constructor arguments may be left out or nil, giving 0, and the numeric string '2' is read
    // as 2. The zero vector's Unit is zero rather than the NaN a plain division by its length
    // would give. Equality is numeric per component: -0 equals 0 although it prints as "-0", and a
    // vector holding NaN differs from itself. A number used as a key is taken as text, so [1]
    // fails as an unknown member while [true] fails as a wrong type.
    zantest::expectCases({
        {"print(Vector3.new(), Vector3.new(1), Vector3.new('2', nil, 3))", {"0, 0, 0\t1, 0, 0\t2, 0, 3"}},
        {"local v = Vector3.new(3, 4, 0) print(v.Magnitude, v.Unit, Vector3.new().Unit, v.x == v.X, v.z, v.Z)",
         {"5\t0.6, 0.8, 0\t0, 0, 0\ttrue\t0\t0"}},
        {"local v = Vector3.new(1, 2, 3) print(2 * v, v * 2, v / 2, v * v, v + v, v - v * 2)",
         {"2, 4, 6\t2, 4, 6\t0.5, 1, 1.5\t1, 4, 9\t2, 4, 6\t-1, -2, -3"}},
        {"local n = -Vector3.new(0, 1, 0) print(n, n == Vector3.new(0, -1, 0))", {"-0, -1, -0\ttrue"}},
        {"print(tostring(Vector3.new(1, 2.5, 1e20)))", {"1, 2.5, 1e+20"}},
        {"print(Vector3.new(1, 0, 0) == Vector3.new(1, 0, 0), Vector3.new(1, 0, 0) ~= Vector3.new(1, 0, 1))",
         {"true\ttrue"}},
        {"local n = Vector3.new(0 / 0) print(n == n)", {"false"}},
        {"local v = Vector2.new(3, 4) print(v, v.Magnitude, v.Unit, v.y, 2 * v, v * v, v / 2, -v, v - v)",
         {"3, 4\t5\t0.6, 0.8\t4\t6, 8\t9, 16\t1.5, 2\t-3, -4\t0, 0"}},
        {"print(Vector2.new().Unit, Vector2.new(1, 2) == Vector2.new(1, 2))", {"0, 0\ttrue"}},
        {"print(Vector3.new().W)", {"Script error: test:1: W is not a valid member of Vector3"}},
        {"print(Vector3.new()[1])", {"Script error: test:1: 1 is not a valid member of Vector3"}},
        {"print(Vector2.new().Z)", {"Script error: test:1: Z is not a valid member of Vector2"}},
        {"print(Vector3.new()[true])",
         {"Script error: test:1: invalid argument #2 to '__index' (string expected, got boolean)"}},
        {"local v = Vector3.new() v.X = 1", {"Script error: test:1: attempt to index Vector3 with 'X'"}},
        {"print(Vector3.new(1, 2, 'x'))",
         {"Script error: test:1: invalid argument #3 to 'new' (number expected, got string)"}},
    });
}

// Luau looks for an operator's handler on the left operand first and then on the right one. In 1 -
// Vector3.new() the vector's handler therefore runs with the number as argument 1, and that
// argument is blamed. When both operands have a handler, the left type decides what is expected:
// Vector2 + Vector3 asks for a Vector2.
TEST(VectorTypes, WrongOperandsRaiseArgumentErrors) {
    // The blamed position is part of the contract and differs between similar types: 2 /
    // Vector3.new() reports argument 1, while 2 / Vector2.new() reports argument 2.
    zantest::expectCases({
        {"local x = 2 / Vector3.new()",
         {"Script error: test:1: invalid argument #1 to '__div' (Vector3 expected, got number)"}},
        {"local x = Vector3.new() / Vector3.new()",
         {"Script error: test:1: invalid argument #2 to '__div' (number expected, got Vector3)"}},
        {"local x = 2 / Vector2.new()",
         {"Script error: test:1: invalid argument #2 to '__div' (number expected, got Vector2)"}},
        {"local x = Vector3.new() + UDim2.new()",
         {"Script error: test:1: invalid argument #2 to '__add' (Vector3 expected, got UDim2)"}},
        {"local x = 1 - Vector3.new()",
         {"Script error: test:1: invalid argument #1 to '__sub' (Vector3 expected, got number)"}},
        {"local x = Vector3.new() * UDim2.new()",
         {"Script error: test:1: invalid argument #2 to '__mul' (number expected, got UDim2)"}},
        {"local x = UDim2.new() * Vector3.new()",
         {"Script error: test:1: invalid argument #1 to '__mul' (number expected, got UDim2)"}},
        {"local x = Vector2.new() + Vector3.new()",
         {"Script error: test:1: invalid argument #2 to '__add' (Vector2 expected, got Vector3)"}},
        {"local x = UDim.new() + UDim2.new()",
         {"Script error: test:1: invalid argument #2 to '__add' (UDim expected, got UDim2)"}},
        {"local x = UDim2.new() - UDim.new()",
         {"Script error: test:1: invalid argument #2 to '__sub' (UDim2 expected, got UDim)"}},
        {"local x = 1 + UDim.new()",
         {"Script error: test:1: invalid argument #1 to '__add' (UDim expected, got number)"}},
    });
}

TEST(Color3Type, ConstructorsAndMembers) {
    // Components are not clamped, so 2 and -1 survive. fromRGB drops the fraction before dividing
    // (127.9 gives 127 / 255), turns NaN into 0 and limits huge numbers to roughly the int range,
    // about 8.4 million after the division. fromHex reads one hexadecimal number and does not
    // expand short forms: 'FFF' is 0x000FFF, so red is 0, green 15 and blue 255. The number 255
    // becomes the text "255" and then 0x255. Two colours with equal components still compare
    // unequal.
    zantest::expectCases({
        {"local c = Color3.new(0.5, 2, -1) print(c.R, c.G, c.B)", {"0.5\t2\t-1"}},
        {"local c = Color3.fromRGB(255, 127.9, -1) print(c.R, c.G == 127 / 255, c.B == -1 / 255)",
         {"1\ttrue\ttrue"}},
        {"local c = Color3.fromHex('#FF8000') print(c.R, c.G == 128 / 255, c.B)", {"1\ttrue\t0"}},
        {"local c = Color3.fromHex('FFF') print(c.R, c.G == 15 / 255, c.B)", {"0\ttrue\t1"}},
        {"local c = Color3.fromHex('zz') print(c.R, c.G, c.B)", {"0\t0\t0"}},
        {"local c = Color3.fromHex(' 0x10ff00') print(c.R == 16 / 255, c.G, c.B)", {"true\t1\t0"}},
        {"local c = Color3.fromHex(255) print(c.R, c.G == 2 / 255, c.B == 0x55 / 255)", {"0\ttrue\ttrue"}},
        {"local c = Color3.fromRGB(1e300, 0 / 0, -1e300) print(c.R > 8e6, c.G, c.B < -8e6)", {"true\t0\ttrue"}},
        {"print(Color3.new(1, 0, 0) == Color3.new(1, 0, 0), typeof(Color3.new()))", {"false\tColor3"}},
        {"print(Color3.new().r)", {"Script error: test:1: r is not a valid member of Color3"}},
        {"Color3.fromRGB(1, 2)",
         {"Script error: test:1: missing argument #3 to 'fromRGB' (number expected)"}},
        {"Color3.fromRGB('a', 2, {})",
         {"Script error: test:1: invalid argument #3 to 'fromRGB' (number expected, got table)"}},
        {"Color3.fromHex()", {"Script error: test:1: missing argument #1 to 'fromHex' (string expected)"}},
    });
}

TEST(UDimTypes, ConstructorsMembersAndOperators) {
    // Lerp does not limit its alpha: at 1.5 the offset going from 0 to 10 ends at 15. Each read of
    // u.Lerp gives a new function, hence the false comparison. Called with a colon, the UDim2
    // itself is argument 1, so the goal is reported as argument 2. The two-UDim constructor
    // applies only when both arguments are UDims; with a 5 in second place the number form is used
    // and blames argument 1.
    zantest::expectCases({
        {"print(UDim.new(0.5, 10), UDim.new(1, 2) + UDim.new(3, 4), UDim.new(1, 2) - UDim.new(3, 4))",
         {"0.5, 10\t4, 6\t-2, -2"}},
        {"local u = UDim.new(0.5, 10) print(u.Scale, u.Offset, u == UDim.new(0.5, 10))", {"0.5\t10\ttrue"}},
        {"print(UDim2.new(1, 2, 3, 4), UDim2.new(UDim.new(1, 2), UDim.new(3, 4)), UDim2.new())",
         {"{1, 2}, {3, 4}\t{1, 2}, {3, 4}\t{0, 0}, {0, 0}"}},
        {"print(UDim2.fromScale(0.5, 1), UDim2.fromOffset(10, 20))", {"{0.5, 0}, {1, 0}\t{0, 10}, {0, 20}"}},
        {"local u = UDim2.new(1, 2, 3, 4) print(u.X, u.Width, u.Y, u.Height, u + u, u - u, u == UDim2.new(1, 2, 3, 4))",
         {"1, 2\t1, 2\t3, 4\t3, 4\t{2, 4}, {6, 8}\t{0, 0}, {0, 0}\ttrue"}},
        {"print(UDim2.new(0, 0, 0, 0):Lerp(UDim2.new(1, 10, 2, 20), 1.5))", {"{1.5, 15}, {3, 30}"}},
        {"local u = UDim2.new() print(u.Lerp == u.Lerp, typeof(u.Lerp))", {"false\tfunction"}},
        {"print(UDim2.new().x)", {"Script error: test:1: x is not a valid member of UDim2"}},
        {"print(UDim.new().Width)", {"Script error: test:1: Width is not a valid member of UDim"}},
        {"UDim2.new(UDim.new(1, 2), 5)",
         {"Script error: test:1: invalid argument #1 to 'new' (number expected, got UDim)"}},
        {"UDim2.new():Lerp(Vector3.new(), 1)",
         {"Script error: test:1: invalid argument #2 to 'Lerp' (UDim2 expected, got Vector3)"}},
        {"local lerp = UDim2.new().Lerp lerp(Vector3.new(), UDim2.new(), 1)",
         {"Script error: test:1: invalid argument #1 to 'Lerp' (UDim2 expected, got Vector3)"}},
        {"UDim2.new():Lerp(UDim2.new(), 'x')",
         {"Script error: test:1: invalid argument #3 to 'Lerp' (number expected, got string)"}},
    });
}

// The values a chunk returns, converted with toValue.
std::vector<zan::Value> valuesOf(ScriptRun& run, const std::string& source) {
    lua_State* L = run.host->impl().state;
    std::size_t size = 0;
    // The compiler returns a buffer from malloc that the caller must free. A syntax error is not
    // reported here: it is encoded in the bytecode and makes luau_load fail.
    char* bytecode = luau_compile(source.data(), source.size(), nullptr, &size);
    // The reference keeps the new thread from being garbage collected while the chunk runs on it.
    const zan::AnchoredThread made = zan::newAnchoredThread(L);
    const int status = luau_load(made.thread, "=values", bytecode, size, 0);
    // Loading has already copied what it needs from the bytecode, so the buffer can go before the
    // chunk is called.
    std::free(bytecode);
    EXPECT_EQ(status, 0);
    // LUA_MULTRET keeps every result, a trailing nil included. The thread's stack held just the
    // chunk, so the results start at index 1. On failure the error message sits there instead, and
    // the loop below converts that.
    EXPECT_EQ(lua_pcall(made.thread, 0, LUA_MULTRET, 0), 0) << lua_tostring(made.thread, -1);
    std::vector<zan::Value> values;
    for (int i = 1; i <= lua_gettop(made.thread); ++i) values.push_back(zan::toValue(made.thread, i));
    // The thread may be collected once its reference is gone, so this has to follow the
    // conversions that read its stack.
    lua_unref(L, made.ref);
    return values;
}

TEST(ToValue, ConvertsEachScriptValue) {
    ScriptRun run;
    const auto values = valuesOf(run,
        "return true, 2.5, 'ab\\0cd', Vector3.new(1, 2, 3), Color3.new(0.1, 0.2, 0.3), UDim2.new(1, 2, 3, 4), "
        "UDim.new(5, 6), Vector2.new(7, 8), workspace, game, game:GetService('RunService').Heartbeat, {}, print, "
        "nil");
    // This must stop the test on a mismatch, because the checks below index the vector directly.
    // The fourteenth value is the final nil.
    ASSERT_EQ(values.size(), 14u);
    EXPECT_EQ(std::get<bool>(values[0]), true);
    EXPECT_EQ(std::get<double>(values[1]), 2.5);
    // The script string has a zero byte after "ab", and the converted value ends there.
    EXPECT_EQ(std::get<std::string>(values[2]), "ab");
    EXPECT_EQ(zan::toString(values[3]), "1, 2, 3");
    EXPECT_EQ(zan::toString(values[4]), "0.1, 0.2, 0.3");
    EXPECT_EQ(zan::toString(values[5]), "{1, 2}, {3, 4}");
    EXPECT_EQ(zan::toString(values[6]), "5, 6");
    EXPECT_EQ(zan::toString(values[7]), "7, 8");
    // The instance arrives as a weak reference, which has to be locked before it can be compared
    // with the model's own workspace.
    EXPECT_EQ(std::get<zan::InstRef>(values[8]).lock(), run.model.workspace);
    // The remaining five, game, the Heartbeat signal, a table, a function and nil, all become the
    // variant's first alternative.
    for (std::size_t i = 9; i < values.size(); ++i) EXPECT_EQ(values[i].index(), 0u) << i;
}

}  // namespace
