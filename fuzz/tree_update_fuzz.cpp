// Tree updates from any JSON text onto a small live GUI tree. The text is an
// array of node JSONs (or one node), the tree's next versions in order; each
// is applied against the one before it. After every update the live tree has
// the children of the new version (appended ones at the end, so each class
// and name in the version's order) with the new version's property values,
// and applying the version onto itself again changes nothing.
//
// The text may also be an object {"listen": [actions], "versions": [...]}:
// then the live tree's instances carry ChildAdded listeners, as local scripts
// do, that act on the tree while the updates run (each a name below, taken in
// turn: destroy or unparent the added child, move it to the root, add a
// Frame beside it, destroy the parent). The live tree then differs from the
// versions; the updates must still run cleanly, and applying a version onto
// itself (which fires nothing) must still change nothing.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/instance.h"
#include "core/json.h"
#include "fuzz/check.h"
#include "net/replicate.h"

namespace {

using zan::Instance;
using zan::Json;

constexpr const char* kLiveTree =
    R"({"c":"ScreenGui","n":"Hud","p":{"Enabled":true},"k":[)"
    R"({"c":"Frame","n":"Panel","p":{"Size":{"$":"u2","v":[0.5,0,0.5,0]},"Visible":true},"k":[)"
    R"({"c":"TextLabel","n":"Title","p":{"Text":"Hello"},"k":[]},)"
    R"({"c":"TextButton","n":"Go","p":{"BackgroundColor3":{"$":"c3","v":[0,0.5,1]}},"k":[]}]},)"
    R"({"c":"Frame","n":"Panel","p":{},"k":[]},)"
    R"({"c":"Humanoid","n":"Health","p":{"Health":50},"k":[]},)"
    R"({"c":"LocalScript","n":"Main","p":{},"k":[]}]})";

const std::string& member(const Json& node, const char* name) {
    static const std::string none;
    const std::string* s = std::get_if<std::string>(&node.at(name).value);
    return s ? *s : none;
}

// Whether every node's name is a non-empty string. An empty name makes the
// live instance carry its class name, which the next update matches with a
// node of that name in the JSON: the live tree then follows the update rules,
// not the new version.
bool namesAreLive(const Json& node) {
    if (member(node, "n").empty()) return false;
    for (const Json& child : node.at("k").array())
        if (!namesAreLive(child)) return false;
    return true;
}

std::string valueText(const zan::Value& value) { return zan::valueToJson(value).dump(); }

// Checks `inst` at tree level `depth` against `node`, the version just applied.
void checkMatches(const std::shared_ptr<Instance>& inst, const Json& node, int depth) {
    const bool humanoid = inst->className() == "Humanoid";
    for (const auto& [name, json] : node.at("p").object()) {
        const zan::Value value = zan::jsonToValue(json);
        // A Humanoid's health is held within its maximum.
        if (std::holds_alternative<std::monostate>(value) || (humanoid && (name == "Health" || name == "MaxHealth")))
            continue;
        check(valueText(inst->get(name)) == valueText(value), "an updated property holds the new version's value");
    }

    // The live children of each class and name, in child order.
    std::map<std::pair<std::string, std::string>, std::vector<std::shared_ptr<Instance>>> live;
    std::size_t unmatched = 0;
    for (const auto& child : inst->children()) {
        live[{child->className(), child->name()}].push_back(child);
        ++unmatched;
    }
    std::map<std::pair<std::string, std::string>, std::size_t> taken;
    if (depth < zan::maxTreeDepth) {
        for (const Json& entry : node.at("k").array()) {
            const std::pair<std::string, std::string> key{member(entry, "c"), member(entry, "n")};
            if (!Instance::create(key.first, key.second)) continue;  // never built
            const auto& twins = live[key];
            const std::size_t index = taken[key]++;
            check(index < twins.size(), "every child of the new version has a live twin");
            --unmatched;
            checkMatches(twins[index], entry, depth + 1);
        }
    }
    check(unmatched == 0, "no live child is left over from an earlier version");
}

// The listeners' actions, shared by every listener of one input. Each act
// costs one of a fixed budget, so that listeners whose actions fire them
// again come to an end.
struct Listeners {
    std::vector<std::string> actions;
    std::shared_ptr<Instance> root;
    std::size_t next = 0;
    int budget = 64;
    std::set<const Instance*> watched;  // by address: a reused address is merely not watched

    // Listens on `inst` and its descendants, and on every child added to them later.
    void watch(const std::shared_ptr<Instance>& inst) {
        if (!watched.insert(inst.get()).second) return;
        const std::weak_ptr<Instance> parent = inst;
        inst->ChildAdded.connect([this, parent](const std::vector<zan::Value>& args) {
            const auto ref = args.empty() ? nullptr : std::get_if<zan::InstRef>(&args[0]);
            const auto child = ref ? ref->lock() : nullptr;
            if (!child) return;
            watch(child);
            act(parent.lock(), child);
        });
        for (const auto& child : inst->children()) watch(child);
    }

    void act(const std::shared_ptr<Instance>& parent, const std::shared_ptr<Instance>& child) {
        if (actions.empty() || budget == 0 || !parent || !child) return;
        --budget;
        const std::string& action = actions[next++ % actions.size()];
        if (action == "destroy") child->destroy();
        else if (action == "unparent") child->setParent(nullptr);
        else if (action == "toRoot") child->setParent(root);
        else if (action == "addFrame") Instance::create("Frame", child->name())->setParent(parent);
        else if (action == "destroyParent") parent->destroy();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Json input;
    if (!readInputJson(data, size, input)) return 0;
    Listeners listeners;
    const bool listening = input.object().contains("listen");
    if (listening) {
        for (const Json& action : input.at("listen").array()) listeners.actions.push_back(action.str());
        input = Json(input.at("versions"));
    }
    const Json::Array versions = input.isArray() ? input.array() : Json::Array{input};

    Json previous = Json::parse(kLiveTree);
    const auto root = zan::treeFromJson(previous);
    const std::string rootClass = root->className();
    listeners.root = root;
    if (listening) listeners.watch(root);
    bool comparable = !listening;
    for (const Json& next : versions) {
        zan::applyTreeUpdate(root, previous, next);
        comparable = comparable && namesAreLive(next);
        if (comparable) {
            check(root->name() == member(next, "n"), "the live root carries the new version's name");
            checkMatches(root, next, 1);
        }
        const std::string before = zan::treeToJson(root, nullptr).dump();
        zan::applyTreeUpdate(root, next, next);
        check(zan::treeToJson(root, nullptr).dump() == before, "an update to the same version changes nothing");
        check(root->className() == rootClass, "an update keeps the live root");
        previous = next;
    }
    return 0;
}
