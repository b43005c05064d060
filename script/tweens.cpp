#include "script/tweens.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "script/boxes.h"
#include "script/easing.h"
#include "script/outside_memory.h"
#include "script/value_types.h"

namespace zan {

namespace {

// The tween state of the instance, or null when it is not a live tween.
TweenState* stateOf(ScriptHost::Impl& host, const std::shared_ptr<Instance>& tween) {
    const auto found = host.tweens.find(tween.get());
    if (found == host.tweens.end() || found->second.tween.lock() != tween) return nullptr;
    return &found->second;
}

double numberField(lua_State* L, int table, const char* name, double absent) {
    lua_getfield(L, table, name);
    const double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : absent;
    lua_pop(L, 1);
    return value;
}

// The text at index when it is a string, else `absent`.
std::string textOr(lua_State* L, int index, const char* absent) {
    return lua_type(L, index) == LUA_TSTRING ? lua_tostring(L, index) : absent;
}

// What one goal takes in the state: its entry in the goals and the texts of
// its name and value, as the script value at index (at -1, its key at -2)
// gives them, before they are copied.
std::size_t goalBytes(lua_State* L) {
    return sizeof(std::pair<std::string, Value>) + textBytes(L, -2) + textBytes(L, -1);
}

// What a start value takes once Play has copied it from the target's property.
std::size_t startBytes(const Instance& target, const std::string& name) {
    const auto found = target.properties().find(name);
    const auto* text = found == target.properties().end() ? nullptr : std::get_if<std::string>(&found->second);
    return sizeof(Value) + (text ? text->size() : 0);
}

// A repeat count truncated toward zero; anything outside int, NaN included,
// repeats forever.
int repeatCountOf(double count) {
    const double truncated = std::trunc(count);
    if (!(truncated >= std::numeric_limits<int>::min() && truncated <= std::numeric_limits<int>::max())) return -1;
    return static_cast<int>(truncated);
}

double lerp(double s, double g, double alpha) { return s + (g - s) * alpha; }
UDim lerp(const UDim& s, const UDim& g, double alpha) {
    return {lerp(s.scale, g.scale, alpha), lerp(s.offset, g.offset, alpha)};
}

// The value at alpha between start and goal, component-wise, when both are
// of one interpolable type; nothing otherwise.
std::optional<Value> between(const Value& start, const Value& goal, double alpha) {
    if (start.index() == goal.index()) {
        if (const auto* s = std::get_if<double>(&start)) return lerp(*s, std::get<double>(goal), alpha);
        if (const auto* s = std::get_if<Vec3>(&start)) {
            const Vec3& g = std::get<Vec3>(goal);
            return Vec3{lerp(s->x, g.x, alpha), lerp(s->y, g.y, alpha), lerp(s->z, g.z, alpha)};
        }
        if (const auto* s = std::get_if<Color3>(&start)) {
            const Color3& g = std::get<Color3>(goal);
            return Color3{lerp(s->r, g.r, alpha), lerp(s->g, g.g, alpha), lerp(s->b, g.b, alpha)};
        }
        if (const auto* s = std::get_if<UDim2>(&start)) {
            const UDim2& g = std::get<UDim2>(goal);
            return UDim2{lerp(s->x, g.x, alpha), lerp(s->y, g.y, alpha)};
        }
        if (const auto* s = std::get_if<UDim>(&start)) return lerp(*s, std::get<UDim>(goal), alpha);
        if (const auto* s = std::get_if<Vec2>(&start)) {
            const Vec2& g = std::get<Vec2>(goal);
            return Vec2{lerp(s->x, g.x, alpha), lerp(s->y, g.y, alpha)};
        }
    }
    return std::nullopt;
}

// Writes the property unless the target holds that value already, so that
// a large text it holds is not copied only to be found equal.
void writeUnlessHeld(Instance& target, const std::string& name, const Value& value) {
    const auto found = target.properties().find(name);
    if (found != target.properties().end() && valuesEqual(found->second, value)) return;
    target.set(name, value);
}

// Where in its pass the tween is after t passes, and after how many passes it ends.
struct Position {
    double p;
    double end;
};

Position positionOf(const TweenState& state, double t) {
    const double whole = std::floor(t);
    const double fraction = t - whole;
    const bool odd = std::fmod(whole, 2.0) != 0;
    if (state.repeatCount < 0) {
        constexpr double kForever = 1e18;
        if (t >= kForever) return {state.reverses ? 0.0 : 1.0, kForever};
        return {state.reverses && odd ? 1 - fraction : fraction, kForever};
    }
    if (!state.reverses) {
        const double end = state.repeatCount + 1.0;
        return {t >= end ? 1.0 : fraction, end};
    }
    const double end = 2.0 * (state.repeatCount + 1.0);
    return {t >= end ? 0.0 : (odd ? 1 - fraction : fraction), end};
}

void setPlaybackState(const std::shared_ptr<Instance>& tween, const char* state) {
    tween->set("PlaybackState", std::string(state));
}

// Steps one entry of the tween map to the host's clock in the given walk,
// or removes it when its Tween instance is gone. A tween a walk did not
// reach catches up on the time it missed.
void stepTween(ScriptHost::Impl& host, std::map<const Instance*, TweenState>::iterator entry, std::uint64_t walk) {
    TweenState& state = entry->second;
    const std::shared_ptr<Instance> tween = state.tween.lock();
    if (!tween) {
        host.tweens.erase(entry);
        return;
    }
    if (!state.playing || state.firstWalk > walk) return;
    state.elapsed += host.clock - state.steppedAt;
    state.steppedAt = host.clock;
    if (state.delay > state.elapsed) return;
    const double t = (state.elapsed - state.delay) / std::max(state.time, 0.000001);
    const Position position = positionOf(state, t);
    const double alpha = gui::ease(state.easingStyle, state.easingDirection, position.p);
    const std::shared_ptr<Instance> target = state.target;
    // The goals that do not move hold their start values until alpha
    // reaches 1, then their goals (and their start values again when a new
    // pass begins): they are written at the first step and when they
    // switch. The goals never change while the state lives, so they are
    // read in place; the listeners that the writes run may play the tween
    // again and replace its start values.
    const TweenState::Switched side = alpha >= 1 ? TweenState::Switched::goal : TweenState::Switched::start;
    const bool switched = std::exchange(state.switched, side) != side;
    for (std::size_t i = 0; i < state.goals.size() && i < state.startValues.size(); ++i) {
        const auto& [name, goal] = state.goals[i];
        const Value& start = state.startValues[i];
        if (std::optional<Value> value = between(start, goal, alpha)) target->set(name, std::move(*value));
        else if (switched) writeUnlessHeld(*target, name, side == TweenState::Switched::goal ? goal : start);
    }
    if (t >= position.end) {
        state.playing = false;
        setPlaybackState(tween, "Completed");
        tween->Completed.fire({std::string("Completed")});
    }
}

}  // namespace

int tweenInfoNew(lua_State* L) {
    const double time = luaL_optnumber(L, 1, 1);
    const char* style = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : "Quad";
    const char* direction = lua_type(L, 3) == LUA_TSTRING ? lua_tostring(L, 3) : "Out";
    const double repeatCount = luaL_optnumber(L, 4, 0);
    const bool reverses = lua_toboolean(L, 5) != 0;
    const double delay = luaL_optnumber(L, 6, 0);
    lua_createtable(L, 0, 6);
    lua_pushnumber(L, time);
    lua_setfield(L, -2, "Time");
    lua_pushstring(L, style);
    lua_setfield(L, -2, "EasingStyle");
    lua_pushstring(L, direction);
    lua_setfield(L, -2, "EasingDirection");
    lua_pushnumber(L, repeatCount);
    lua_setfield(L, -2, "RepeatCount");
    lua_pushboolean(L, reverses);
    lua_setfield(L, -2, "Reverses");
    lua_pushnumber(L, delay);
    lua_setfield(L, -2, "DelayTime");
    return 1;
}

int iTweenCreate(lua_State* L, const std::shared_ptr<Instance>&) {
    ScriptHost::Impl& host = hostOf(L);
    TweenState state;
    state.target = checkInstance(L, 2);
    luaL_checktype(L, 3, LUA_TTABLE);
    luaL_checktype(L, 4, LUA_TTABLE);

    const double time = numberField(L, 3, "Time", 1);
    state.time = time > 0 ? time : 0;
    state.delay = numberField(L, 3, "DelayTime", 0);
    state.repeatCount = repeatCountOf(numberField(L, 3, "RepeatCount", 0));
    lua_getfield(L, 3, "Reverses");
    state.reverses = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    // The easing names stay on the stack until they are copied: reading a
    // field may run the script's own code, which must be over before room
    // is made for the copies.
    lua_getfield(L, 3, "EasingStyle");
    lua_getfield(L, 3, "EasingDirection");
    const int style = lua_gettop(L) - 1;
    const int direction = lua_gettop(L);

    // Everything the state will keep is measured before any of it is
    // copied, and room is made for it and the Tween instance at once.
    std::size_t bytes = kMapNodeBytes + sizeof(std::pair<const Instance* const, TweenState>) +
                        textBytes(L, style) + textBytes(L, direction);
    std::size_t goals = 0;
    lua_pushnil(L);
    while (lua_next(L, 4) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING) {
            ++goals;
            bytes += goalBytes(L);
        }
        lua_pop(L, 1);
    }
    const auto tween = Instance::create("Tween", "");
    requireRoom(L, bytes + footprint(*tween));

