/*
 * Keeps, with each instance, a typed copy of the properties that drawing needs. drawProperties
 * compares the revision the copy was read at with the instance's current one and reads everything
 * again only when they differ. What decides the line breaks is compared with the values kept, so
 * that a change of colour or position leaves the text layout valid. Image and text properties are
 * read only for the classes that draw them.
 */
#include "client/gui/draw_properties.h"

#include <algorithm>
#include <utility>

#include "gui/gui_numbers.h"

namespace guiclient {

namespace {

constexpr double kSmallestTextSize = 4;
constexpr double kLargestTextSize = 200;

// The names looked up when a cache is read again, built once.
const struct ReadNames {
    std::string backgroundColor3 = "BackgroundColor3";
    std::string backgroundTransparency = "BackgroundTransparency";
    std::string autoButtonColor = "AutoButtonColor";
    std::string image = "Image";
    std::string imageTransparency = "ImageTransparency";
    std::string imageColor3 = "ImageColor3";
    std::string scrollBarThickness = "ScrollBarThickness";
    std::string scrollBarImageColor3 = "ScrollBarImageColor3";
    std::string text = "Text";
    std::string placeholderText = "PlaceholderText";
    std::string font = "Font";
    std::string textBold = "TextBold";
    std::string textWrapped = "TextWrapped";
    std::string multiLine = "MultiLine";
    std::string textScaled = "TextScaled";
    std::string textSize = "TextSize";
    std::string textColor3 = "TextColor3";
    std::string placeholderColor3 = "PlaceholderColor3";
    std::string textTransparency = "TextTransparency";
    std::string textXAlignment = "TextXAlignment";
    std::string textYAlignment = "TextYAlignment";
} kRead;

// Serves both axes: the caller names the strings that mean start and end. The match is exact, so
// "left" in small letters is centred.
TextAlign alignment(const zan::Instance& inst, const std::string& key, const char* start, const char* end) {
    const std::string value = inst.string(key, "Center");
    return value == start ? TextAlign::start : value == end ? TextAlign::end : TextAlign::centre;
}

// The string stored under the key, or the empty one when it holds none.
const std::string& storedString(const zan::Instance& inst, const std::string& key) {
    // Static, because the function returns a reference that must stay valid after the call when
    // there is nothing stored.
    static const std::string kNone;
    const auto& properties = inst.properties();
    const auto found = properties.find(key);
    if (found == properties.end()) return kNone;
    // A value of another type gives null here, so a number stored as the text reads as an empty
    // text.
    const auto* value = std::get_if<std::string>(&found->second);
    return value ? *value : kNone;
}

// Reads the text source into `source`, copying a text only when it differs
// from the one kept (a label's text may be megabytes long, and any stored
// property, such as the layout's write-back, makes the cache read again);
// false when nothing changed.
bool readTextSource(const zan::Instance& inst, TextSource& source) {
    const std::string font = inst.string(kRead.font, "SourceSans");
    // The search minds the case: "SourceSansSemibold" does not contain "Bold" with a capital, so
    // it needs the second test.
    const bool semibold = font.find("Bold") != std::string::npos || font.find("Semibold") != std::string::npos ||
                          inst.boolean(kRead.textBold, false);
    const bool wrap = inst.boolean(kRead.textWrapped, false) || inst.boolean(kRead.multiLine, false);
    const bool scaled = inst.boolean(kRead.textScaled, false);
    const double size =
        std::clamp(zan::gui::readNumber(inst, kRead.textSize, 14), kSmallestTextSize, kLargestTextSize);
    // The comparison has to come before the assignments below, which overwrite the old values.
    bool changed = semibold != source.semibold || wrap != source.wrap || scaled != source.scaled || size != source.size;
    source.semibold = semibold;
    source.wrap = wrap;
    source.scaled = scaled;
    source.size = size;
    // The pairs hold pointers, so the loop compares and assigns the source's own strings without
    // copying either text to build the list.
    for (auto [key, kept] : {std::pair{&kRead.text, &source.text}, std::pair{&kRead.placeholderText,
                                                                           &source.placeholderText}}) {
        const std::string& stored = storedString(inst, *key);
        if (stored == *kept) continue;
        *kept = stored;
        changed = true;
    }
    return changed;
}

// Refills the record in place and not from a fresh one: the kept texts and the text layout must
// survive a reading that finds them unchanged.
void readProperties(const zan::Instance& inst, DrawProperties& read) {
    const std::string& className = inst.className();
    read.button = zan::Instance::classIsA(className, "GuiButton");
    read.imageClass =
        zan::Instance::classIsA(className, "ImageLabel") || zan::Instance::classIsA(className, "ImageButton");
    read.textBox = className == "TextBox";
    // Text classes are matched by exact name, unlike the button and image tests, which also accept
    // classes derived from the one named.
    read.textClass = read.textBox || className == "TextLabel" || className == "TextButton";

    read.backgroundColor = inst.color(kRead.backgroundColor3, {0.64, 0.64, 0.64});
    read.backgroundTransparency = zan::gui::readNumber(inst, kRead.backgroundTransparency, 0);
    read.autoButtonColor = inst.boolean(kRead.autoButtonColor, true);
    read.scrollBarThickness = zan::gui::readNumber(inst, kRead.scrollBarThickness, 8);
    read.scrollBarColor = inst.color(kRead.scrollBarImageColor3, {0.3, 0.3, 0.3});
    if (read.imageClass) {
        const auto& properties = inst.properties();
        const auto image = properties.find(kRead.image);
        const auto* value = image == properties.end() ? nullptr : std::get_if<std::string>(&image->second);
        // A missing image, one stored as another type and an empty string all count as no image.
        read.hasImage = value && !value->empty();
        read.imageTransparency = zan::gui::readNumber(inst, kRead.imageTransparency, 0);
        read.imageColor = inst.color(kRead.imageColor3, {1, 1, 1});
    }
    // For other classes the text fields below keep what they held, so check textClass before using
    // them.
    if (!read.textClass) return;
    // The line index describes the kept text, so it cannot be used once that text or its size,
    // weight, wrapping or scaling has changed.
    if (readTextSource(inst, read.textSource)) read.textLayout.valid = false;
    read.textColor = inst.color(kRead.textColor3, {0.1, 0.1, 0.1});
    read.placeholderColor = inst.color(kRead.placeholderColor3, {0.7, 0.7, 0.7});
    read.textTransparency = zan::gui::readNumber(inst, kRead.textTransparency, 0);
    read.xAlignment = alignment(inst, kRead.textXAlignment, "Left", "Right");
    read.yAlignment = alignment(inst, kRead.textYAlignment, "Top", "Bottom");
}

}  // namespace

DrawProperties& drawProperties(const zan::Instance& inst) {
    // A reference to the instance's own slot, so what is read below is still there on the next
    // call.
    auto& cached = inst.propertyCache<DrawProperties>(zan::Instance::CacheSlot::drawing);
    if (cached.readAt != inst.propertiesRevision()) {
        readProperties(inst, cached);
        cached.readAt = inst.propertiesRevision();
    }
    return cached;
}

}  // namespace guiclient
