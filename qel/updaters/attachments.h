// qel.updaters, attachments: the updaters of animators that exist only as a
// part of another (weapon meshes and effects riding on a fighter, a trail
// that lives for one attack, a companion trailing its owner). Each makes
// the other animator its parent at binding, so the child is counted in the
// parent's use and ends with it, and then copies the parent's position,
// orientation or animation clock every frame, or ends the child once the
// parent leaves an animation. Binding with a null parent is a build error
// (std::invalid_argument naming the updater). Per-animator records are made
// at binding; nothing allocates per frame.
#pragma once

#include <cstdint>
#include <string_view>

#include "qel/core/animator.h"

namespace qel {

// position = parent's position + offset turned by the parent's orientation.
Animator::UpdaterFactory syncParent(Animator* parent, Vector3 offset);
// The same, and orientation = the parent's.
Animator::UpdaterFactory syncParentOrientation(Animator* parent, Vector3 offset);
// As syncParentOrientation, then facing backward: front and right negated.
Animator::UpdaterFactory syncParentOrientationI(Animator* parent, Vector3 offset);
// orientation = the current parent's (nothing while there is none); one
// updater shared by every binding, which sets no parent.
Animator::UpdaterFactory syncParentOrientation();
// position = parent's position + the animator's own front × distance.
Animator::UpdaterFactory keepFrontPosition(Animator* parent, float distance);
// Plays exactly the parent's animation frame, facing as the parent does.
Animator::UpdaterFactory syncTimer(Animator* parent);

// What one binding of syncParent(parent, frames) lives by: the parent's
// animation and time when the child started, and the seconds it may live.
struct LifeTime {
  int32_t index = 0;
  double start = 0.0;
  double length = 0.0;
};
// Lives (frames − 1)/30 s of the parent's animation from its start; ends at
// once when the parent plays another animation.
Animator::UpdaterFactory syncParent(Animator* parent, float frames);
// Lives while the parent plays animation between frames from and to
// (from inclusive); a name the parent lacks is NoSuchAnimation at binding.
Animator::UpdaterFactory syncParent(Animator* parent, std::string_view animation, float from,
                                    float to);
// Ends when other leaves the named animation; the name is looked up at the
// call (NoSuchAnimation when other lacks it). The index form is in gui.h.
Animator::UpdaterFactory syncAnimation(Animator* other, std::string_view animation);
// A companion: starts one unit behind the parent, facing its way; rests
// within 1.5 units, else turns toward the parent and speeds up at
// 10 units/s² to 10 units/s.
Animator::UpdaterFactory syncParent(Animator* parent);

}  // namespace qel
