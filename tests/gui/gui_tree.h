#pragma once
// Test helpers for GUI trees: GUI instances made with their properties in one
// call, items placed over them, and item rectangles that compare and print
// as one value.
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "core/instance.h"
#include "gui/item.h"

namespace zan::test {

using Props = std::initializer_list<std::pair<const char*, Value>>;

// A new instance of the class with the properties set, parented when a
// parent is given.
inline std::shared_ptr<Instance> node(const std::string& className, const std::string& name,
                                      const std::shared_ptr<Instance>& parent, Props props = {}) {
    auto inst = Instance::create(className, name);
    for (const auto& [key, value] : props) inst->set(key, value);
    if (parent) inst->setParent(parent);
    return inst;
}

// A UDim2 of offsets only, and one of scales only.
inline UDim2 px(double x, double y) { return UDim2{{0, x}, {0, y}}; }
inline UDim2 fraction(double x, double y) { return UDim2{{x, 0}, {y, 0}}; }

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Box&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << "(" << box.x << ", " << box.y << ", " << box.w << ", " << box.h << ")";
}

// An item over the instance at (x, y, w, h), nothing else set.
inline gui::Item itemOf(std::shared_ptr<Instance> inst, double x, double y, double w, double h) {
    gui::Item item;
    item.inst = std::move(inst);
    item.x = x;
    item.y = y;
    item.w = w;
    item.h = h;
    return item;
}

inline Box boxOf(const gui::Item& item) { return {item.x, item.y, item.w, item.h}; }
inline Box clipOf(const gui::Item& item) { return {item.clipX, item.clipY, item.clipW, item.clipH}; }

}  // namespace zan::test
