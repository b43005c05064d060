#include "net/replicate.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace zan {
namespace {

using Extra = std::function<void(const std::shared_ptr<Instance>&, std::map<std::string, Json>&)>;

// ---- property values ----

// Component `index` of a tagged value's "v"; 0 when "v" is not an array, is
// too short or holds something else there.
double at(const Json& array, std::size_t index) {
    const Json::Array& elements = array.array();
    return index < elements.size() ? elements[index].num(0.0) : 0.0;
}

Json arr(std::initializer_list<double> components) {
    Json::Array elements;
    elements.reserve(components.size());
    for (double c : components) elements.emplace_back(c);
    return elements;
}

Json tagged(const char* tag, Json components) {
    Json::Object value;
    value.emplace("$", tag);
    value.emplace("v", std::move(components));
    return value;
}

// ---- node members ----

// A string member of a node, or the empty string when it is missing or holds
// something else.
const std::string& text(const Json& node, const std::string& member) {
    static const std::string none;
    const std::string* s = std::get_if<std::string>(&node.at(member).value);
    return s ? *s : none;
}

const std::string classMember = "c";
const std::string nameMember = "n";
const std::string propertiesMember = "p";
const std::string childrenMember = "k";

// The name an instance made from a node has: Instance::create names an
// instance after its class when the node's name is empty.
const std::string& liveName(const std::string& nodeName, const std::string& className) {
    return nodeName.empty() ? className : nodeName;
}

// Run-time state that each side keeps for itself.
bool isLocalState(const std::string& property) {
    return property == "Started" || property == "IsFocused" || property == "AbsoluteSize" ||
           property == "PlaybackState" || property == "AbsolutePosition";
}

// Whether two property values have the same compact text. Most unchanged
// values are equal within a few levels, which settles them without writing
// their text.
bool sameText(const Json& a, const Json& b) { return a.equalWithin(b, 3) || a.dump() == b.dump(); }

// ---- writer and reader ----

Json writeNode(const std::shared_ptr<Instance>& inst, const Extra& extra, int depth) {
    Json::Object properties;
    for (const auto& [name, value] : inst->properties()) {
        if (isLocalState(name) || std::holds_alternative<std::monostate>(value) ||
            std::holds_alternative<InstRef>(value))
            continue;
        properties.emplace_hint(properties.end(), name, valueToJson(value));
    }
    if (extra) extra(inst, properties);

    Json::Array children;
    if (depth < maxTreeDepth) {
        // A copy: the callback may change the tree while the children are written.
        const auto live = inst->children();
        const std::vector<std::shared_ptr<Instance>> kids(live.begin(), live.end());
        for (const auto& child : kids)
            if (isReplicatedToClient(child)) children.push_back(writeNode(child, extra, depth + 1));
    }
    // Members are moved in: an initializer list would copy the subtree.
    Json::Object node;
    node.emplace(classMember, inst->className());
    node.emplace(childrenMember, std::move(children));
    node.emplace(nameMember, inst->name());
    node.emplace(propertiesMember, std::move(properties));
    return node;
}

// Builds the node and its subtree, each instance built taking one from
// nodesLeft; once none are left, every further node is dropped.
std::shared_ptr<Instance> readNode(const Json& node, int depth, std::size_t& nodesLeft) {
    if (depth > maxTreeDepth || nodesLeft == 0) return nullptr;
    auto inst = Instance::create(text(node, classMember), text(node, nameMember));
    if (!inst) return nullptr;
    --nodesLeft;
    for (const auto& [name, json] : node.at(propertiesMember).object()) {
        Value value = jsonToValue(json);
        if (!std::holds_alternative<std::monostate>(value)) inst->set(name, std::move(value));
    }
    for (const Json& element : node.at(childrenMember).array())
        if (auto child = readNode(element, depth + 1, nodesLeft)) child->setParent(inst);
    return inst;
}

// ---- matching children in an update ----

// One text for a class and a name; the length prefix keeps any two pairs apart.
std::string matchKey(std::string_view className, std::string_view name) {
    std::string key = std::to_string(className.size());
    key += ':';
    key += className;
    key += name;
    return key;
}

// The previous tree's children of one node: hands out, for a class and name,
// the first entry not yet used.
class PreviousEntries {
public:
    explicit PreviousEntries(const Json::Array& entries) : used_(entries.size(), false) {
        for (std::size_t j = 0; j < entries.size(); ++j)
            byKey_[matchKey(text(entries[j], classMember), text(entries[j], nameMember))].indexes.push_back(j);
    }

