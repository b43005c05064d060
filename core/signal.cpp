#include "core/signal.h"

#include <limits>
#include <stdexcept>
#include <utility>

namespace zan {

int Signal::connect(Listener listener) {
    if (!table_) table_ = std::make_unique<Table>();
    if (table_->nextId == std::numeric_limits<int>::max()) throw std::overflow_error("signal: connection ids exhausted");
    const int id = table_->nextId++;
    table_->listeners.emplace(id, std::move(listener));
    ++table_->changes;
    return id;
}

void Signal::disconnect(int id) {
    if (table_ && table_->listeners.erase(id)) ++table_->changes;
}

void Signal::fire(const std::vector<Value>& args) {
    if (!table_ || table_->listeners.empty()) return;
    // Declared first so that it is released last: when it holds the last
    // owner, this signal goes with the instance only after the walk is done.
    const std::shared_ptr<const Instance> keepOwnerAlive = owner_ ? owner_->weak_from_this().lock() : nullptr;
    const Table& table = *table_;
    const std::vector<std::pair<int, Listener>> snapshot(table.listeners.begin(), table.listeners.end());
    // The live table is walked alongside the snapshot (both ascend by id);
    // after a listener has changed it, the walk finds its place again.
    auto live = table.listeners.begin();
    std::uint64_t changesSeen = table.changes;
    for (const auto& [id, listener] : snapshot) {
        if (table.listeners.empty()) return;
        if (table.changes != changesSeen) {
            live = table.listeners.lower_bound(id);
            changesSeen = table.changes;
        }
        while (live != table.listeners.end() && live->first < id) ++live;
        if (live == table.listeners.end() || live->first != id) continue;  // disconnected meanwhile
        listener(args);
    }
}

}  // namespace zan
