#pragma once
// One laid-out GUI object: the layout's output, which drawing, hit testing
// and input read. A list of items is in paint order: an object comes before
// its descendants and later items paint above earlier ones.
#include <cstdint>
#include <memory>

#include "core/instance.h"
#include "core/value.h"

namespace zan::gui {

struct Item {
    // Holds the object alive for as long as the item is kept.
    std::shared_ptr<Instance> inst;
    // The object's rectangle in output pixels (window or surface canvas);
    // never trimmed by the clip.
    double x = 0, y = 0, w = 0, h = 0;
    // The clip inherited from the ancestors; it applies only when clipped.
    double clipX = 0, clipY = 0, clipW = 0, clipH = 0;
    bool clipped = false;
    // From the object's UICorner and UIStroke; 0 (and black) without them.
    double cornerRadius = 0;
    double strokeThickness = 0;
    double strokeOpacity = 0;
    Color3 strokeColor{0, 0, 0};
    // A ScrollingFrame's canvas, never smaller than its rectangle, and how
    // far its content is scrolled; all 0 for other objects.
    bool isScroll = false;
    double canvasW = 0, canvasH = 0;
    double canvasX = 0, canvasY = 0;
    // The factor a ScaleToScreen screen GUI was scaled by, else 1; text
    // sizes and text-box padding are multiplied by it.
    double scale = 1;
    // 0 for the direct children of the screen GUI or SurfaceGui, one more
    // per level, at most 24.
    std::int32_t depth = 0;
};

}  // namespace zan::gui
