/*
 * Fills a property map for each class of the class table when defaults are first asked for, then
 * answers later calls from that finished table. Instance::create copies the returned map into the
 * new instance, so later writes to the instance leave the table alone. That copy bypasses
 * Instance::set, so no property rule runs and no Changed fires for a default. The type of a value
 * matters as much as its content, because the typed readers of Instance give their fallback when
 * another type is stored.
 */
#include "core/default_properties.h"

#include <initializer_list>
#include <utility>

#include "core/class_table.h"
#include "core/instance.h"

namespace zan {
namespace {

// The defaults are applied in blocks; a later block replaces what an earlier
// one stored under the same name. The BasePart and GuiObject blocks follow
// the class hierarchy, the others match the exact class name.
std::map<std::string, Value> buildDefaults(const std::string& c) {
    std::map<std::string, Value> p;
    // emplace would keep the first value stored under a name and so lose the overrides that later
    // blocks rely on.
    auto put = [&p](const char* name, Value value) { p.insert_or_assign(name, std::move(value)); };
    auto is = [&c](std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (c == name) return true;
        return false;
    };
    const Color3 grey{0.64, 0.64, 0.64};

    if (Instance::classIsA(c, "BasePart")) {
        put("Position", Vec3{0, 0, 0});
        put("Size", Vec3{4, 1, 2});
        put("Rotation", Vec3{0, 0, 0});
        put("Color", grey);
        put("Anchored", false);
        put("CanCollide", true);
        put("CanTouch", true);
        put("CanQuery", true);
        // Written 0.0 rather than 0 so that the value is a double, the type Instance::number looks
        // for.
        put("Transparency", 0.0);
        put("Velocity", Vec3{0, 0, 0});
    }
    if (is({"Humanoid"})) {
        // These go straight into the map without the class's rule for Health and MaxHealth, so
        // whoever changes one of the two must keep the pair consistent by hand.
        put("Health", 100.0);
        put("MaxHealth", 100.0);
        put("WalkSpeed", 16.0);
        put("JumpPower", 50.0);
        put("RespawnTime", 5.0);
        put("Respawn", true);
        put("ChaseRadius", 0.0);
        put("AttackDamage", 0.0);
        put("AttackCooldown", 1.0);
        put("AttackRange", 4.0);
        put("Jump", false);
        put("Moving", false);
        put("MoveTarget", Vec3{0, 0, 0});
    }
    if (is({"Tool"})) {
        put("RequiresHandle", true);
        put("CanBeDropped", true);
        put("ManualActivationOnly", false);
        put("Enabled", true);
        // Texts are built as std::string, the type Instance::string looks for, instead of being
        // passed as bare character pointers.
        put("ToolTip", std::string());
        put("GripPos", Vec3{0, 0, 0});
        put("GripRot", Vec3{0, 0, 0});
        put("GripHand", std::string("Right"));
        put("GripArmAngle", 90.0);
        put("Damage", 0.0);
        put("Range", 5.0);
        put("Cooldown", 0.5);
    }
    if (is({"Workspace"})) put("Gravity", 196.2);
    if (is({"Lighting"})) {
        put("Ambient", Color3{0.42, 0.44, 0.5});
        put("SunColor", Color3{0.85, 0.82, 0.74});
        put("SkyColor", Color3{0.53, 0.74, 0.92});
        put("FogColor", Color3{0.53, 0.74, 0.92});
        put("Brightness", 1.0);
        put("ClockTime", 14.0);
        put("FogStart", 120.0);
        put("FogEnd", 480.0);
    }
    if (Instance::classIsA(c, "GuiObject")) {
        // The same names hold other types elsewhere: Position is a Vec3 on a BasePart and a Vec2
        // on an InputObject. Reading this one with Instance::vec3 would give the fallback, so
        // callers must know the class first.
        put("Position", UDim2{{0, 0}, {0, 0}});
        put("Size", UDim2{{0, 100}, {0, 100}});
        put("AnchorPoint", Vec2{0, 0});
        put("BackgroundColor3", grey);
        put("BackgroundTransparency", 0.0);
        put("Visible", true);
        put("ZIndex", 1.0);
        put("LayoutOrder", 0.0);
        put("ClipsDescendants", false);
        put("Active", false);
        put("AbsolutePosition", Vec2{0, 0});
        put("AbsoluteSize", Vec2{0, 0});
    }
    if (is({"TextLabel", "TextButton", "TextBox"})) {
        put("Text", std::string(c == "TextLabel" ? "Label" : c == "TextButton" ? "Button" : ""));
        put("TextColor3", Color3{0.1, 0.1, 0.1});
        put("TextSize", 14.0);
        put("TextTransparency", 0.0);
        put("TextXAlignment", std::string("Center"));
        put("TextYAlignment", std::string("Center"));
        put("TextWrapped", false);
        put("TextScaled", false);
        put("Font", std::string("SourceSans"));
        put("TextBold", false);
    }
    // Has to come after the blocks for GuiObject and for texts: here TextXAlignment goes from
    // Center to Left, and white replaces any grey background set before.
    if (is({"TextBox"})) {
        put("PlaceholderText", std::string());
        put("PlaceholderColor3", Color3{0.7, 0.7, 0.7});
        put("ClearTextOnFocus", true);
        put("MultiLine", false);
        put("TextEditable", true);
        put("IsFocused", false);
        put("MaxLength", 0.0);
        put("TextXAlignment", std::string("Left"));
        put("BackgroundColor3", Color3{1, 1, 1});
    }
    if (is({"TextButton", "ImageButton"})) {
        put("AutoButtonColor", true);
        // Overrides the false of the GuiObject block, so this block must stay below it.
        put("Active", true);
        put("Modal", false);
    }
    // An ImageButton matches both this block and the one before, and so gets the button and the
    // image properties.
    if (is({"ImageLabel", "ImageButton"})) {
        put("Image", std::string());
        put("ImageColor3", Color3{1, 1, 1});
        put("ImageTransparency", 0.0);
    }
    if (is({"ScrollingFrame"})) {
        put("CanvasSize", UDim2{{0, 0}, {0, 0}});
        put("CanvasPosition", Vec2{0, 0});
        put("ScrollBarThickness", 8.0);
        put("ScrollingEnabled", true);
        put("Active", true);
        put("ScrollBarImageColor3", Color3{0.3, 0.3, 0.3});
    }
    if (is({"SurfaceGui"})) {
        // Stored although it refers to nothing yet, so the key is present in properties() from the
        // start.
        put("Adornee", InstRef());
        put("Face", std::string("Front"));
        put("Enabled", true);
        put("Active", true);
        put("AlwaysOnTop", false);
        put("ClipsDescendants", true);
        put("SizingMode", std::string("PixelsPerStud"));
        put("PixelsPerStud", 50.0);
        // A Vec2 here, while the CanvasSize of a ScrollingFrame is a UDim2.
        put("CanvasSize", Vec2{800, 600});
        put("MaxDistance", 1000.0);
        put("ZOffset", 0.0);
    }
    if (is({"ScreenGui"})) {
        put("Enabled", true);
        put("DisplayOrder", 0.0);
        put("ResetOnSpawn", true);
        put("IgnoreGuiInset", false);
        put("ScaleToScreen", false);
    }
    if (is({"UIListLayout"})) {
        put("FillDirection", std::string("Vertical"));
        put("Padding", UDim{0, 0});
        put("HorizontalAlignment", std::string("Left"));
        put("VerticalAlignment", std::string("Top"));
        put("SortOrder", std::string("LayoutOrder"));
    }
    if (is({"UIGridLayout"})) {
        put("CellSize", UDim2{{0, 100}, {0, 100}});
        put("CellPadding", UDim2{{0, 5}, {0, 5}});
        put("FillDirection", std::string("Horizontal"));
        put("HorizontalAlignment", std::string("Left"));
        put("VerticalAlignment", std::string("Top"));
        put("SortOrder", std::string("LayoutOrder"));
    }
    if (is({"UICorner"})) put("CornerRadius", UDim{0, 8});
    if (is({"UIPadding"})) {
        for (const char* side : {"PaddingTop", "PaddingBottom", "PaddingLeft", "PaddingRight"}) put(side, UDim{0, 0});
    }
    if (is({"UIStroke"})) {
        put("Color", Color3{0, 0, 0});
        put("Thickness", 1.0);
        put("Transparency", 0.0);
    }
    if (is({"UIAspectRatioConstraint"})) put("AspectRatio", 1.0);
    if (is({"UIScale"})) put("Scale", 1.0);
    if (is({"InputObject"})) {
        put("KeyCode", std::string("Unknown"));
        put("UserInputType", std::string("None"));
        put("Position", Vec2{0, 0});
    }
    if (is({"Tween"})) put("PlaybackState", std::string("Begin"));
    // Still empty for a class that no block matches; such a class gets an entry in the table all
    // the same.
    return p;
}

}  // namespace

const std::map<std::string, Value>& defaultProperties(const std::string& className) {
    // Built once, even when several threads make the first call together, and const afterwards, so
    // the returned references stay valid and can be read without a lock.
    static const auto byClass = [] {
        std::map<std::string, std::map<std::string, Value>> all;
        for (const auto& entry : classTable()) all.emplace(entry.first, buildDefaults(entry.first));
        return all;
    }();
    // Static because it is returned by reference; a local map would be gone when the caller reads
    // it.
    static const std::map<std::string, Value> none;
    auto it = byClass.find(className);
    return it == byClass.end() ? none : it->second;
}

}  // namespace zan
