#pragma once
// A node of an object tree: class, name, weak parent, owned children,
// property and attribute maps, and its 28 event signals.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/class_table.h"
#include "core/signal.h"
#include "core/value.h"

namespace zan {

class Instance : public std::enable_shared_from_this<Instance> {
    struct Key {};

public:
    // Empty for a class missing from the class table and for
    // "BaseRemoteEvent"; an empty name becomes the class name. The new
    // instance is unparented and holds its class's default properties.
    static std::shared_ptr<Instance> create(const std::string& className, const std::string& name);
    // Defined with the class table.
    static bool isKnownClass(const std::string& className);
    static bool classIsA(const std::string& className, const std::string& baseName);
    // The class's record in the class table; null only for a class missing
    // from it. isA: whether the instance's class is base or derives from it.
    const ClassInfo* classInfo() const { return class_; }
    bool isA(const ClassInfo& base) const;

    Instance(Key, std::string className, std::string name);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Events, named as scripts know them. TouchEnded also serves as a
    // Humanoid's Died; Activated serves tools and GUI buttons alike.
    Signal ChildAdded{this};
    Signal ChildRemoved{this};
    Signal Changed{this};
    Signal Destroying{this};
    Signal AttributeChanged{this};
    Signal Touched{this};
    Signal TouchEnded{this};
    Signal HealthChanged{this};
    Signal CharacterAdded{this};
    Signal Equipped{this};
    Signal Unequipped{this};
    Signal Activated{this};
    Signal Deactivated{this};
    Signal MouseButton1Click{this};
    Signal MouseButton1Down{this};
    Signal MouseButton1Up{this};
    Signal MouseButton2Click{this};
    Signal MouseEnter{this};
    Signal MouseLeave{this};
    Signal MouseMoved{this};
    Signal Focused{this};
    Signal FocusLost{this};
    Signal Event{this};
    Signal OnServerEvent{this};
    Signal OnClientEvent{this};
    Signal InputBegan{this};
    Signal InputEnded{this};
    Signal Completed{this};

    const std::string& className() const { return className_; }
    const std::string& name() const { return name_; }
    // The parent, or empty when there is none or it has gone.
    std::shared_ptr<Instance> parent() const { return parent_.lock(); }
    // In the order they were added. Any change of the tree invalidates the
    // view, so a caller that causes events while walking it walks a copy.
    std::span<const std::shared_ptr<Instance>> children() const {
        return std::span(children_).subspan(firstChild_);
    }
    // Grows with every change to the children list and to a child's name, so
    // that a caller who indexed the children can tell whether the index holds.
    std::uint64_t childrenRevision() const { return childrenRevision_; }
    // Grows with every change to any instance's children list, so that a
    // caller who indexed a whole tree can tell whether the index holds
    // without walking the tree.
    static std::uint64_t treesRevision();
    // Grows with every instance freed, so that a holder of weak references
    // to many instances can tell whether any of them may have expired
    // without looking at each.
    static std::uint64_t freedCount();
    const std::map<std::string, Value>& properties() const { return properties_; }
    // Grows with every store of a property, so that a reader that keeps what
    // it read (see PropertyCache) can tell when to read again.
    std::uint64_t propertiesRevision() const { return propertiesRevision_; }
    const std::map<std::string, Value>& attributes() const { return attributes_; }
    bool destroyed() const { return destroyed_; }

    // Assigns the name and fires Changed("Name"), also when it is unchanged.
    void setName(const std::string& name);
    // Moves the instance under newParent (null detaches it), firing the old
    // parent's ChildRemoved, the new parent's ChildAdded and Changed("Parent").
    // Does nothing when destroyed, when the parent is unchanged, or when
    // newParent is this instance or one of its descendants. When the old
    // parent's ChildRemoved listeners move the instance, their move stands;
    // when they put newParent under it, the instance is left detached.
    void setParent(const std::shared_ptr<Instance>& newParent);
    // Fires Destroying, destroys the children, detaches the instance and
    // marks it destroyed, for good. A destroy already under way for this
    // instance (called again from one of its listeners) returns at once.
    void destroy();
    // Deep copy of class, name, properties, attributes and children; no
    // listeners, no parent.
    std::shared_ptr<Instance> clone() const;

