/*
 * Answers class questions with bit masks worked out once per class instead of a climb through base
 * classes each time. The first call of classKinds builds a bucketed table from the class table;
 * later calls pick a bucket and compare names. The two scans over an object's children rest on
 * those masks and keep nothing between calls.
 */
#include "gui/class_kinds.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "core/class_table.h"
#include "core/instance.h"

namespace zan::gui {
namespace {

// Class names spread over buckets by their length and first and last
// letters (the factors put at most two of today's classes in one bucket): a
// lookup compares one or two names, cheaper than hashing every byte, and the
// walk looks up the class of every child of every container.
constexpr std::size_t kBuckets = 128;

// Building and lookup must share this function, or entries would not be found. "Frame" gives 5 * 2
// + 70 * 29 + 101 = 2141, which is bucket 93. The empty name is handled first because it has no
// first or last letter.
std::size_t bucketOf(const std::string& className) {
    if (className.empty()) return 0;
    const auto first = static_cast<unsigned char>(className.front());
    const auto last = static_cast<unsigned char>(className.back());
    return (className.size() * 2 + first * 29 + last) % kBuckets;
}

struct KindEntry {
    std::string className;
    unsigned kinds = 0;
};

using KindTable = std::array<std::vector<KindEntry>, kBuckets>;

// A class collects the bit of every listed base it derives from, so one that is both a GuiObject
// and a GuiButton carries 1 | 2 = 3. A new ClassKind needs a row here, or its bit is never set.
KindTable buildKinds() {
    const std::pair<ClassKind, const char*> bases[] = {
        {kindGuiObject, "GuiObject"},
        {kindGuiButton, "GuiButton"},
        {kindUIPadding, "UIPadding"},
        {kindUIListLayout, "UIListLayout"},
        {kindUIGridLayout, "UIGridLayout"},
        {kindUIAspectRatioConstraint, "UIAspectRatioConstraint"},
        {kindUIScale, "UIScale"},
        {kindUICorner, "UICorner"},
        {kindUIStroke, "UIStroke"},
    };
    KindTable table;
    for (const auto& [className, base] : classTable()) {
        unsigned bits = 0;
        for (const auto& [kind, baseName] : bases)
            if (Instance::classIsA(className, baseName)) bits |= kind;
        table[bucketOf(className)].push_back({className, bits});
    }
    return table;
}

}  // namespace

unsigned classKinds(const std::string& className) {
    // Built on first use and initialised once even if several threads arrive together; it is only
    // read afterwards.
    static const KindTable table = buildKinds();
    for (const KindEntry& entry : table[bucketOf(className)])
        if (entry.className == className) return entry.kinds;
    return 0;
}

// Judges by class alone and ignores visibility, so showing or hiding a child does not change the
// result.
std::vector<std::uint32_t> shownClassChildren(const Instance& inst) {
    static const std::string kScreenGui = "ScreenGui";
    std::vector<std::uint32_t> shown;
    const auto children = inst.children();
    for (std::size_t i = 0; i < children.size(); ++i) {
        const std::string& className = children[i]->className();
        // ScreenGui has no ClassKind bit, so it is matched by its exact name.
        if ((classKinds(className) & kindGuiObject) || className == kScreenGui)
            shown.push_back(static_cast<std::uint32_t>(i));
    }
    return shown;
}

Components componentsOf(const Instance& inst) {
    Components found;
    const std::pair<ClassKind, const Instance* Components::*> slots[] = {
        {kindUIPadding, &Components::padding},     {kindUIListLayout, &Components::listLayout},
        {kindUIGridLayout, &Components::gridLayout}, {kindUIAspectRatioConstraint, &Components::aspectRatio},
        {kindUIScale, &Components::scale},         {kindUICorner, &Components::corner},
        {kindUIStroke, &Components::stroke},
    };
    for (const auto& child : inst.children()) {
        const unsigned kinds = classKinds(child->className());
        // A slot already filled is left alone, which makes the first child in child order win: of
        // two UIPadding children the second is ignored.
        for (const auto& [kind, slot] : slots)
            if ((kinds & kind) && !(found.*slot)) found.*slot = child.get();
    }
    return found;
}

}  // namespace zan::gui
