/*
 * Builds the root with its services and finds a service by its name.
 */
#include "core/data_model.h"

namespace zan {

DataModel::DataModel() : root(Instance::create("DataModel", "Game")) {
    // The empty name becomes the class name, so the lookups below find them.
    for (const char* className : {"Workspace", "Players", "Lighting", "ReplicatedStorage", "ServerStorage",
                                  "ServerScriptService", "StarterPlayer", "StarterGui", "StarterPack"})
        Instance::create(className, "")->setParent(root);
    workspace = service("Workspace");
    players = service("Players");
}

std::shared_ptr<Instance> DataModel::service(const std::string& name) const {
    return root->findFirstChild(name, false);
}

}  // namespace zan
