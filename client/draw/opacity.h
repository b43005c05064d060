#pragma once
// The opacity that everything the overlays draw is multiplied by, and the
// scoped setting of it that faders use.

namespace mazeHud {

// Multiplies the alpha of everything drawn here (and of the overlays' own
// drawing); faders set it through an Opacity while they draw.
extern double alphaScale;

// alphaScale set to a value for as long as this lives, then given back the
// value it had before. A fade inside another passes alphaScale times its own.
class Opacity {
public:
    explicit Opacity(double value) : before_(alphaScale) { alphaScale = value; }
    ~Opacity() { alphaScale = before_; }
    Opacity(const Opacity&) = delete;
    Opacity& operator=(const Opacity&) = delete;

private:
    double before_;
};

}  // namespace mazeHud
