// Instance members, methods and events as scripts reach them, and
// Instance.new, bindable and remote events.
#include <gtest/gtest.h>

#include "tests/script/script_cases.h"

namespace {

using zantest::Lines;
using zantest::ScriptRun;

// Lookup goes through methods and events first, then properties, then children, and raises the
// member error when none of them has the name. The order decides what scripts get when names
// clash: a Folder called Changed can still be reached with FindFirstChild, but w.Changed stays the
// event. LocalPlayer reads as nil here instead of raising, until a child of that name exists.
TEST(InstanceMembers, ReadOrder) {
    zantest::expectCases({
        {"local x = workspace.Block.Nope", {"Script error: test:1: Nope is not a valid member of Part \"Block\""}},
        {"print(game.Players.LocalPlayer)", {"nil"}},
        {"local v = Instance.new('StringValue', game.Players) v.Name = 'LocalPlayer' "
         "print(game.Players.LocalPlayer.ClassName)",
         {"StringValue"}},
        // Methods and events hide children and properties of the same name; a property hides a child.
        {"local w = workspace local f = Instance.new('Folder', w) f.Name = 'Changed' "
         "w.Block.Clone = 5 local c = Instance.new('Folder', w.Block) c.Name = 'Size' "
         "print(typeof(w.Changed), w:FindFirstChild('Changed').ClassName, typeof(w.Block.Clone), "
         "typeof(w.Block.Size))",
         {"Signal\tFolder\tfunction\tVector3"}},
        // An event whose gate fails falls through to the member error.
        {"local x = workspace.Block.Equipped",
         {"Script error: test:1: Equipped is not a valid member of Part \"Block\""}},
        {"print(workspace.Block[1] == nil)", {"Script error: test:1: 1 is not a valid member of Part \"Block\""}},
        {"print(workspace.Block.Parent == workspace, workspace.Block.ClassName, workspace.Parent.Name)",
         {"true\tPart\tGame"}},
        // A member name ends at its first zero byte, in reads and writes alike.
        {"local b = workspace.Block b['Name\\0tail'] = 'Brick' b['Glow\\0x'] = 2 "
         "print(b['Name\\0x'], b['Parent\\0x'] == workspace, typeof(b['Changed\\0x']), b.Glow, b['Glow\\0y'])",
         {"Brick\ttrue\tSignal\t2\t2"}},
        // Events gated by exact class do not reach derived classes; kind gates do.
        {"print(typeof(Instance.new('ImageButton').MouseEnter), typeof(Instance.new('Humanoid').Died), "
         "typeof(Instance.new('RemoteEvent').OnClientEvent))",
         {"Signal\tSignal\tSignal"}},
        {"local x = Instance.new('ScrollingFrame').Focused",
         {"Script error: test:1: Focused is not a valid member of ScrollingFrame \"ScrollingFrame\""}},
    });
}

// Writing an unknown name creates a property, and writing nil counts too: after b.Foo = nil the
// read prints nil, where a name never written raises the member error. Name takes a number as its
// text, so 42 is then found as '42', while a table is refused.
TEST(InstanceMembers, Writes) {
    // A refused parent raises nothing. The destroyed Part and the Folder made its own parent both
    // keep a nil Parent and the script runs on, so the count of 1 is Block alone, although the
    // Part's Size was still written.
    zantest::expectCases({
        {"local b = workspace.Block b.Foo = nil print(b.Foo) b.Foo = Vector3.new(1, 0, 0) print(b.Foo)",
         {"nil", "1, 0, 0"}},
        {"workspace.Block.Foo = {}", {"Script error: test:1: cannot assign this value type to Foo"}},
        {"workspace.Block.ClassName = 'Fire'", {"Script error: test:1: ClassName is read-only"}},
        {"local b = workspace.Block b.Name = 42 print(b.Name, workspace:FindFirstChild('42') == b)", {"42\ttrue"}},
        {"local b = workspace.Block b.Name = {}",
         {"Script error: test:1: invalid argument #3 to '__newindex' (string expected, got table)"}},
        // A destroyed instance reads and writes but never gets a parent again.
        {"local p = Instance.new('Part', workspace) p:Destroy() p.Parent = workspace p.Size = Vector3.new() "
         "print(p.Parent, p.Name, p.Size, #workspace:GetChildren())",
         {"nil\tPart\t0, 0, 0\t1"}},
        {"local f = Instance.new('Folder') f.Parent = f print(f.Parent)", {"nil"}},
    });
}

// A chain of members from a global reads the tree at every read, not once
// when the chunk loads.
TEST(InstanceMembers, ChainsFromGlobalsReadTheLiveTree) {
    // Values looked up once at load would fail here: after the rename, workspace.Block would still
    // be the old part, and the Changed handler would print the transparency from before the write.
    // The Enum case shows that the items of an enum can be replaced like other values and are read
    // afresh too.
    zantest::expectCases({
        {"workspace.Block.Transparency = 0.5 print(workspace.Block.Transparency)", {"0.5"}},
        {"local old = workspace.Block old.Name = 'Old' local new = Instance.new('Part', workspace) "
         "new.Name = 'Block' print(workspace.Block == new, game.Workspace.Block == new)",
         {"true\ttrue"}},
        {"workspace.Block.Changed:Connect(function(p) print(p, workspace.Block.Transparency) end) "
         "workspace.Block.Transparency = 0.25",
         {"Transparency\t0.25"}},
        {"Enum.Font.SourceSans = 'Replaced' print(Enum.Font.SourceSans)", {"Replaced"}},
    });
    // A script changing its parent's text and reading it back.
    ScriptRun run;
    // The label starts with another text, so Clicked can only come from the script's own write,
    // read back through script.Parent.
    auto label = zan::Instance::create("TextLabel", "Label");
    label->set("Text", std::string("Before"));
    auto script = zan::Instance::create("LocalScript", "Script");
    script->setParent(label);
    // The last argument is the Instance that the source sees as script. Its parent has to be set
    // before the run, because the chunk reads script.Parent at once.
    run.host->run("Script", "script.Parent.Text = 'Clicked' print(script.Parent.Text)", nullptr, script);
    EXPECT_EQ(run.take(), (Lines{"Clicked"}));
}

// Without a second argument the new Instance has no parent. BaseRemoteEvent is refused in the same
// words as a name that does not exist, so a script cannot tell the two apart.
TEST(InstanceNew, CreatesNamedAfterTheClass) {
    // Instance.new is called with a dot, so the parent is argument #2. Methods called with a colon
    // count the instance itself as #1, which makes their first written argument #2 as well.
    zantest::expectCases({
        {"local f = Instance.new('Folder', workspace) print(f.Name, f.Parent == workspace, Instance.new('Part').Parent)",
         {"Folder\ttrue\tnil"}},
        {"Instance.new('Nope')", {"Script error: test:1: Unable to create an Instance of type \"Nope\""}},
        {"Instance.new('BaseRemoteEvent')",
         {"Script error: test:1: Unable to create an Instance of type \"BaseRemoteEvent\""}},
        {"Instance.new('Folder', 5)",
         {"Script error: test:1: invalid argument #2 to 'new' (Instance expected, got number)"}},
    });
}

// GetDescendants lists a parent before its children, hence Block,Folder,Deep, while GetChildren
// counts the two direct children. FindFirstChild goes below them only when its second argument is
// true. FindFirstChildOfClass accepts a base class, so 'PVInstance' finds the Model, and an
// instance is not its own descendant.
TEST(InstanceMethods, TreeAndAttributes) {
    // SetAttribute given a table raises nothing: the attribute reads as nil afterwards and
    // AttributeChanged still fires, which gives the second attr line. Destroying fires before the
    // parent is cleared, so its handler can still see Workspace.
    zantest::expectCases({
        {"local w = workspace local a = Instance.new('Folder', w) local b = Instance.new('Model', a) "
         "b.Name = 'Deep' local names = {} for _, d in w:GetDescendants() do table.insert(names, d.Name) end "
         "print(table.concat(names, ','), #w:GetChildren(), w:FindFirstChild('Deep'), w:FindFirstChild('Deep', true), "
         "w:WaitForChild('Nope', 5), a:FindFirstChildOfClass('PVInstance'), b:IsDescendantOf(w), "
         "w:IsDescendantOf(w), b:IsA('PVInstance'), b:IsA('Part'))",
         {"Block,Folder,Deep\t2\tnil\tDeep\tnil\tDeep\ttrue\tfalse\ttrue\tfalse"}},
        {"local c = workspace.Block:Clone() print(c.Parent, c.Name, c ~= workspace.Block)", {"nil\tBlock\ttrue"}},
        {"local b = workspace.Block b.AttributeChanged:Connect(function(n) print('attr', n, b:GetAttribute(n)) end) "
         "b:SetAttribute('Speed', 5) b:SetAttribute('Speed', {}) print(b:GetAttribute('Nope'))",
         {"attr\tSpeed\t5", "attr\tSpeed\tnil", "nil"}},
        {"local b = workspace.Block b.Destroying:Connect(function() print('destroying', b.Parent) end) "
         "b:Remove() print(b.Parent)",
         {"destroying\tWorkspace", "nil"}},
    });
}

// Health starts at 100, so 30 damage leaves 70. Damage of 0 and -5 changes nothing and fires
// nothing, and 500 stops at 0 instead of going negative. Reaching 0 fires HealthChanged, then
// TouchEnded without arguments, then Died. The last hit finds the health already at 0 and fires
// none of them again.
TEST(InstanceMethods, HumanoidToolAndGates) {
    // In workspace.Block.TakeDamage(5) the dot passes 5 as the instance, so the type error comes
    // before the Humanoid check. Activate fires Activated and then Deactivated within the one
    // call. GetPlayers skips the Folder under Players, and GetPlayerFromCharacter answers nil for
    // a missing argument as for a part that is no character.
    zantest::expectCases({
        {"local h = Instance.new('Humanoid') "
         "h.HealthChanged:Connect(function(v) print('health', v) end) "
         "h.TouchEnded:Connect(function(...) print('touch ended', select('#', ...)) end) "
         "h.Died:Connect(function() print('died') end) "
         "h:TakeDamage(30) h:TakeDamage(0) h:TakeDamage(-5) h:TakeDamage(500) h:TakeDamage(1) print(h.Health)",
         {"health\t70", "health\t0", "touch ended\t0", "died", "0"}},
        {"workspace.Block:TakeDamage(1)", {"Script error: test:1: TakeDamage is only valid on Humanoid"}},
        // The instance a method is called on is checked before its class.
        {"workspace.Block.TakeDamage(5)",
         {"Script error: test:1: invalid argument #1 to 'TakeDamage' (Instance expected, got number)"}},
        {"local h = Instance.new('Humanoid') h:MoveTo(Vector3.new(1, 2, 3)) print(h.MoveTarget, h.Moving) "
         "h:MoveTo(5)",
         {"1, 2, 3\ttrue", "Script error: test:1: MoveTo expects a Vector3"}},
        {"workspace.Block:MoveTo(Vector3.new())", {"Script error: test:1: MoveTo is only valid on Humanoid"}},
        {"workspace.Block:EquipTool(workspace.Block)", {"Script error: test:1: EquipTool is only valid on Humanoid"}},
        {"workspace.Block:UnequipTools()", {"Script error: test:1: UnequipTools is only valid on Humanoid"}},
        {"local t = Instance.new('Tool') t.Activated:Connect(function() print('down') end) "
         "t.Deactivated:Connect(function() print('up') end) t:Activate() workspace.Block:Activate()",
         {"down", "up", "Script error: test:1: Activate is only valid on Tool"}},
        // A Tool and a GuiButton share one Activated member.
        {"print(typeof(Instance.new('TextButton').Activated), typeof(Instance.new('TextBox').FocusLost))",
         {"Signal\tSignal"}},
        {"local p = Instance.new('Player', game.Players) Instance.new('Folder', game.Players) "
         "print(#game.Players:GetPlayers(), game.Players:GetPlayerFromCharacter(), "
         "game.Players:GetPlayerFromCharacter(workspace.Block))",
         {"1\tnil\tnil"}},
        {"local p = Instance.new('Player') p:GetJoinData()",
         {"Script error: test:1: GetJoinData requires a player on the server"}},
    });
}

// The input state is kept in plain properties of the service: IsKeyDown looks for Key_ followed by
// the key's name, and GetMouseLocation reads MouseLocation. Enum.KeyCode.A and the text 'A' both
// lead to Key_A. Properties not yet set read as false and 0, 0.
TEST(InstanceMethods, InputState) {
    zantest::expectCases({
        {"local u = game:GetService('UserInputService') print(u:IsKeyDown(Enum.KeyCode.A), u:GetMouseLocation()) "
         "u.Key_A = true u.MouseLocation = Vector2.new(3, 4) print(u:IsKeyDown('A'), u:GetMouseLocation())",
         {"false\t0, 0", "true\t3, 4"}},
    });
}

// The class is checked before the arguments. The UnreliableRemoteEvent passes as a remote event
// and fails only on its argument, while the BindableEvent is turned away at once.
TEST(InstanceMethods, BindableAndRemoteEvents) {
    zantest::expectCases({
        {"workspace.Block:Fire()", {"Script error: test:1: Fire is only valid on BindableEvent"}},
        {"Instance.new('BindableEvent'):FireServer()",
         {"Script error: test:1: FireServer is only valid on remote events"}},
        {"Instance.new('BindableEvent'):FireClient()",
         {"Script error: test:1: FireClient is only valid on remote events"}},
        {"Instance.new('Folder'):FireAllClients()",
         {"Script error: test:1: FireAllClients is only valid on remote events"}},
        {"local r = Instance.new('UnreliableRemoteEvent') r:FireClient(5)",
         {"Script error: test:1: invalid argument #2 to 'FireClient' (Instance expected, got number)"}},
    });

    // One call of the remote hook, with copies of what it was given, so the checks can run after
    // the host that made the call is gone.
    struct Sent {
        std::string event;
        std::string player;
        std::vector<zan::Value> args;
    };
    std::vector<Sent> sent;
    zan::ScriptServices services;
    // The hook holds a reference to sent, so sent is declared before the hosts and outlives them.
    // Both hosts below get this same hook.
    services.remote = [&sent](const std::shared_ptr<zan::Instance>& event, const std::shared_ptr<zan::Instance>& player,
                              const std::vector<zan::Value>& args) {
        // The player is null when an event has no single receiver, that is for FireServer and
        // FireAllClients, and is recorded as an empty name.
        sent.push_back({event->name(), player ? player->name() : "", args});
        return std::string();
    };
    {
        // On a client FireServer alone reaches the hook. FireClient and FireAllClients do nothing
        // there and raise no error, which is why nothing is printed and two events are recorded
        // out of four calls.
        ScriptRun client(services);
        client.run("local r = Instance.new('RemoteEvent') r.Name = 'Shout' r:FireServer(1, nil, 3) r:FireServer() "
                   "r:FireClient(workspace) r:FireAllClients(2)");
        EXPECT_TRUE(client.take().empty());
    }
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].event, "Shout");
    EXPECT_EQ(sent[0].player, "");
    // The nil between 1 and 3 keeps its place as std::monostate. If it were dropped, the receiver
    // would find 3 as its second argument.
    ASSERT_EQ(sent[0].args.size(), 3u);
    EXPECT_EQ(zan::toString(sent[0].args[0]), "1");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(sent[0].args[1]));
    EXPECT_EQ(zan::toString(sent[0].args[2]), "3");
    EXPECT_TRUE(sent[1].args.empty());

    // The client's records are cleared so that the count below belongs to the server alone.
    sent.clear();
    // With isServer set the directions swap: FireServer is dropped and the other two reach the
    // hook. FireClient takes any Instance as its player, so Workspace serves as one.
    services.isServer = true;
    ScriptRun server(services);
    server.run("local r = Instance.new('RemoteEvent') r:FireServer(1) r:FireClient(workspace, 'hi') r:FireAllClients()");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].player, "Workspace");
    ASSERT_EQ(sent[0].args.size(), 1u);
    EXPECT_EQ(zan::toString(sent[0].args[0]), "hi");
    EXPECT_EQ(sent[1].player, "");
}

