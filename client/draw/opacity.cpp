#include "client/draw/opacity.h"

namespace mazeHud {

double alphaScale = 1.0;

}  // namespace mazeHud