    state.easingStyle = textOr(L, style, "Quad");
    state.easingDirection = textOr(L, direction, "Out");
    state.goals.reserve(goals);
    lua_pushnil(L);
    while (lua_next(L, 4) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING) state.goals.emplace_back(lua_tostring(L, -2), toValue(L, -1));
        lua_pop(L, 1);
    }
    state.tween = tween;
    state.firstWalk = host.tweenWalks + 1;
    state.owner = runningScript(host.budget);
    state.charge = BudgetCharge(host, bytes);
    host.tweens.insert_or_assign(tween.get(), std::move(state));
    remeasure(L, tween);
    pushInstance(L, tween);
    return 1;
}

int iTweenPlay(lua_State* L, const std::shared_ptr<Instance>& tween) {
    ScriptHost::Impl& host = hostOf(L);
    TweenState* state = stateOf(host, tween);
    if (!state || state->playing) return 0;
    // The start values are copies of the target's properties: the ones of
    // an earlier Play go first, and room for the new ones is made before
    // they are taken.
    state->startValues.clear();
    state->startCharge = {};
    std::size_t bytes = 0;
    for (const auto& goal : state->goals) bytes += startBytes(*state->target, goal.first);
    requireRoom(L, bytes);
    state->startValues.reserve(state->goals.size());
    for (const auto& goal : state->goals) state->startValues.push_back(state->target->get(goal.first));
    state->startCharge = BudgetCharge(host, bytes);
    state->switched = TweenState::Switched::nowhere;
    state->elapsed = 0;
    state->steppedAt = host.clock;
    state->playing = true;
    setPlaybackState(tween, "Playing");
    return 0;
}

