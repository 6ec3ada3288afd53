// qel.updaters, dispatching and synchronising components: a timeline that
// runs one of several updaters by the animation time, an updater run with
// the animator moved by a local offset (attack testers that reach
// elsewhere), ends tied to another animator's animations, a child clock
// kept on its parent's, and the trail of recent positions a trajectory
// renderer draws. Component structs for toComponent (components.h): each
// binds its inner factories once, in create, and checks there what the
// frame relies on (build errors name the component); nothing allocates
// per frame. The trajectory record belongs to its builder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qel/core/animator.h"
#include "qel/renderers/streaks.h"

namespace qel {

struct UpdaterDispatcher {
  struct Item {
    double end = 0.0;                  // seconds of animation time; the last item's is never read
    Animator::UpdaterFactory factory;  // null: the span does nothing
    Animator::Updater updater;

    void set(double end, Animator::UpdaterFactory f);
    static int32_t donothing(int32_t state, Animator* a, Animator::Context* c);
  };

  std::vector<Item> items;

  // No items is a build error.
  Animator::Updater create(Animator* a, const std::shared_ptr<UpdaterDispatcher>& self);
  // Runs the first item whose end lies after the timer's time, else the last.
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

struct AttackCenterChanger {
  Vector3 offset;  // x right, y front, z up of the animator
  Animator::UpdaterFactory factory;
  Animator::Updater updater;

  // A null factory is a build error.
  Animator::Updater create(Animator* a, const std::shared_ptr<AttackCenterChanger>& self);
  // The wrapped updater sees the moved position; the position is put back after.
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

struct AnimationSynchronizer {
  Animator* target = nullptr;
  std::vector<std::string> animations;  // names in the target's table
  std::vector<int32_t> indices;

  // A null target or a name the target lacks is a build error.
  Animator::Updater create(Animator* a, const std::shared_ptr<AnimationSynchronizer>& self);
  // Ends the animator once the target plays none of the animations.
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

struct AnimationTimeSynchronizer {
  std::string animation;  // a name in the parent's table
  int32_t index = -1;

  // No parent, or a name it lacks, is a build error.
  Animator::Updater create(Animator* a, const std::shared_ptr<AnimationTimeSynchronizer>& self);
  // Takes the parent's time while it plays the animation, else ends;
  // without a parent (cleared since) the frame does nothing.
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

struct BallTrajectoryUpdater {
  BallTrajectory* trajectory = nullptr;

  // A null record or one without points is a build error.
  Animator::Updater create(Animator* a, const std::shared_ptr<BallTrajectoryUpdater>& self);
  void onEnter(Animator* a);
  // Appends the position; once full, drops the oldest.
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

}  // namespace qel
