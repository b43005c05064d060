#pragma once
// A Luau script that calls every function and method scripts can reach (the
// global tables, print, warn and wait, every service table and data store
// function, every instance method on instances of many classes, signal and
// connection members, the value types' members and operators) with argument
// lists of every kind of value, short lists and missing arguments included.
// Each call runs on its own thread under pcall, so one that waits or fails
// leaves the others going. The script prints "calls done" at its end.
#include <string>

#include "script/instance_methods.h"

namespace zanfuzz {

// Sets up the values, the callables and `call(index, args, n)`, which calls
// callable `index` with n arguments, where an argument 0 is nil, 1 the
// callable's own object and k the value k - 1 of the pool.
inline std::string bindingCallsPrelude() {
    std::string names;
    for (const auto& [name, function] : zan::methods()) names += "'" + name + "', ";
    return "local methodNames = {" + names + "}\n" + R"(
local spawn, pcall, pack, unpack = task.spawn, pcall, table.pack, table.unpack
local function try(f, ...) local ok, v = pcall(f, ...) if ok then return v end return nil end
local rs = game:GetService('ReplicatedStorage')
local players = game:GetService('Players')
local part = Instance.new('Part', workspace)
local folder = Instance.new('Folder', rs)
local remote = Instance.new('RemoteEvent', rs)
local bindable = Instance.new('BindableEvent', workspace)
local humanoid = Instance.new('Humanoid', workspace)
local tool = Instance.new('Tool', workspace)
local label = Instance.new('TextButton', folder)
local tweenService = game:GetService('TweenService')
local tween = tweenService:Create(part, TweenInfo.new(1), {Transparency = 1})
local store = game:GetService('DataStoreService'):GetDataStore('store')
local connection = part.Changed:Connect(function() end)
local instances = {workspace, part, folder, remote, bindable, humanoid, tool, label, tween, tweenService, players,
    try(function() return game:GetService('UserInputService') end), try(function() return players.LocalPlayer end)}
local pool = {true, false, 0, -1, 1.5, 0/0, math.huge, 2^31, 2^53, -2^63, '', 'Name', 'Part', 'Transparency',
    'Changed', 'A', 'x\0y', string.rep('a', 300), {}, {1, 2, 3}, {Name = 'x', Transparency = 1},
    function() end, coroutine.create(function() end), Vector3.new(1, 2, 3), Color3.new(1, 0, 0),
    UDim2.new(1, 0, 1, 0), UDim.new(1, 0), Vector2.new(1, 2), game, part.Changed, connection, store,
    TweenInfo.new(1), 'Linear', 'In'}
for _, instance in instances do table.insert(pool, instance) end

local calls = {}
local function add(f, self) if type(f) == 'function' then table.insert(calls, {f, self}) end end
for _, library in {Vector3, Color3, UDim2, UDim, Vector2, TweenInfo, Instance, task} do
    for _, f in library do add(f) end
end
add(print) add(warn) add(wait) add(typeof) add(tostring)
for _, name in {'RunService', 'HttpService', 'DataStoreService', 'MarketplaceService', 'BadgeService',
                'TeleportService'} do
    local service = game:GetService(name)
    for _, member in service do
        add(member, service)
        if typeof(member) == 'userdata' then
            add(try(function() return member.Connect end), member)
            add(try(function() return member.Wait end), member)
        end
    end
end
for _, f in store do add(f, store) end
add(game.GetService, game)
for _, instance in instances do
    for _, name in methodNames do add(try(function() return instance[name] end), instance) end
    add(try(function() return instance.Changed.Connect end), instance.Changed)
end
add(part.Changed.Wait, part.Changed)
add(connection.Disconnect, connection)
add(UDim2.new(0, 1, 0, 2).Lerp, UDim2.new(0, 1, 0, 2))
add(function(a, b) return a + b end) add(function(a, b) return a - b end)
add(function(a, b) return a * b end) add(function(a, b) return a / b end)
add(function(a) return -a end) add(function(a, b) return a == b end)
add(function(a, b) return a[b] end) add(function(a, b, c) a[b] = c end)

local function call(index, args, n)
    local entry = calls[(index % #calls) + 1]
    local values = {}
    for i = 1, n do
        local choice = args[i] % (#pool + 2)
        if choice == 1 then values[i] = entry[2] elseif choice > 1 then values[i] = pool[choice - 1] end
    end
    spawn(pcall, entry[1], unpack(values, 1, n))
end
)";
}

// Calls chosen by the input's bytes: per call one byte picks the callable,
// one the number of arguments (0 to 6) and one each argument.
inline std::string bindingCallsFromBytes(const std::string& input) {
    std::string bytes;
    for (unsigned char c : input) bytes += "\\" + std::to_string(c);
    return bindingCallsPrelude() + "local input = '" + bytes + "'\n" + R"(
local at = 0
local function byte() at += 1 return string.byte(input, at) or 0 end
while at < #input do
    local index, n = byte(), byte() % 7
    local args = {}
    for i = 1, n do args[i] = byte() end
    call(index, args, n)
end
print('calls done')
)";
}

// Every callable with each pool value (and nil) as all of 0 to 2 arguments,
// and after its own object as 1 to 3 more.
inline std::string bindingCallsSweep() {
    return bindingCallsPrelude() + R"(
for index = 0, #calls - 1 do
    for choice = 0, #pool + 1 do
        if choice ~= 1 then
            for n = choice == 0 and 0 or 1, 2 do call(index, {choice, choice}, n) end
            for n = 1, 3 do call(index, {1, choice, choice, choice}, n + 1) end
        end
    end
end
print('calls done')
)";
}

}  // namespace zanfuzz
