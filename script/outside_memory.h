#pragma once
// Memory that scripts cause outside the Luau state, counted in the same
// budget: the instances they create and what they store in instances
// (names, property and attribute values), measured each time a script makes
// or changes one and counted until it is freed (the frees are found when the
// budget runs short); and what the host keeps for them elsewhere (a tween's
// state, a connection), counted by a charge for as long as it is kept.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/instance.h"
#include "script/luau_api.h"
#include "script/script_budget.h"
#include "script/script_host.h"

namespace zan {

// What a node of a std::map costs beyond its key and value.
constexpr std::size_t kMapNodeBytes = 32;

struct MeasuredInstance {
    std::weak_ptr<const Instance> instance;  // expired once the instance is freed
    std::size_t bytes = 0;                   // as last measured, counted in the budget
};

// The instances scripts made or changed, by address. An entry whose
// instance has expired stands for freed memory until the next sweep.
using MeasuredInstances = std::unordered_map<const Instance*, MeasuredInstance>;

// Makes room for `bytes` more outside the Luau state, collecting all
// garbage first when the budget's growth calls for it
// (collectWhenNearlyFull); raises Luau's out-of-memory error in the calling
// script when they do not fit.
void requireRoom(lua_State* L, std::size_t bytes);

// The bytes a script value's text would take once copied out (0 for any
// other value), for requireRoom before the copy is made.
std::size_t textBytes(lua_State* L, int index);

// About the bytes an instance takes, without its children (and without a
// tween's state, which counts by its own charge).
std::size_t footprint(const Instance& instance);

// Measures the instance again and counts its bytes in place of the ones
// last counted for it; never raises (call requireRoom first for growth).
void remeasure(lua_State* L, const std::shared_ptr<const Instance>& instance);

// The bytes one entry of a property or attribute map takes; 0 when absent.
std::size_t entryBytes(const std::map<std::string, Value>& values, const std::string& key);

// Whether storing the script value at index under key in values can change
// what the entry takes, and so the instance's count: a new key, or text
// stored or replaced.
bool changesSize(lua_State* L, const std::map<std::string, Value>& values, const std::string& key, int index);

// Counts the change of one part of an instance (a property, an attribute,
// the name) that took `before` bytes and now takes `after`, without
// measuring the rest again; an instance not measured yet is measured whole.
// Never raises (call requireRoom first for growth).
void recount(lua_State* L, const std::shared_ptr<const Instance>& instance, std::size_t before, std::size_t after);

// Gives back the bytes of measured instances that have been freed; looks
// at them only when some instance was freed since the last sweep.
void sweepFreedInstances(lua_State* L);

// Counts memory that the host keeps for a script for as long as the charge
// lives, which may be longer than the host (a listener left in a signal of
// the tree): once the host is gone nothing is given back. Make room first
// (requireRoom): counting never raises. Moving a charge moves its bytes;
// assigning one gives back the bytes held before.
class BudgetCharge {
public:
    BudgetCharge() = default;
    BudgetCharge(ScriptHost::Impl& host, std::size_t bytes);
    ~BudgetCharge();
    BudgetCharge(BudgetCharge&& other) noexcept;
    BudgetCharge& operator=(BudgetCharge&& other) noexcept;

private:
    std::weak_ptr<lua_State*> alive_;
    ScriptBudget* budget_ = nullptr;
    std::size_t bytes_ = 0;
};

// A text the host keeps for a script (a property name a signal passes),
// counted while any holder lives; the holders share it rather than copy it.
struct CountedText {
    CountedText(ScriptHost::Impl& host, std::string text);
    const std::string text;
    const BudgetCharge charge;
};

// Counts memory that the host holds only for the length of one call (a
// JSON tree, a text) while it lives; made with requireRoom, so it raises
// Luau's out-of-memory error when the bytes do not fit. A few hundred bytes
// go uncounted.
class HeldBytes {
public:
    HeldBytes(lua_State* L, std::size_t bytes);
    ~HeldBytes();
    HeldBytes(const HeldBytes&) = delete;
    HeldBytes& operator=(const HeldBytes&) = delete;

private:
    lua_State* L_;
    std::size_t bytes_;
};

}  // namespace zan
