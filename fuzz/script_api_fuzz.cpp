// The scripting API against a local tree: the input is read as lines of
// words, each line one statement of a small grammar (create, parent, set,
// get, connect, fire, destroy, tween, disconnect, clone, attr, wait, move,
// chain, retween), written out as a Luau script that a fresh host runs, as
// a script under Workspace, and then ticks. Words
// pick their choices by name, by number or by hash. Every statement runs
// under pcall, so a script goes on after an error; listeners run statements
// of their own, so events fire into each other. After the host is gone the
// tree is changed once more, reaching the listeners the scripts left in it.
// A crash, a sanitizer report, an escaped exception or a hang is a finding.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/data_model.h"
#include "core/instance.h"
#include "core/value.h"
#include "fuzz/check.h"
#include "script/host_record.h"
#include "script/script_host.h"

namespace {

using Words = std::vector<std::string>;

const Words kClasses = {"Part", "Folder", "Frame", "TextButton", "BindableEvent", "Humanoid",
                        "Tool", "NumberValue", "RemoteEvent", "Model", "TextBox", "StringValue"};
const Words kProperties = {"Name", "Transparency", "Size", "Position", "Value", "Health", "MaxHealth", "Label"};
const Words kValues = {"1", "-1", "0/0", "'x'", "Vector3.new(1, 2, 3)", "UDim2.new(1, 0, 1, 0)", "true", "nil",
                       "Color3.new(1, 0, 0)", "1e308", "I[1]", "I[2]"};
const Words kEvents = {"Changed", "ChildAdded", "ChildRemoved", "Destroying", "AttributeChanged",
                       "Event", "HealthChanged", "Died", "Completed", "Activated"};
const Words kStyles = {"Linear", "Quad", "Sine", "Back", "Bounce", "Elastic", "Exponential", "Circular", "Nope"};
const Words kDirections = {"In", "Out", "InOut", "Sideways"};
// Where a chain of members from a global begins: it names its instances
// by the name Instance.new gives them, the class's.
const Words kRoots = {"workspace", "game.Workspace", "script.Parent", "workspace.Model", "game.Workspace.Folder"};
constexpr int kSlots = 4;

// The word's choice among n: its position in the list, its number, or its hash.
std::size_t pick(const Words& line, std::size_t index, const Words& choices) {
    if (index >= line.size()) return 0;
    const std::string& word = line[index];
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (choices[i] == word) return i;
    }
    return std::hash<std::string>{}(word) % choices.size();
}

std::size_t number(const Words& line, std::size_t index, std::size_t n) {
    if (index >= line.size()) return 0;
    return std::hash<std::string>{}(line[index]) % n;
}

std::string slot(const Words& line, std::size_t index) { return "I[" + std::to_string(number(line, index, kSlots) + 1) + "]"; }