// Without their hooks Kick does nothing and Raycast finds nothing, and neither raises an error.
// Raycast still checks its arguments, and a Color3 does not pass for a Vector3.
TEST(InstanceMethods, HooksOfKickRaycastAndJoinData) {
    zantest::expectCases({
        {"workspace.Block:Kick() print(workspace:Raycast(Vector3.new(), Vector3.new(0, -1, 0)))", {"nil"}},
        {"workspace:Raycast(Vector3.new(), Color3.new())",
         {"Script error: test:1: invalid argument #3 to 'Raycast' (Vector3 expected, got Color3)"}},
    });

    std::vector<std::string> kicks;
    zan::ScriptServices services;
    // GetJoinData raises an error on a client, so the cases below need a server host.
    services.isServer = true;
    services.kick = [&kicks](const std::shared_ptr<zan::Instance>& player, const std::string& message) {
        kicks.push_back(player->name() + ": " + message);
    };
    // The hook reports its distance through the pointer and the hit as its result, where null
    // means a miss even though a distance was written.
    services.raycast = [](const zan::Vec3&, const zan::Vec3& direction, double* distance) {
        *distance = 5;
        // Rays towards positive x hit and others miss, so a single case can print both outcomes.
        return direction.x > 0 ? zan::Instance::create("Part", "Hit") : nullptr;
    };
    services.joinData = [](const std::shared_ptr<zan::Instance>&) { return zan::Json::parse(R"({"from":7})"); };
    // The hit position is the origin plus the distance along the unit direction: from 1, 1, 1
    // along 2, 0, 0 a distance of 5 gives 6, 1, 1, where an unscaled direction would give 11. A
    // direction as short as 1e-13 has no usable unit vector, and the position stays at the origin.
    zantest::expectCases(
        {
            {"local r = workspace:Raycast(Vector3.new(1, 1, 1), Vector3.new(2, 0, 0)) "
             "print(r.Instance, r.Position, r.Distance, workspace:Raycast(Vector3.new(), Vector3.new(-1, 0, 0)))",
             {"Hit\t6, 1, 1\t5\tnil"}},
            {"local r = workspace:Raycast(Vector3.new(1, 2, 3), Vector3.new(1e-13, 0, 0)) print(r.Position)",
             {"1, 2, 3"}},
            {"local p = Instance.new('Player') p.Name = 'Ann' p:Kick() p:Kick('bye\\0hidden') "
             "print(p:GetJoinData().from)",
             {"7"}},
        },
        services);
    // Kick without a message sends Disconnected, and a message ends at its first zero byte, like a
    // member name.
    EXPECT_EQ(kicks, (std::vector<std::string>{"Ann: Disconnected", "Ann: bye"}));
}

}  // namespace
