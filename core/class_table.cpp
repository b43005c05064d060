#include "core/class_table.h"

#include <initializer_list>

#include "core/instance.h"

namespace zan {
namespace {

std::map<std::string, std::string> buildClassTable() {
    std::map<std::string, std::string> table{{"Instance", ""}};
    auto derive = [&table](const char* base, std::initializer_list<const char*> classes) {
        for (const char* name : classes) table.emplace(name, base);
    };
    derive("Instance", {"ServiceProvider", "Workspace", "PVInstance", "Humanoid", "Folder", "Players", "Player",
                        "Lighting", "ServerScriptService", "ServerStorage", "ReplicatedStorage", "StarterGui",
                        "StarterPlayer", "LuaSourceContainer", "BaseRemoteEvent", "RemoteFunction", "BindableEvent",
                        "StringValue", "NumberValue", "IntValue", "BoolValue", "ObjectValue", "Tool", "Sound", "Decal",
                        "PointLight", "Camera", "Team", "Backpack", "StarterPack", "StarterGear", "Attachment", "Weld",
                        "ClickDetector", "ProximityPrompt", "LayerCollector", "PlayerGui", "GuiObject", "UIComponent",
                        "InputObject", "UserInputService", "TweenService", "Tween"});
    derive("ServiceProvider", {"DataModel"});
    derive("PVInstance", {"BasePart", "Model"});
    derive("BasePart", {"Part", "WedgePart"});
    derive("Part", {"SpawnLocation"});
    derive("LuaSourceContainer", {"Script", "LocalScript", "ModuleScript"});
    derive("BaseRemoteEvent", {"RemoteEvent", "UnreliableRemoteEvent"});
    derive("LayerCollector", {"ScreenGui", "SurfaceGui"});
    derive("GuiObject", {"Frame", "TextLabel", "TextBox", "ImageLabel", "ScrollingFrame", "GuiButton"});
    derive("GuiButton", {"TextButton", "ImageButton"});
    derive("UIComponent",
           {"UIListLayout", "UIGridLayout", "UICorner", "UIPadding", "UIStroke", "UIAspectRatioConstraint", "UIScale"});
    return table;
}

}  // namespace

const std::map<std::string, std::string>& classTable() {
    static const std::map<std::string, std::string> table = buildClassTable();
    return table;
}

bool Instance::isKnownClass(const std::string& className) { return classTable().contains(className); }

bool Instance::classIsA(const std::string& className, const std::string& baseName) {
    const auto& table = classTable();
    for (const std::string* current = &className; !current->empty();) {
        if (*current == baseName) return true;
        auto it = table.find(*current);
        if (it == table.end()) return false;
        current = &it->second;
    }
    return false;
}

}  // namespace zan
