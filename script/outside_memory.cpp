#include "script/outside_memory.h"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>

#include "script/host_record.h"

namespace zan {

namespace {

// What an instance's shared ownership and its entry in the measured
// instances cost.
constexpr std::size_t kBookkeepingBytes = 96;
// Held memory this small goes uncounted: a call holds little of it, and the
// hot paths (a member name copied for a property write) stay cheap.
constexpr std::size_t kNegligibleBytes = 256;

std::size_t heapBytes(const std::string& text) { return text.size(); }

std::size_t heapBytes(const Value& value) {
    const auto* text = std::get_if<std::string>(&value);
    return text ? text->size() : 0;
}

std::size_t memberBytes(const std::string& key, const Value& value) {
    return kMapNodeBytes + sizeof(std::pair<const std::string, Value>) + heapBytes(key) + heapBytes(value);
}

std::size_t mapBytes(const std::map<std::string, Value>& values) {
    std::size_t bytes = 0;
    for (const auto& [key, value] : values) bytes += memberBytes(key, value);
    return bytes;
}

}  // namespace

void requireRoom(lua_State* L, std::size_t bytes) {
    collectWhenNearlyFull(L);
    if (hostOf(L).budget.fits(bytes)) return;
    lua_pushstring(L, kOutOfMemoryMessage);
    lua_error(L);
}

std::size_t textBytes(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TSTRING) return 0;
    std::size_t length = 0;
    lua_tolstring(L, index, &length);
    return length;
}

std::size_t footprint(const Instance& instance) {
    return sizeof(Instance) + kBookkeepingBytes + heapBytes(instance.className()) + heapBytes(instance.name()) +
           instance.children().size() * sizeof(std::shared_ptr<Instance>) + mapBytes(instance.properties()) +
           mapBytes(instance.attributes());
}

void remeasure(lua_State* L, const std::shared_ptr<const Instance>& instance) {
    ScriptHost::Impl& host = hostOf(L);
    MeasuredInstance& entry = host.measuredInstances[instance.get()];
    // An entry left by a freed instance at the same address stands for
    // memory given back since.
    if (entry.instance.lock() != instance) {
        host.budget.memoryUsed -= entry.bytes;
        entry = {instance, 0};
    }
    const std::size_t bytes = footprint(*instance);
    host.budget.memoryUsed = host.budget.memoryUsed - entry.bytes + bytes;
    entry.bytes = bytes;
}

std::size_t entryBytes(const std::map<std::string, Value>& values, const std::string& key) {
    const auto found = values.find(key);
    return found == values.end() ? 0 : memberBytes(found->first, found->second);
}

bool changesSize(lua_State* L, const std::map<std::string, Value>& values, const std::string& key, int index) {
    const auto found = values.find(key);
    return found == values.end() || std::holds_alternative<std::string>(found->second) ||
           lua_type(L, index) == LUA_TSTRING;
}

void recount(lua_State* L, const std::shared_ptr<const Instance>& instance, std::size_t before, std::size_t after) {
    ScriptHost::Impl& host = hostOf(L);
    const auto found = host.measuredInstances.find(instance.get());
    if (found == host.measuredInstances.end() || found->second.instance.lock() != instance)
        return remeasure(L, instance);
    // The part may have changed outside scripts since it was counted: never
    // give back more than the instance was counted for.
    MeasuredInstance& entry = found->second;
    const std::size_t gone = std::min(before, entry.bytes);
    entry.bytes = entry.bytes - gone + after;
    host.budget.memoryUsed = host.budget.memoryUsed - gone + after;
}

void sweepFreedInstances(lua_State* L) {
    ScriptHost::Impl& host = hostOf(L);
    // A sweep walks every instance the scripts made, which may be millions,
    // and a budget held full runs it as often as the scripts ask for memory.
    const std::uint64_t freed = Instance::freedCount();
    if (freed == host.freedAtSweep) return;
    host.freedAtSweep = freed;
    std::erase_if(host.measuredInstances, [&host](const auto& entry) {
        if (!entry.second.instance.expired()) return false;
        host.budget.memoryUsed -= entry.second.bytes;
        return true;
    });
}

BudgetCharge::BudgetCharge(ScriptHost::Impl& host, std::size_t bytes)
    : alive_(host.alive), budget_(&host.budget), bytes_(bytes) {
    budget_->memoryUsed += bytes_;
}

BudgetCharge::~BudgetCharge() {
    if (budget_ && alive_.lock()) budget_->memoryUsed -= bytes_;
}

BudgetCharge::BudgetCharge(BudgetCharge&& other) noexcept
    : alive_(std::move(other.alive_)), budget_(std::exchange(other.budget_, nullptr)),
      bytes_(std::exchange(other.bytes_, 0)) {}

BudgetCharge& BudgetCharge::operator=(BudgetCharge&& other) noexcept {
    if (this == &other) return *this;
    if (budget_ && alive_.lock()) budget_->memoryUsed -= bytes_;
    alive_ = std::move(other.alive_);
    budget_ = std::exchange(other.budget_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
    return *this;
}

CountedText::CountedText(ScriptHost::Impl& host, std::string given)
    : text(std::move(given)), charge(host, sizeof(CountedText) + text.size()) {}

HeldBytes::HeldBytes(lua_State* L, std::size_t bytes) : L_(L), bytes_(bytes < kNegligibleBytes ? 0 : bytes) {
    if (bytes_ == 0) return;
    requireRoom(L, bytes_);
    hostOf(L).budget.memoryUsed += bytes;
}

HeldBytes::~HeldBytes() { hostOf(L_).budget.memoryUsed -= bytes_; }

}  // namespace zan
