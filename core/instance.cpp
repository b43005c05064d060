#include "core/instance.h"

#include <atomic>
#include <utility>

#include "core/default_properties.h"

namespace zan {
namespace {

std::vector<Value> textArgs(const std::string& text) { return {Value(text)}; }

// Relaxed: a count that only ever grows, read to tell "changed" from "not".
std::atomic<std::uint64_t> treesChanged{0};
std::atomic<std::uint64_t> instancesFreed{0};

}  // namespace

std::shared_ptr<Instance> Instance::create(const std::string& className, const std::string& name) {
    if (!isKnownClass(className) || className == "BaseRemoteEvent") return nullptr;
    auto inst = makeBare(className, name);
    inst->properties_ = defaultProperties(className);
    return inst;
}

std::shared_ptr<Instance> Instance::makeBare(const std::string& className, const std::string& name) {
    return std::make_shared<Instance>(Key{}, className, name.empty() ? className : name);
}

Instance::Instance(Key, std::string className, std::string name)
    : className_(std::move(className)), class_(findClass(className_)), name_(std::move(name)) {}

Instance::~Instance() {
    instancesFreed.fetch_add(1, std::memory_order_relaxed);
    // Freeing a deep tree through the children's destructors would recurse
    // once per level; instead take over the children of every descendant that
    // this destructor is about to free, so each destructor has none left.
    std::vector<std::shared_ptr<Instance>> pending = std::move(children_);
    while (!pending.empty()) {
        std::shared_ptr<Instance> node = std::move(pending.back());
        pending.pop_back();
        if (!node) continue;  // a vacated slot
        --node->childEntries_;
        if (node.use_count() == 1) {
            for (auto& child : node->children_) pending.push_back(std::move(child));
            node->children_.clear();
        }
    }
}

std::uint64_t Instance::treesRevision() { return treesChanged.load(std::memory_order_relaxed); }

std::uint64_t Instance::freedCount() { return instancesFreed.load(std::memory_order_relaxed); }

void Instance::appendChild(const std::shared_ptr<Instance>& child) {
    ++childrenRevision_;
    treesChanged.fetch_add(1, std::memory_order_relaxed);
    children_.push_back(child);
    ++child->childEntries_;
}

void Instance::removeChild(Instance& child) {
    ++childrenRevision_;
    treesChanged.fetch_add(1, std::memory_order_relaxed);
    for (std::size_t i = firstChild_; i < children_.size() && child.childEntries_ > 0;) {
        if (children_[i].get() != &child) {
            ++i;
            continue;
        }
        --child.childEntries_;
        if (i == firstChild_) {
            children_[i].reset();
            ++firstChild_;
            ++i;
        } else {
            children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (firstChild_ == children_.size()) {
        children_.clear();
        firstChild_ = 0;
    } else if (firstChild_ >= 16 && firstChild_ * 2 >= children_.size()) {
        children_.erase(children_.begin(), children_.begin() + static_cast<std::ptrdiff_t>(firstChild_));
        firstChild_ = 0;
    }
}

bool Instance::isAncestorOf(std::shared_ptr<Instance> node) const {
    for (; node; node = node->parent_.lock())
        if (node.get() == this) return true;
    return false;
}

void Instance::setName(const std::string& name) {
    name_ = name;
    if (const auto parent = parent_.lock()) ++parent->childrenRevision_;
    Changed.fire(textArgs("Name"));
}

void Instance::setParent(const std::shared_ptr<Instance>& newParent) {
    if (destroyed_) return;
    // Own copies: listeners below may release what the arguments refer to.
    const std::shared_ptr<Instance> target = newParent;
    const std::shared_ptr<Instance> oldParent = parent_.lock();
    if (oldParent == target || isAncestorOf(target)) return;

    const std::shared_ptr<Instance> self = shared_from_this();
    if (oldParent) {
        oldParent->removeChild(*this);
        oldParent->ChildRemoved.fire({InstRef(self)});
        // The listeners may have moved this instance themselves (then their
        // move stands), or put the new parent under it: the move would then
        // close a loop, so it stops with the instance detached.
        if (parent_.lock() != oldParent || childEntries_ > 0) return;
        if (isAncestorOf(target)) {
            parent_.reset();
            Changed.fire(textArgs("Parent"));
            return;
        }
    }
    parent_ = target;
    if (target) {
        target->appendChild(self);
        target->ChildAdded.fire({InstRef(self)});
    }
    Changed.fire(textArgs("Parent"));
}

void Instance::destroy() {
    if (destroyed_ || destroying_) return;
    // Walks the subtree with an explicit stack, so any depth is fine. Each
    // node fires Destroying, then its children (as listed after that fire)
    // are destroyed in order, then it detaches and is marked destroyed. The
    // frames own their nodes, which so live to the end of their destroy.
    struct Frame {
        std::shared_ptr<Instance> node;
        std::vector<std::shared_ptr<Instance>> children;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    auto begin = [&stack](std::shared_ptr<Instance> node) {
        node->destroying_ = true;
        stack.push_back({std::move(node), {}, 0});
        Instance& inst = *stack.back().node;
        inst.Destroying.fire({});
        const auto children = inst.children();
        stack.back().children.assign(children.begin(), children.end());
    };
    try {
        begin(shared_from_this());
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next < top.children.size()) {
                std::shared_ptr<Instance> child = top.children[top.next++];
                if (!child->destroyed_ && !child->destroying_) begin(std::move(child));
                continue;
            }
            top.node->setParent(nullptr);
            top.node->destroyed_ = true;
            stack.pop_back();
        }
    } catch (...) {
        // A listener threw: the destroys under way stop where they are and
        // may be started again later.
        for (Frame& frame : stack) frame.node->destroying_ = false;
        throw;
    }
}

std::shared_ptr<Instance> Instance::clone() const {
    // As create would make it, with the source's maps in place of the defaults.
    auto copyOf = [](const Instance& source) {
        auto copy = makeBare(source.className_, source.name_);
        copy->properties_ = source.properties_;
        copy->attributes_ = source.attributes_;
        return copy;
    };
    // Iterative, so any depth is fine. The copies are new and have no
    // listeners, so attaching them directly is the same as setParent.
    std::shared_ptr<Instance> root = copyOf(*this);
    std::vector<std::pair<const Instance*, Instance*>> pending{{this, root.get()}};
    while (!pending.empty()) {
        const auto [source, copy] = pending.back();
        pending.pop_back();
        for (const auto& child : source->children()) {
            std::shared_ptr<Instance> childCopy = copyOf(*child);
            childCopy->parent_ = copy->weak_from_this();
            copy->appendChild(childCopy);
            pending.emplace_back(child.get(), childCopy.get());
        }
    }
    return root;
}

Value Instance::get(const std::string& key) const {
    auto it = properties_.find(key);
    return it == properties_.end() ? Value{} : it->second;
}

template <class T>
T Instance::typed(const std::string& key, T fallback) const {
    auto it = properties_.find(key);
    if (it == properties_.end()) return fallback;
    const T* value = std::get_if<T>(&it->second);
    return value ? *value : fallback;
}

bool Instance::boolean(const std::string& key, bool fallback) const { return typed(key, fallback); }
double Instance::number(const std::string& key, double fallback) const { return typed(key, fallback); }
std::string Instance::string(const std::string& key, std::string fallback) const {
    return typed(key, std::move(fallback));
}
Vec2 Instance::vec2(const std::string& key, Vec2 fallback) const { return typed(key, fallback); }
UDim Instance::udim(const std::string& key, UDim fallback) const { return typed(key, fallback); }
Color3 Instance::color(const std::string& key, Color3 fallback) const { return typed(key, fallback); }
Vec3 Instance::vec3(const std::string& key, Vec3 fallback) const { return typed(key, fallback); }
UDim2 Instance::udim2(const std::string& key, UDim2 fallback) const { return typed(key, fallback); }

void Instance::set(const std::string& key, Value value) {
    if (const PropertyRule rule = class_ ? class_->ruleFor(key) : nullptr) {
        PropertyStore store(properties_, propertiesRevision_);
        rule(*this, key, std::move(value), store);
        return;
    }
    const auto [entry, added] = properties_.try_emplace(key);
    if (!added && valuesEqual(entry->second, value)) return;
    entry->second = std::move(value);
    ++propertiesRevision_;

    const std::shared_ptr<Instance> self = shared_from_this();  // alive through Changed's listeners
    Changed.fire(textArgs(key));
}

void Instance::setAttribute(const std::string& key, Value value) {
    attributes_.insert_or_assign(key, std::move(value));
    AttributeChanged.fire(textArgs(key));
}

std::shared_ptr<Instance> Instance::findFirstChild(const std::string& name, bool recursive) const {
    auto directChild = [&name](const Instance& inst) -> std::shared_ptr<Instance> {
        for (const auto& child : inst.children())
            if (child->name_ == name) return child;
        return nullptr;
    };
    if (auto hit = directChild(*this); hit || !recursive) return hit;
    // Each child's subtree in turn, each level looking at its direct children
    // first; an explicit stack of (instance, next child) keeps any depth fine.
    std::vector<std::pair<const Instance*, std::size_t>> stack{{this, 0}};
    while (!stack.empty()) {
        auto& [inst, next] = stack.back();
        const auto children = inst->children();
        if (next == children.size()) {
            stack.pop_back();
            continue;
        }
        const Instance& child = *children[next++];
        if (auto hit = directChild(child)) return hit;
        stack.emplace_back(&child, 0);
    }
    return nullptr;
}

std::shared_ptr<Instance> Instance::findFirstChildOfClass(const std::string& className) const {
    for (const auto& child : children())
        if (classIsA(child->className_, className)) return child;
    return nullptr;
}

bool Instance::isDescendantOf(const std::shared_ptr<Instance>& ancestor) const {
    if (!ancestor) return false;
    for (auto node = parent_.lock(); node; node = node->parent_.lock())
        if (node == ancestor) return true;
    return false;
}

std::vector<std::shared_ptr<Instance>> Instance::descendants() const {
    std::vector<std::shared_ptr<Instance>> out;
    std::vector<const std::shared_ptr<Instance>*> stack;
    auto pushChildren = [&stack](const Instance& inst) {
        const auto children = inst.children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(&*it);
    };
    pushChildren(*this);
    while (!stack.empty()) {
        const std::shared_ptr<Instance>& node = *stack.back();
        stack.pop_back();
        out.push_back(node);
        pushChildren(*node);
    }
    return out;
}

}  // namespace zan
