#pragma once
// One object tree: the root "Game" with its standard services.
#include <memory>
#include <string>

#include "core/instance.h"

namespace zan {

class DataModel {
public:
    // Builds the root (class DataModel, named "Game") and parents to it, in
    // this order, the services Workspace, Players, Lighting,
    // ReplicatedStorage, ServerStorage, ServerScriptService, StarterPlayer,
    // StarterGui and StarterPack, each named as its class.
    DataModel();
    DataModel(const DataModel&) = delete;
    DataModel& operator=(const DataModel&) = delete;
    DataModel(DataModel&&) = default;
    DataModel& operator=(DataModel&&) = default;

    // The root's direct child with exactly that name; empty when none.
    std::shared_ptr<Instance> service(const std::string& name) const;

    std::shared_ptr<Instance> root;  // owns the whole tree
    std::shared_ptr<Instance> workspace;
    std::shared_ptr<Instance> players;
};

}  // namespace zan
