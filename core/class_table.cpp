/*
 * Builds the class hierarchy once and answers questions about it. A plain map of class name to
 * base name comes first; from it each class gets a numeric id, the set of ids of itself and all
 * its bases, and its property rules. Both tables are built on first use and stay unchanged
 * afterwards, so pointers and references to their entries remain valid while the program runs.
 */
#include "core/class_table.h"

#include <initializer_list>
#include <stdexcept>
#include <vector>

#include "core/instance.h"

namespace zan {
namespace {

std::map<std::string, std::string> buildClassTable() {
    std::map<std::string, std::string> table{{"Instance", ""}};
    // emplace keeps the first entry, so a class listed twice would stay under its first base.
    // Every base named here must be a class in the table too, or the walk in buildClassInfos
    // throws.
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

// Every class with its id (its place in the table), the ids of itself and
// its bases, and its rules.
std::map<std::string, ClassInfo, std::less<>> buildClassInfos() {
    const auto& table = classTable();
    // Ids run from 0 to the table's size minus 1 and serve as positions in `kinds`, so a new class
    // may require a larger kClassCount.
    if (table.size() > kClassCount) throw std::logic_error("class table: more classes than kClassCount");
    std::map<std::string, ClassInfo, std::less<>> infos;
    std::size_t id = 0;
    // The map is sorted by name, so adding a class shifts the ids of those after it; they hold for
    // one run and should not be stored or sent.
    for (const auto& [name, base] : table) infos.emplace(name, ClassInfo{name, id++, {}, {}});
    // A second pass is needed because a base can sort after its derived class, as
    // LuaSourceContainer does after LocalScript, and its id must exist by then.
    for (auto& [name, info] : infos) {
        // Follows the bases until the empty one of Instance. SpawnLocation sets five ids: its own,
        // Part, BasePart, PVInstance and Instance.
        for (const std::string* current = &name; !current->empty(); current = &table.at(*current))
            info.kinds.set(infos.at(*current).id);
    }
    // A rule is entered for the named class alone; classes derived from it would need their own
    // entry. An unknown class name throws.
    auto rule = [&infos](const char* className, std::initializer_list<const char*> keys, PropertyRule write) {
        for (const char* key : keys) infos.at(className).rules.emplace(key, write);
    };
    rule("Humanoid", {"Health", "MaxHealth"}, humanoidHealthRule);
    return infos;
}

}  // namespace

const std::map<std::string, std::string>& classTable() {
    static const std::map<std::string, std::string> table = buildClassTable();
    return table;
}

const ClassInfo* findClass(std::string_view name) {
    // The transparent comparison lets a string_view be looked up without building a string. An
    // unknown name gives null.
    static const std::map<std::string, ClassInfo, std::less<>> infos = buildClassInfos();
    const auto found = infos.find(name);
    return found == infos.end() ? nullptr : &found->second;
}

bool Instance::isKnownClass(const std::string& className) { return classTable().contains(className); }

bool Instance::classIsA(const std::string& className, const std::string& baseName) {
    if (className.empty()) return false;
    // Equal names match before any lookup, so even an unknown class is itself; otherwise both
    // names must be in the table.
    if (className == baseName) return true;
    const ClassInfo* cls = findClass(className);
    const ClassInfo* base = findClass(baseName);
    return cls && base && cls->isA(*base);
}

// An instance without class information is of no class, so the answer is false.
bool Instance::isA(const ClassInfo& base) const { return class_ && class_->isA(base); }

}  // namespace zan
