#pragma once
// Tweens: TweenInfo.new, TweenService:Create and the Tween's Play, Pause,
// Cancel and Resume, and the stepping of playing tweens at each tick.
#include <memory>

#include "core/instance.h"
#include "script/host_record.h"

namespace zan {

// TweenInfo.new(time, style, direction, repeatCount, reverses, delayTime): a
// plain table of the six fields.
int tweenInfoNew(lua_State* L);

// The bodies of instance methods, called with the instance they are called
// on (Create's is the TweenService); Play, Pause, Cancel and Resume do
// nothing on an instance without a tween.
int iTweenCreate(lua_State* L, const std::shared_ptr<Instance>& service);
int iTweenPlay(lua_State* L, const std::shared_ptr<Instance>& tween);
int iTweenPause(lua_State* L, const std::shared_ptr<Instance>& tween);
int iTweenCancel(lua_State* L, const std::shared_ptr<Instance>& tween);
int iTweenResume(lua_State* L, const std::shared_ptr<Instance>& tween);

// Which tweens a walk steps: those of scripts that took little of the last
// frame, which a tick steps before it wakes threads, or the others, which
// wait behind those threads.
enum class TweenOwners { light, heavy };

// Advances every playing tween of those owners to the host's clock and
// writes its properties; drops the tweens whose Tween instance is gone.
// Stops where the frame's script time runs out; the next walk of those
// owners goes on from that tween, so those not reached lag a frame behind
// and then catch up. The light walk begins a new walk over the tweens.
void stepTweens(ScriptHost::Impl& host, TweenOwners owners);

}  // namespace zan
