#pragma once
// Tweens: TweenInfo.new, TweenService:Create and the Tween's Play, Pause,
// Cancel and Resume, and the stepping of playing tweens at each tick.
#include "script/host_record.h"

namespace zan {

// TweenInfo.new(time, style, direction, repeatCount, reverses, delayTime): a
// plain table of the six fields.
int tweenInfoNew(lua_State* L);

// Instance methods; Play, Pause, Cancel and Resume do nothing on an
// instance without a tween.
int iTweenCreate(lua_State* L);
int iTweenPlay(lua_State* L);
int iTweenPause(lua_State* L);
int iTweenCancel(lua_State* L);
int iTweenResume(lua_State* L);

// Advances every playing tween by dt and writes its properties; drops the
// tweens whose Tween instance is gone. Stops where the frame's script time
// runs out; the next call goes on from that tween, so those not reached lag
// a frame behind.
void stepTweens(ScriptHost::Impl& host, double dt);

}  // namespace zan
