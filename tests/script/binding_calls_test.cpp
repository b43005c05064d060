// Every function and method scripts can reach, called with every kind of
// value as each of its arguments and with arguments missing, in a host set
// up as the client sets its host up: each call returns or raises a script
// error, and the script that made them gets to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/instance.h"
#include "fuzz/binding_calls.h"
#include "script/host_record.h"
#include "tests/script/script_cases.h"

namespace {

zan::ScriptServices clientServices() {
    zan::ScriptServices services;
    services.remote = [](const std::shared_ptr<zan::Instance>&, const std::shared_ptr<zan::Instance>&,
                         const std::vector<zan::Value>&) { return std::string(); };
    services.promptGamePass = [](const std::shared_ptr<zan::Instance>&, int) { return std::string(); };
    services.promptProduct = [](const std::shared_ptr<zan::Instance>&, int) { return std::string(); };
    services.ownsGamePass = [](long long, int) { return false; };
    return services;
}

TEST(BindingCalls, EveryBindingTakesEveryArgumentListWithoutCrashing) {
    zantest::ScriptRun run(clientServices());
    // Thousands of calls take a while under the sanitizers on a busy machine.
    run.host->impl().budget.timeLimit = std::chrono::minutes(1);
    zan::Instance::create("Player", "Player")->setParent(run.model.players);
    ASSERT_TRUE(run.run(zanfuzz::bindingCallsSweep()));
    // The calls that wait end within the ticks; a busy machine may need a few
    // frames for the sweep itself.
    for (int i = 0; i < 100 && std::find(run.lines.begin(), run.lines.end(), "calls done") == run.lines.end(); ++i)
        run.tick(0.5);
    EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), "calls done"), run.lines.end());
}

TEST(BindingCalls, MissingValuesAreNil) {
    zantest::expectCases({
        {"local http = game:GetService('HttpService') print(http:JSONEncode(), pcall(http.JSONEncode))",
         {"null\ttrue\tnull"}},
        {"print(pcall(game:GetService('HttpService').JSONDecode))",
         {"false\tmissing argument #2 to 'JSONDecode' (string expected)"}},
    }, clientServices());
}

}  // namespace