    std::optional<std::size_t> take(const std::string& className, const std::string& name) {
        auto it = byKey_.find(matchKey(className, name));
        if (it == byKey_.end() || it->second.next == it->second.indexes.size()) return std::nullopt;
        const std::size_t j = it->second.indexes[it->second.next++];
        used_[j] = true;
        return j;
    }

    bool used(std::size_t j) const { return used_[j]; }

private:
    // Entries are taken in order, so each key's list is used from the front.
    struct Queue {
        std::vector<std::size_t> indexes;
        std::size_t next = 0;
    };
    std::unordered_map<std::string, Queue> byKey_;
    std::vector<bool> used_;
};

// The live children of one instance during its update: finds the first
// unclaimed child of a class and name in child order and claims it. An
// update claims each child at most once.
//
// Children are indexed by class and name once, not searched from the front
// for every entry, so that wide parents cost linear time. Listeners may add,
// remove or rename children while the update runs; the parent's children
// revision shows any such change, and the index is then made anew before the
// next search. The update's own additions and removals keep the index, which
// they keep true themselves.
class LiveChildren {
public:
    explicit LiveChildren(std::shared_ptr<Instance> parent) : parent_(std::move(parent)) {}

    std::shared_ptr<Instance> take(const std::string& className, const std::string& name) {
        if (!indexFresh()) rebuild();
        auto it = byKey_.find(matchKey(className, name));
        if (it == byKey_.end()) return nullptr;
        Queue& queue = it->second;
        while (queue.next < queue.children.size() && claimed_.contains(queue.children[queue.next])) ++queue.next;
        if (queue.next == queue.children.size()) return nullptr;
        const std::shared_ptr<Instance>& child = queue.children[queue.next++];
        claimed_.insert(child);
        return child;
    }

    // Appends a child the update has built; it is claimed, so the index
    // need not list it.
    void adopt(const std::shared_ptr<Instance>& child) {
        const bool fresh = indexFresh();
        child->setParent(parent_);
        claimed_.insert(child);
        if (fresh) keepIndexIfOneChange();
    }

    // Destroys a child that `take` handed out, which the index lists only
    // among the claimed.
    void destroy(const std::shared_ptr<Instance>& child) {
        const bool fresh = indexFresh();
        child->destroy();
        if (fresh) keepIndexIfOneChange();
    }

private:
    struct Queue {
        std::vector<std::shared_ptr<Instance>> children;
        std::size_t next = 0;  // the ones before are claimed
    };

    // Whether the index still describes the children.
    bool indexFresh() const { return indexed_ && parent_->childrenRevision() == seen_; }

    // After one of the update's own changes: when it is the only change the
    // children saw, the index still holds.
    void keepIndexIfOneChange() {
        if (parent_->childrenRevision() == seen_ + 1) seen_ = parent_->childrenRevision();
    }

    void rebuild() {
        byKey_.clear();
        for (const auto& child : parent_->children())
            byKey_[matchKey(child->className(), child->name())].children.push_back(child);
        seen_ = parent_->childrenRevision();
        indexed_ = true;
    }

    std::shared_ptr<Instance> parent_;
    std::unordered_map<std::string, Queue> byKey_;
    std::unordered_set<std::shared_ptr<Instance>> claimed_;
    std::uint64_t seen_ = 0;
    bool indexed_ = false;
};

void updateNode(const std::shared_ptr<Instance>& target, const Json& previous, const Json& next, int depth,
                std::size_t& nodesLeft) {
    if (!target || depth > maxTreeDepth) return;
    const std::shared_ptr<Instance> inst = target;  // listeners may drop the caller's reference

    const std::string& name = text(next, nameMember);
    if (text(previous, nameMember) != name) inst->setName(liveName(name, inst->className()));

    // Both maps are in name order: one walk through each pairs them up.
    const Json::Object& before = previous.at(propertiesMember).object();
    auto old = before.begin();
    for (const auto& [property, json] : next.at(propertiesMember).object()) {
        while (old != before.end() && old->first < property) ++old;
        if (old != before.end() && old->first == property && sameText(old->second, json)) continue;
        Value value = jsonToValue(json);
        if (!std::holds_alternative<std::monostate>(value)) inst->set(property, std::move(value));
    }

    const Json::Array& oldEntries = previous.at(childrenMember).array();
    PreviousEntries entries(oldEntries);
    LiveChildren live(inst);
    for (const Json& entry : next.at(childrenMember).array()) {
        const std::string& className = text(entry, classMember);
        const std::string& entryName = text(entry, nameMember);
        if (const auto j = entries.take(className, entryName)) {
            updateNode(live.take(className, liveName(entryName, className)), oldEntries[*j], entry, depth + 1,
                       nodesLeft);
        } else if (auto child = readNode(entry, depth + 1, nodesLeft)) {
            live.adopt(child);
        }
    }
    for (std::size_t j = 0; j < oldEntries.size(); ++j) {
        if (entries.used(j)) continue;
        const std::string& className = text(oldEntries[j], classMember);
        if (auto child = live.take(className, liveName(text(oldEntries[j], nameMember), className)))
            live.destroy(child);
    }
}

}  // namespace

