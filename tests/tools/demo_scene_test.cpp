// The demo game's screen GUI in windows of other heights: the clicks label
// keeps its place just above its two buttons.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/json.h"
#include "gui/layout.h"
#include "net/replicate.h"
#include "tests/support/child_process.h"

namespace {

// The PlayerGui tree of the scene's "gui" message.
std::shared_ptr<zan::Instance> demoPlayerGui() {
    const zan::Json scene = zan::Json::parse(readFile(ZAN_DEMO_SCENE));
    for (const zan::Json& rule : scene.at("rules").array())
        if (rule.at("send").at("t").str() == "gui") return zan::treeFromJson(rule.at("send").at("tree"));
    return nullptr;
}

TEST(DemoScene, TheClicksLabelStaysJustAboveItsButtonsAtAnyWindowHeight) {
    const std::shared_ptr<zan::Instance> gui = demoPlayerGui();
    ASSERT_TRUE(gui);
    for (const double height : {500.0, 560.0, 600.0, 720.0, 760.0, 1080.0}) {
        std::map<std::string, zan::gui::Item> items;
        for (const zan::gui::Item& item : zan::gui::layout(gui, 1280, height, false, false))
            items[item.inst->name()] = item;
        ASSERT_TRUE(items.contains("Clicks") && items.contains("ClickButton")) << height;
        const zan::gui::Item &label = items["Clicks"], &button = items["ClickButton"];
        EXPECT_DOUBLE_EQ(button.y - (label.y + label.h), 10) << "the gap at a height of " << height;
        EXPECT_DOUBLE_EQ(label.x, button.x) << height;
    }
}

}  // namespace