    // A copy of the property, or nothing when absent.
    Value get(const std::string& key) const;
    // The property when it holds exactly that type, else the fallback.
    bool boolean(const std::string& key, bool fallback) const;
    double number(const std::string& key, double fallback) const;
    std::string string(const std::string& key, std::string fallback) const;
    Vec2 vec2(const std::string& key, Vec2 fallback) const;
    UDim udim(const std::string& key, UDim fallback) const;
    Color3 color(const std::string& key, Color3 fallback) const;
    Vec3 vec3(const std::string& key, Vec3 fallback) const;
    UDim2 udim2(const std::string& key, UDim2 fallback) const;

    // Stores the property and fires Changed(key) unless the stored value
    // already equals it. A property that the class has a rule for (a
    // Humanoid's Health and MaxHealth, see class_rules.h) goes through it.
    void set(const std::string& key, Value value);
    // Stores the attribute and always fires AttributeChanged(key).
    void setAttribute(const std::string& key, Value value);

    // First direct child with exactly that name; when recursive and none
    // matches, each child's subtree is searched the same way, in order.
    std::shared_ptr<Instance> findFirstChild(const std::string& name, bool recursive) const;
    // First direct child whose class is a kind of className.
    std::shared_ptr<Instance> findFirstChildOfClass(const std::string& className) const;
    // Whether ancestor is met walking up from the parent.
    bool isDescendantOf(const std::shared_ptr<Instance>& ancestor) const;
    // All descendants, depth-first pre-order, without this instance.
    std::vector<std::shared_ptr<Instance>> descendants() const;

    // What a reader that reads many properties of many instances every
    // frame (the GUI layout, the GUI drawing) took from this instance's
    // properties, kept with the instance so that finding it again costs no
    // look-up; the reader reads again when readAt is not the instance's
    // propertiesRevision. One slot per reader. Owned by the instance and
    // freed with it; clone copies none.
    struct PropertyCache {
        virtual ~PropertyCache() = default;
        std::optional<std::uint64_t> readAt;  // the propertiesRevision read at; none before the first read
    };
    enum class CacheSlot { layout, drawing };
    static constexpr std::size_t kCacheSlots = static_cast<std::size_t>(CacheSlot::drawing) + 1;
    // The reader's Cache in its slot, a new one (never read) when the slot
    // held none or one of another type. Valid until the instance is freed or
    // the slot's reader asks for another type.
    template <class Cache>
    Cache& propertyCache(CacheSlot slot) const {
        static_assert(std::is_base_of_v<PropertyCache, Cache>);
        std::unique_ptr<PropertyCache>& kept = propertyCaches_[static_cast<std::size_t>(slot)];
        // The dynamic type is read through a plain reference: typeid of a
        // call's result (the pointer's operator*) would evaluate the call.
        const PropertyCache* held = kept.get();
        if (!held || typeid(*held) != typeid(Cache)) kept = std::make_unique<Cache>();
        return static_cast<Cache&>(*kept);
    }

private:
    // A new instance without its class defaults; an empty name becomes the class name.
    static std::shared_ptr<Instance> makeBare(const std::string& className, const std::string& name);
    template <class T>
    T typed(const std::string& key, T fallback) const;
    // Whether node is this instance or one of its descendants.
    bool isAncestorOf(std::shared_ptr<Instance> node) const;
    void appendChild(const std::shared_ptr<Instance>& child);
    void removeChild(Instance& child);

    std::string className_;
    const ClassInfo* class_;
    std::string name_;
    std::weak_ptr<Instance> parent_;
    // The children are children_[firstChild_..]: slots before firstChild_
    // were vacated by removals from the front, which so cost O(1) (destroying
    // a parent removes its children front to back); they are compacted away
    // once they make up half of the vector.
    std::vector<std::shared_ptr<Instance>> children_;
    std::size_t firstChild_ = 0;
    // Entries naming this instance in children lists. Normally 1 while
    // parented, 0 otherwise; it lets a removal stop at the first match.
    int childEntries_ = 0;
    std::uint64_t childrenRevision_ = 0;
    // Beside the children: the layout reads the four together for every object.
    std::uint64_t propertiesRevision_ = 0;
    mutable std::array<std::unique_ptr<PropertyCache>, kCacheSlots> propertyCaches_;
    std::map<std::string, Value> properties_;
    std::map<std::string, Value> attributes_;
    bool destroyed_ = false;
    bool destroying_ = false;  // a destroy of this instance is under way
};

}  // namespace zan
