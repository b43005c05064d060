#pragma once
// The tags that tell script-visible userdata apart. Every binding checks the
// tag of each userdata argument before it reads the payload, so a value of
// one type can never be read as another.
namespace zan {

enum UserdataTag : int {
    kVector3Tag = 1,
    kColor3Tag = 2,
    kGameTag = 3,  // the one-byte `game` object
    kUDim2Tag = 4,
    kUDimTag = 5,
    kVector2Tag = 6,
    kInstanceTag = 7,
    kSignalTag = 8,
    kConnectionTag = 9,
};

}  // namespace zan