// One statement of the line. A listener's body is the next line's statement
// (where a retween only tweens), never a further connect: a listener that
// connects listeners doubles their number at every fire, so such inputs only
// pile up work that later frames put off.
std::string statement(const Words& line, const std::vector<Words>& lines, std::size_t at, int depth) {
    static const Words ops = {"create", "parent", "set",  "get",  "connect", "fire",  "destroy", "tween",
                              "disconnect", "clone", "attr", "wait", "move", "chain", "retween"};
    const std::string op = ops[pick(line, 0, ops)];
    const std::string a = slot(line, 1);
    if (op == "create") return a + " = Instance.new('" + kClasses[pick(line, 2, kClasses)] + "', workspace)";
    if (op == "parent") return a + ".Parent = " + (number(line, 2, 3) == 0 ? "nil" : slot(line, 2));
    if (op == "set") return a + "." + kProperties[pick(line, 2, kProperties)] + " = " + kValues[pick(line, 3, kValues)];
    if (op == "get") return "print(" + a + "." + kProperties[pick(line, 2, kProperties)] + ")";
    if (op == "connect" && depth > 0) return "print('fired')";
    if (op == "connect") {
        std::string body = "print('fired')";
        if (at + 1 < lines.size()) body = statement(lines[at + 1], lines, at + 1, depth + 1);
        return "C[#C + 1] = " + a + "." + kEvents[pick(line, 2, kEvents)] +
               ":Connect(function(...) pcall(function(...) " + body + " end, ...) end)";
    }
    if (op == "fire") return a + ":Fire(" + kValues[pick(line, 2, kValues)] + ")";
    if (op == "destroy") return a + ":Destroy()";
    if (op == "tween") {
        return "game:GetService('TweenService'):Create(" + a + ", TweenInfo.new(" +
               std::to_string(number(line, 2, 3)) + ", '" + kStyles[pick(line, 3, kStyles)] + "', '" +
               kDirections[pick(line, 4, kDirections)] + "', " + std::to_string(int(number(line, 5, 4)) - 1) +
               ", " + (number(line, 6, 2) ? "true" : "false") + "), {" + kProperties[pick(line, 7, kProperties)] +
               " = " + kValues[pick(line, 8, kValues)] + "}):Play()";
    }
    if (op == "disconnect") return "C[" + std::to_string(number(line, 1, 8) + 1) + "]:Disconnect()";
    if (op == "clone") return a + " = " + slot(line, 2) + ":Clone()";
    if (op == "attr") return a + ":SetAttribute('" + kProperties[pick(line, 2, kProperties)] + "', " +
                             kValues[pick(line, 3, kValues)] + ")";
    if (op == "wait") return "task.wait(" + std::to_string(number(line, 1, 3) * 0.1) + ")";
    if (op == "chain") {
        // Written and read back through the globals, never through a local.
        const std::string member = kRoots[pick(line, 1, kRoots)] + "." + kClasses[pick(line, 2, kClasses)] + "." +
                                   kProperties[pick(line, 3, kProperties)];
        return member + " = " + kValues[pick(line, 4, kValues)] + " print(" + member + ")";
    }
    if (op == "retween") {
        // Each change of the property tweens it again, from a listener.
        const std::string property = kProperties[pick(line, 2, kProperties)];
        const std::string tween = "game:GetService('TweenService'):Create(" + a + ", TweenInfo.new(" +
                                  std::to_string(number(line, 3, 3)) + "), {" + property + " = " +
                                  kValues[pick(line, 4, kValues)] + "}):Play()";
        if (depth > 0) return tween;
        return "C[#C + 1] = " + a + ":GetPropertyChangedSignal('" + property +
               "'):Connect(function() pcall(function() " + tween + " end) end) " + tween;
    }
    return slot(line, 2) + ".Parent = " + a;  // move
}

std::string scriptOf(const std::string& text) {
    std::vector<Words> lines;
    std::istringstream input(text);
    std::string row;
    while (std::getline(input, row) && lines.size() < 64) {
        std::istringstream words(row);
        Words line;
        for (std::string word; words >> word && line.size() < 9;) line.push_back(word);
        if (!line.empty()) lines.push_back(std::move(line));
    }
    std::string source = "local I = {workspace, workspace, workspace, workspace} local C = {}\n";
    for (std::size_t i = 0; i < lines.size(); ++i) source += "pcall(function() " + statement(lines[i], lines, i, 0) + " end)\n";
    return source;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zan::DataModel model;
    std::size_t lines = 0;
    zan::ScriptServices services;
    services.output = [&lines](const std::string&) { ++lines; };
    {
        zan::ScriptHost host(model, services);
        // Listeners that fire each other run until the budget is spent: a
        // short one keeps each input quick.
        host.impl().budget.timeLimit = std::chrono::milliseconds(5);
        auto script = zan::Instance::create("LocalScript", "Script");
        script->setParent(model.workspace);
        host.run("fuzz", scriptOf(inputText(data, size)), nullptr, script);
        for (int i = 0; i < 4; ++i) host.tick(0.1);
    }
    const std::size_t linesWithHost = lines;
    for (const auto& instance : model.root->descendants()) instance->set("Transparency", 0.5);
    check(lines == linesWithHost, "listeners left in the tree stay silent once their host is gone");
    return 0;
}
