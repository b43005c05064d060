#pragma once
// One event: listeners keyed by connection id, called in id order on fire.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/value.h"

namespace zan {

using Listener = std::function<void(const std::vector<Value>&)>;

class Signal {
public:
    // A free-standing signal (one not owned by an instance).
    Signal() = default;
    // A member signal of an instance: firing it keeps that instance alive
    // until the fire returns, even when a listener drops the last other owner.
    explicit Signal(const std::enable_shared_from_this<Instance>* owner) : owner_(owner) {}

    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    // Stores the listener under a new id (ids start at 1 and are never
    // reused) and returns it. Throws std::overflow_error once ids run out.
    int connect(Listener listener);

    // Removes the listener with that id; unknown ids are ignored.
    void disconnect(int id);

    // Calls, in id order, the listeners connected when the fire starts,
    // skipping any disconnected meanwhile and stopping once none is left.
    // Listeners get the stored copy of their function object. An exception
    // from a listener ends the fire and reaches the caller.
    void fire(const std::vector<Value>& args);

private:
    // Made on the first connect: most signals of a tree never get a
    // listener, and an empty signal then costs two pointers.
    struct Table {
        std::map<int, Listener> listeners;
        int nextId = 1;
        std::uint64_t changes = 0;  // connects and disconnects so far
    };
    std::unique_ptr<Table> table_;
    const std::enable_shared_from_this<Instance>* owner_ = nullptr;
};

}  // namespace zan
