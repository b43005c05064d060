// Smoke.
#include "tests/script/script_cases.h"

namespace {
using zantest::ScriptCase;

TEST(Smoke, Runs) {
    zantest::expectCases({
        {"print(1, nil, true) print() warn('x')", {"1\tnil\ttrue", "", "x"}},
        {"print(Vector3.new(1, 2.5, 1e20), UDim2.new(1,2,3,4), UDim.new(0.5, 10))", {}},
        {"print(typeof(Vector3.new()), typeof(game), Enum.KeyCode.A, Enum.KeyCode.RightAlt)", {}},
        {"task.wait(0) print('woke')", {"~tick", "woke"}, {0.1}},
        {"local t = table.create(1e7) t[1e7] = true print(game:GetService('HttpService'):JSONEncode(t))", {}},
        {"print(getmetatable(Vector3.new()))", {}},
        {"Vector3.new = nil", {}},
        {"local function f() task.spawn(f) end f()", {}},
        {"print(workspace, game.Workspace, game:GetService('RunService'):IsClient())", {}},
    });
}

}  // namespace
