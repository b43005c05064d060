#pragma once
// What drawing reads of one GUI object's properties, taken from its property
// map once per change of them and kept with the instance in the drawing's
// cache slot, with how its text was last broken into lines: a screen of
// labels reads some twenty properties by name per item and breaks every
// text into lines, in every frame, though almost none of it changes from
// one frame to the next.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "client/gui/line_index.h"
#include "core/instance.h"
#include "core/value.h"

namespace guiclient {

// Where a text alignment puts a text: "Left" and "Top" at the start,
// "Right" and "Bottom" at the end, any other value in the centre.
enum class TextAlign { start, centre, end };

// What the lines of a text depend on among its properties.
struct TextSource {
    std::string text, placeholderText;
    bool semibold = false;  // Font names Bold or Semibold, or TextBold
    bool wrap = false;      // TextWrapped, or MultiLine
    bool scaled = false;    // TextScaled
    double size = 14;       // TextSize held to 4..200
};

// A point of a long line where drawing can start: the byte a decoded code
// point starts at and the width of the line before it.
struct TextStop {
    std::size_t byte = 0;
    double x = 0;
};

// A line that was drawn, measured: its number, its bytes in the text, its
// width with the pen of the size and, when it is longer than a few hundred
// bytes, a stop every few hundred bytes in order (the first at byte 0).
struct MeasuredLine {
    std::size_t number = 0;
    LinePiece piece;
    double width = 0;
    std::vector<TextStop> stops;
};

// How a text is broken into lines and the size they are drawn at, with
// what they were broken for; valid until the text's properties change. Of
// the lines only a sparse index of where they start is kept, and the
// measure of those that were drawn last.
struct TextLayout {
    bool valid = false;
    // What the lines were broken for: the placeholder or the text, the
    // width available, the item's height and its scale.
    bool placeholder = false;
    double available = 0, height = 0, scale = 0;
    double size = 0;  // text size in output pixels
    LineIndex index;  // over the text source's text or placeholder
    std::vector<MeasuredLine> drawn;  // consecutive lines, in order
    std::optional<double> lastWidth;  // of the last line, once measured
    // Whether a counting of the frame's glyphs took this frame's share of
    // the breaking pass, which the frame's drawing then does not take again.
    bool shareTaken = false;
};

struct DrawProperties final : zan::Instance::PropertyCache {
    // Of the class.
    bool button = false;     // IsA GuiButton
    bool imageClass = false; // IsA ImageLabel or ImageButton
    bool textClass = false;  // exactly TextLabel, TextButton or TextBox
    bool textBox = false;    // exactly TextBox

    zan::Color3 backgroundColor{0.64, 0.64, 0.64};
    double backgroundTransparency = 0;
    bool autoButtonColor = true;

    // Of the image classes.
    bool hasImage = false;  // Image is not empty
    double imageTransparency = 0;
    zan::Color3 imageColor{1, 1, 1};

    double scrollBarThickness = 8;
    zan::Color3 scrollBarColor{0.3, 0.3, 0.3};

    // Of the text classes.
    TextSource textSource;
    zan::Color3 textColor{0.1, 0.1, 0.1}, placeholderColor{0.7, 0.7, 0.7};
    double textTransparency = 0;
    TextAlign xAlignment = TextAlign::centre, yAlignment = TextAlign::centre;
    // Kept while the text source stays as it was, also when other
    // properties (such as the layout's AbsolutePosition) change.
    TextLayout textLayout;
};

// The object's properties as now stored, read again when they changed
// since the last call. Numbers are made sane as zan::gui::readNumber makes
// them. The reference is valid while the instance lives; main thread only.
DrawProperties& drawProperties(const zan::Instance& inst);

}  // namespace guiclient
