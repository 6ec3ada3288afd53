// qel.players pirrak: the spinning stone the one-hand sword "krando"
// throws. It grows on the sword while the swing winds up (and is lost if
// the swing is interrupted), then flies forward accelerating, hitting
// harder the longer it flies, until its first contact or 5 s; two looping
// trails of light and fire restart and end with it. The player's events
// pool the stone, which owns its trails.
#pragma once

#include "qel/core/animator.h"
#include "wux/video/color.h"

namespace qel {

inline constexpr wux::video::Color PIRRAK_FIRE_COLOR[2] = {{255, 0, 0, 255}, {255, 160, 64, 255}};
inline constexpr wux::video::Color PIRRAK_SHINE_COLOR[2] = {{255, 255, 0, 255},
                                                            {255, 255, 192, 255}};

Animator* createPirrakShot(Animator* thrower);

}  // namespace qel
