#include "script/boxes.h"

#include "script/state_helpers.h"
#include "script/userdata_tags.h"

namespace zan {

namespace {

template <class Box>
void destroyBox(lua_State*, void* block) {
    static_cast<Box*>(block)->~Box();
}

}  // namespace

void registerBoxes(lua_State* L) {
    meta(L, "Instance", kInstanceTag, {});
    meta(L, "Signal", kSignalTag, {});
    meta(L, "Connection", kConnectionTag, {});
    lua_setuserdatadtor(L, kInstanceTag, destroyBox<InstBox>);
    lua_setuserdatadtor(L, kSignalTag, destroyBox<SigBox>);
    lua_setuserdatadtor(L, kConnectionTag, destroyBox<ConnBox>);
}

void pushInstance(lua_State* L, const std::shared_ptr<Instance>& instance) {
    if (!instance) {
        lua_pushnil(L);
        return;
    }
    pushTagged(L, kInstanceTag, InstBox{instance});
}

void newUd(lua_State* L, Signal* signal, const std::shared_ptr<Instance>& owner) {
    pushTagged(L, kSignalTag, SigBox{signal, owner, {}});
}

const InstBox* instanceBox(lua_State* L, int index) {
    return static_cast<const InstBox*>(lua_touserdatatagged(L, index, kInstanceTag));
}

}  // namespace zan
