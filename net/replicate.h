#pragma once
// Replication of instance trees as JSON: property values in their tagged form,
// whole trees as node objects {"c": class, "n": name, "p": properties,
// "k": children}, the update of a live tree from two versions of its JSON, and
// the "/"-separated paths that name instances across the wire.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/instance.h"
#include "core/json.h"
#include "core/value.h"

namespace zan {

// Trees are written, read and updated down to this many levels (the root is
// level 1); deeper nodes are left out. The bound is chosen so that every tree
// the writer produces reads back through the JSON reader, inside the message
// that carries it. A node at level L is a JSON object at nesting level 2L - 1
// (each level adds a node object and the "k" array holding it); below its own
// object its properties reach two more levels ("p", a tagged value, its "v"
// array: 2L + 2 at the deepest); and a message wraps a tree in up to two
// levels (the message object, and the array of its "shared" trees). The
// bound also keeps the recursion of the functions below within it for JSON
// values made in code, which no reader has limited.
inline constexpr int jsonLevelsAroundTree = 2;
inline constexpr int maxTreeDepth = (Json::maxDepth - jsonLevelsAroundTree - 2) / 2;
static_assert(2 * maxTreeDepth + 2 + jsonLevelsAroundTree <= Json::maxDepth);

// The most instances the trees of one message may build. A message of the
// largest size the transport takes could otherwise hold some 600,000 minimal
// nodes, gigabytes of instances; a full game GUI has a few thousand. Nodes
// past the bound are dropped with their subtrees, as nodes of an unknown
// class are.
inline constexpr std::size_t maxTreeNodesPerMessage = 200000;

// Bool, number and string as themselves; nothing and instance references as
// null; Vec3, Color3, UDim2, UDim and Vec2 as {"$": tag, "v": [components]}
// with the tags "v3", "c3", "u2", "ud" and "v2".
Json valueToJson(const Value& value);
// The inverse. Unknown shapes give nothing; missing or non-number components
// of a known tag read as 0.
Value jsonToValue(const Json& json);

// False for the classes a client never receives: "Script", "Player" and
// "Players" (exact names). `inst` must not be empty.
bool isReplicatedToClient(const std::shared_ptr<Instance>& inst);

// The node of `inst` (which must not be empty) and its replicated descendants.
// Properties holding nothing or a reference, and the run-time state
// properties, are left out. When `extra` is set it is called for every node
// written, in pre-order, with the node's instance and property map, which it
// may change.
Json treeToJson(const std::shared_ptr<Instance>& inst,
                const std::function<void(const std::shared_ptr<Instance>&, std::map<std::string, Json>&)>& extra);

// A new, unparented tree built from a node, or empty when its class cannot be
// created. Children whose class cannot be created are skipped with their
// subtrees; properties that read as nothing keep the class default.
// At most maxTreeNodesPerMessage instances are built; nodes past that are
// dropped like unknown ones.
std::shared_ptr<Instance> treeFromJson(const Json& node);
// The same, building at most nodesLeft instances and counting it down: a
// caller that reads several trees of one message shares one count between
// them, starting at maxTreeNodesPerMessage.
std::shared_ptr<Instance> treeFromJson(const Json& node, std::size_t& nodesLeft);

// Brings the live tree `inst`, built from or last updated to `previous`, in
// line with `next`: renames when the JSON name changed, sets the properties
// whose JSON text changed, matches children in order by class and name,
// updating matched ones in place, building and appending new ones and
// destroying vanished ones. Does nothing when `inst` is empty. The new
// children together build at most maxTreeNodesPerMessage instances.
void applyTreeUpdate(const std::shared_ptr<Instance>& inst, const Json& previous, const Json& next);
// The same, building at most nodesLeft new instances and counting it down,
// for a message that also builds other trees.
void applyTreeUpdate(const std::shared_ptr<Instance>& inst, const Json& previous, const Json& next,
                     std::size_t& nodesLeft);

// The names from just below `root` down to `inst`, joined by "/"; empty when
// `inst` is empty or is `root`. For an instance outside root's subtree the
// path starts at its topmost ancestor.
std::string pathUnder(const std::shared_ptr<Instance>& root, const std::shared_ptr<Instance>& inst);

// The instance that `path` names below `root` (empty segments skipped, each
// name the first direct child of that name), `root` for an empty path, or
// empty when a name is missing or the path holds only separators.
std::shared_ptr<Instance> findByPath(const std::shared_ptr<Instance>& root, const std::string& path);

}  // namespace zan
