#pragma once
// Test helpers for replicated trees: child listings, depth counts and deep
// chains of nodes made in code.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/instance.h"
#include "core/json.h"

namespace zan::test {

// "Class Name" of each child, in child order.
inline std::vector<std::string> childNames(const std::shared_ptr<Instance>& inst) {
    std::vector<std::string> names;
    for (const auto& child : inst->children()) names.push_back(child->className() + " " + child->name());
    return names;
}

// Levels down the first-child line, the instance itself being level 1.
inline int instanceLevels(std::shared_ptr<Instance> inst) {
    int levels = 0;
    for (; inst; inst = inst->children().empty() ? nullptr : inst->children().front()) ++levels;
    return levels;
}

// A chain of Folder nodes `levels` deep, built without a parse (and without
// the copies an initializer list would make).
inline Json folderChain(int levels) {
    Json node = Json::Object{{"c", "Folder"}};
    for (int i = 1; i < levels; ++i) {
        Json::Array children;
        children.push_back(std::move(node));
        Json::Object parent;
        parent.emplace("c", "Folder");
        parent.emplace("k", std::move(children));
        node = std::move(parent);
    }
    return node;
}

}  // namespace zan::test