int iTweenPause(lua_State* L, const std::shared_ptr<Instance>& tween) {
    TweenState* state = stateOf(hostOf(L), tween);
    if (!state || !state->playing) return 0;
    state->playing = false;
    setPlaybackState(tween, "Paused");
    return 0;
}

int iTweenCancel(lua_State* L, const std::shared_ptr<Instance>& tween) {
    TweenState* state = stateOf(hostOf(L), tween);
    if (!state || !state->playing) return 0;
    state->playing = false;
    setPlaybackState(tween, "Cancelled");
    return 0;
}

int iTweenResume(lua_State* L, const std::shared_ptr<Instance>& tween) {
    TweenState* state = stateOf(hostOf(L), tween);
    if (!state || state->startValues.empty()) return 0;
    if (!state->playing) state->steppedAt = hostOf(L).clock;  // the time it was paused does not count
    state->playing = true;
    setPlaybackState(tween, "Playing");
    return 0;
}

void stepTweens(ScriptHost::Impl& host, TweenOwners owners) {
    // The walk goes from where the last one stopped, round to there, and
    // stops where the frame's script time runs out or a listener's run that
    // a step started is paused: the tweens it did not reach lag a frame
    // behind, catch up on the time they missed at the next, and still reach
    // their end values and Completed. The tweens of a script that owes time
    // are passed over and catch up likewise; each step is charged to the
    // tween's script. Listeners that the property writes run may create
    // tweens (which start at the next walk) but never remove one; the walk
    // takes the next entry before it steps the current one and is the only
    // one to remove entries.
    constexpr int kStepsPerClockRead = 16;
    ScriptBudget& budget = host.budget;
    if (owners == TweenOwners::light) ++host.tweenWalks;
    const std::uint64_t walk = host.tweenWalks;
    const Instance*& cursor = host.tweenCursors[static_cast<std::size_t>(owners)];
    const Instance* const start = std::exchange(cursor, nullptr);
    int untilClockRead = kStepsPerClockRead;
    ScriptAccount* const charged = budget.charged;
    const auto stepFrom = [&](std::map<const Instance*, TweenState>::iterator current, const Instance* stop) {
        while (current != host.tweens.end() && (!stop || host.tweens.key_comp()(current->first, stop))) {
            if (--untilClockRead == 0) {
                untilClockRead = kStepsPerClockRead;
                if (budget.frameUsedUp()) {
                    cursor = current->first;
                    return false;
                }
            }
            if (host.pausedRun) {
                cursor = current->first;
                return false;
            }
            const auto next = std::next(current);
            ScriptAccount* const owner = current->second.owner.get();
            const TweenOwners kind = budget.tookItsShare(*owner) ? TweenOwners::heavy : TweenOwners::light;
            if (kind == owners && owner->owed <= ScriptBudget::Clock::duration::zero()) {
                if (budget.charged != owner) chargeTo(budget, owner, ScriptBudget::Clock::now());
                stepTween(host, current, walk);
            }
            current = next;
        }
        return true;
    };
    if (stepFrom(start ? host.tweens.lower_bound(start) : host.tweens.begin(), nullptr) && start)
        stepFrom(host.tweens.begin(), start);
    if (budget.charged != charged) chargeTo(budget, charged, ScriptBudget::Clock::now());
}

}  // namespace zan