Json valueToJson(const Value& value) {
    struct V {
        Json operator()(std::monostate) const { return nullptr; }
        Json operator()(bool b) const { return b; }
        Json operator()(double d) const { return d; }
        Json operator()(const std::string& s) const { return s; }
        Json operator()(const InstRef&) const { return nullptr; }
        Json operator()(const Vec3& v) const { return tagged("v3", arr({v.x, v.y, v.z})); }
        Json operator()(const Color3& c) const { return tagged("c3", arr({c.r, c.g, c.b})); }
        Json operator()(const UDim2& u) const { return tagged("u2", arr({u.x.scale, u.x.offset, u.y.scale, u.y.offset})); }
        Json operator()(const UDim& u) const { return tagged("ud", arr({u.scale, u.offset})); }
        Json operator()(const Vec2& v) const { return tagged("v2", arr({v.x, v.y})); }
    };
    return std::visit(V{}, value);
}

Value jsonToValue(const Json& json) {
    switch (json.kind()) {
    case Json::Kind::boolean: return json.boolean();
    case Json::Kind::number: return json.num();
    case Json::Kind::string: return json.str();
    case Json::Kind::object: break;
    default: return {};
    }
    const std::string& tag = text(json, "$");
    const Json& v = json.at("v");
    if (tag == "v3") return Vec3{at(v, 0), at(v, 1), at(v, 2)};
    if (tag == "c3") return Color3{at(v, 0), at(v, 1), at(v, 2)};
    if (tag == "u2") return UDim2{{at(v, 0), at(v, 1)}, {at(v, 2), at(v, 3)}};
    if (tag == "ud") return UDim{at(v, 0), at(v, 1)};
    if (tag == "v2") return Vec2{at(v, 0), at(v, 1)};
    return {};
}

bool isReplicatedToClient(const std::shared_ptr<Instance>& inst) {
    const std::string& c = inst->className();
    return c != "Script" && c != "Player" && c != "Players";
}

Json treeToJson(const std::shared_ptr<Instance>& inst, const Extra& extra) { return writeNode(inst, extra, 1); }

std::shared_ptr<Instance> treeFromJson(const Json& node) {
    std::size_t nodesLeft = maxTreeNodesPerMessage;
    return treeFromJson(node, nodesLeft);
}

std::shared_ptr<Instance> treeFromJson(const Json& node, std::size_t& nodesLeft) {
    return readNode(node, 1, nodesLeft);
}

void applyTreeUpdate(const std::shared_ptr<Instance>& inst, const Json& previous, const Json& next) {
    std::size_t nodesLeft = maxTreeNodesPerMessage;
    applyTreeUpdate(inst, previous, next, nodesLeft);
}

void applyTreeUpdate(const std::shared_ptr<Instance>& inst, const Json& previous, const Json& next,
                     std::size_t& nodesLeft) {
    updateNode(inst, previous, next, 1, nodesLeft);
}

std::string pathUnder(const std::shared_ptr<Instance>& root, const std::shared_ptr<Instance>& inst) {
    std::vector<std::shared_ptr<Instance>> chain;  // inst and its ancestors below root, bottom up
    for (auto node = inst; node && node != root; node = node->parent()) chain.push_back(node);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += (*it)->name();
    }
    return path;
}

std::shared_ptr<Instance> findByPath(const std::shared_ptr<Instance>& root, const std::string& path) {
    if (!root) return nullptr;
    std::shared_ptr<Instance> current = root;
    bool consumed = false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) {
            current = current->findFirstChild(path.substr(start, end - start), false);
            if (!current) return nullptr;
            consumed = true;
        }
        start = end + 1;
    }
    return consumed || path.empty() ? current : nullptr;
}

}  // namespace zan
