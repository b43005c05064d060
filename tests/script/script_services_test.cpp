// MarketplaceService, BadgeService and TeleportService, the ID rule, and the
// purchase-finished events the program fires through the host.
#include <gtest/gtest.h>

#include "tests/script/script_cases.h"

namespace {

using zantest::Lines;
using zantest::ScriptRun;

const std::string kMarket = "local m = game:GetService('MarketplaceService') ";
const std::string kBadges = "local b = game:GetService('BadgeService') ";

// A service is one shared table however it is reached. BadgeService is the exception to the
// shortcut: GetService finds it, but indexing game by its name is an error.
TEST(ScriptServicesTables, ReachedByGameAndGetService) {
    zantest::expectCases({
        {kMarket + "print(m == game.MarketplaceService, typeof(m.PromptGamePassPurchaseFinished), "
                   "game.TeleportService == game:GetService('TeleportService'))",
         {"true\tSignal\ttrue"}},
        {"local x = game.BadgeService", {"Script error: test:1: BadgeService is not a valid member of DataModel"}},
        {kMarket + "m.PromptGamePassPurchase = nil", {"Script error: test:1: attempt to modify a readonly table"}},
    });
}

// No hooks are passed here, so valid IDs get plain false answers. The limits differ by argument: a
// pass ID must fit a 32-bit int (2147483647 passes, 2147483648 fails), while a user ID may go up
// to 9007199254740991, or 2^53 - 1, the end of the range where a double holds every integer
// exactly.
TEST(ScriptServicesTables, IdRule) {
    // The colon call passes the service itself as argument 1, so the user ID is #2 and the pass ID
    // #3.
    const std::string bad = "Script error: test:1: invalid argument #3 to 'UserOwnsGamePassAsync' "
                            "(expected a positive integer ID)";
    // Some cases pin the order of checks by being wrong twice. Teleport(5, workspace) names no
    // Player, yet the server error is what it reports. In the badge case the print comes first, so
    // its line stays in the output ahead of the error.
    zantest::expectCases({
        {kMarket + "print(m:UserOwnsGamePassAsync(9007199254740991, 2147483647))", {"false"}},
        {kMarket + "m:UserOwnsGamePassAsync(1, 0)", {bad}},
        {kMarket + "m:UserOwnsGamePassAsync(1, -3)", {bad}},
        {kMarket + "m:UserOwnsGamePassAsync(1, 1.5)", {bad}},
        {kMarket + "m:UserOwnsGamePassAsync(1, 0/0)", {bad}},
        {kMarket + "m:UserOwnsGamePassAsync(1, 2147483648)", {bad}},
        {kMarket + "m:UserOwnsGamePassAsync(9007199254740992, 1)",
         {"Script error: test:1: invalid argument #2 to 'UserOwnsGamePassAsync' (expected a positive integer ID)"}},
        {kMarket + "m:UserOwnsGamePassAsync(1, 'x')",
         {"Script error: test:1: invalid argument #3 to 'UserOwnsGamePassAsync' (number expected, got string)"}},
        // The pass ID is tested before the player.
        {kMarket + "m:PromptGamePassPurchase(5, 0)",
         {"Script error: test:1: invalid argument #3 to 'PromptGamePassPurchase' (expected a positive integer ID)"}},
        {kMarket + "m:PromptProductPurchase(5, 1)",
         {"Script error: test:1: invalid argument #2 to 'PromptProductPurchase' (Instance expected, got number)"}},
        {kBadges + "print(b:AwardBadge(1, 2), b:AwardBadgeAsync(1, 2), b:UserHasBadgeAsync(1, 2)) b:AwardBadge(0, 2)",
         {"false\tfalse\tfalse",
          "Script error: test:1: invalid argument #2 to 'AwardBadge' (expected a positive integer ID)"}},
        {"game.TeleportService:Teleport(5, workspace)",
         {"Script error: test:1: Teleport requires a published game server"}},
    });
}

TEST(ScriptServicesTables, HooksGetTheCheckedArguments) {
    std::vector<std::string> calls;
    zan::ScriptServices services;
    services.promptGamePass = [&calls](const std::shared_ptr<zan::Instance>& player, int id) {
        calls.push_back("pass " + player->name() + " " + std::to_string(id));
        return std::string();
    };
    services.promptProduct = [&calls](const std::shared_ptr<zan::Instance>& player, int id) {
        calls.push_back("product " + player->name() + " " + std::to_string(id));
        return std::string();
    };
    // The user is a long long because user IDs can exceed an int.
    services.ownsGamePass = [&calls](long long user, int id) {
        calls.push_back("owns " + std::to_string(user) + " " + std::to_string(id));
        return true;
    };
    // The answer depends on the ID, so badge 3 giving true and badge 4 false shows that both award
    // methods return what the hook said.
    services.awardBadge = [](long long, int id) { return id == 3; };
    // The exact comparison fails if the largest user ID is rounded on its way from the script.
    services.hasBadge = [](long long user, int) { return user == 9007199254740991; };
    // The prompts take any Instance: Workspace and Block pass here, though Teleport insists on a
    // Player.
    zantest::expectCases(
        {{kMarket + kBadges +
              "m:PromptGamePassPurchase(workspace, 12) m:PromptProductPurchase(workspace.Block, 2147483647) "
              "print(m:UserOwnsGamePassAsync(9007199254740991, 4), b:AwardBadge(1, 3), b:AwardBadgeAsync(1, 4), "
              "b:UserHasBadgeAsync(9007199254740991, 1))",
          {"true\ttrue\tfalse\ttrue"}}},
        services);
    // The badge hooks record nothing, so three entries are the full list, in call order.
    EXPECT_EQ(calls, (std::vector<std::string>{"pass Workspace 12", "product Block 2147483647",
                                               "owns 9007199254740991 4"}));
}

// The data limit counts JSON bytes, quotes included: 4094 characters make 4096 bytes and pass,
// 4095 make 4097 and are refused.
TEST(ScriptServicesTables, TeleportOnTheServer) {
    std::vector<std::string> teleports;
    zan::ScriptServices services;
    services.isServer = true;
    // The place the server is running, which makes Teleport(10, p, 1) fail as a teleport to the
    // same place.
    services.placeId = 10;
    services.teleport = [&teleports](const std::shared_ptr<zan::Instance>& player, int placeId, const zan::Json& data) {
        teleports.push_back(player->name() + " " + std::to_string(placeId) + " " + data.dump());
        return true;
    };
    const std::string player = "local t = game.TeleportService local p = Instance.new('Player') p.Name = 'Bo' ";
    // A string of n bytes is n + 2 bytes of JSON.
    zantest::expectCases(
        {
            {player + "print(t:Teleport(11, p), t:Teleport(12, p, {a = 1}), t:Teleport(13, p, string.rep('x', 4094)))",
             {"true\ttrue\ttrue"}},
            {player + "t:Teleport(11, p, string.rep('x', 4095))",
             {"Script error: test:1: invalid argument #4 to 'Teleport' (teleport data exceeds 4096 bytes)"}},
            {player + "t:Teleport(10, p, 1)",
             {"Script error: test:1: invalid argument #2 to 'Teleport' (choose a different place)"}},
            {player + "t:Teleport(11, workspace)",
             {"Script error: test:1: invalid argument #3 to 'Teleport' (expected a Player)"}},
            {player + "t:Teleport(0, p)",
             {"Script error: test:1: invalid argument #2 to 'Teleport' (expected a positive integer ID)"}},
        },
        services);
    // The refused calls must not reach the hook. This has to be an ASSERT, since the lines below
    // index the vector.
    ASSERT_EQ(teleports.size(), 3u);
    // Teleport data left out reaches the hook as JSON null.
    EXPECT_EQ(teleports[0], "Bo 11 null");
    EXPECT_EQ(teleports[1], "Bo 12 {\"a\":1}");
}

TEST(PurchaseFinished, ListenersGetPlayerOrNilAndNumbers) {
    ScriptRun run;
    // The listeners must be connected before the host fires. The two events differ in their first
    // value: a player instance or nil for a pass, a user ID number for a product.
    run.run(kMarket +
            "m.PromptGamePassPurchaseFinished:Connect(function(p, id, ok) print('pass', p, id, ok) end) "
            "m.PromptProductPurchaseFinished:Connect(function(u, id, ok) print('product', typeof(u), u, id, ok) end)");
    auto player = zan::Instance::create("Player", "Cy");
    run.host->finishGamePass(player, 7, true);
    // A null player still fires the event, and the listener sees nil.
    run.host->finishGamePass(nullptr, 8, false);
    run.host->finishProduct(9007199254740991, 3, true);
    // No tick runs before this, so the listeners' output must be there without waiting for a
    // frame.
    EXPECT_EQ(run.take(), (Lines{"pass\tCy\t7\ttrue", "pass\tnil\t8\tfalse",
                                 "product\tnumber\t9007199254740991\t3\ttrue"}));
}

}  // namespace
