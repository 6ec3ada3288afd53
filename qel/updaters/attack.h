// qel.updaters, attack and defence: what makes an animator hurt others and
// what protects it. Attack damage always derives from a source animator
// (the owner, or the parent when none is given) scaled by a Fraction, and
// is recomputed at every start, since pooled attackers change owners. The
// strike, explosion, critical-distance and dagger records are component
// structs for toComponent; guards, invincibility, fixed life and repeated
// hits are updater factories. Shapes and testers are made when an animator
// is bound; per frame nothing allocates.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "qel/core/animator.h"
#include "qel/core/capacity.h"

namespace wux::physics {
class SphereShape;
}

namespace qel {

using FractionOf = Delegate<Fraction(Animator*)>;

// At every start of a: attack.damage = f × the source's damage and
// collision.type = attack. The source is looked up then, so builders may
// bind before the parent is set; a start without source and parent leaves
// the damage alone.
Animator* setAttackDamage(Animator* a, Fraction f, Animator* source);
Animator* setAttackDamage(Animator* a, FractionOf rate, Fraction f, Animator* source);

// A beam that sweeps a sphere of radius from just behind the animator to
// length ahead of it every frame.
Animator::UpdaterFactory chargeShotMotion(float length, float radius, Fraction damage);

// One weapon strike, built by the strike starter.
struct StrikerSource {
  using Segment = Delegate<bool(double time, double dt, Vector3& from, Vector3& to)>;
  using Sampler =
      Delegate<bool(double time, double step, Vector3& from, Vector3& to, float& radius)>;

  float radius = 0.0f;
  int32_t animationIndex = 0;  // the owner's animation in which the strike is live
  double start = 0.0;          // live interval of the owner's animation time
  double end = 0.0;
  Fraction damage;
  Animator* owner = nullptr;
  Animator::Attack attack;
  Segment segment;                                  // in the owner's local frame, or null
  Sampler sampler;                                  // in the owner's local frame, or null
  uint32_t hitRate = 0;                             // read by the striker's builder
  Delegate<void(StrikerSource*, Animator*)> enter;  // replaces the damage computation
};

struct Striker {
  StrikerSource* source = nullptr;
  std::shared_ptr<wux::physics::SphereShape> shape;
  Delegate<void(Vector3 from, Vector3 to)> tester;
  Delegate<void()> contactTester;

  // A null source, or one without an owner, is a build error.
  Animator::Updater create(Animator* a, const std::shared_ptr<Striker>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// A contact sphere growing to radius over growTime, hitting a victim again
// hits times per second.
struct ExplosionAttacker {
  float radius = 0.0f;
  Fraction damage;
  float growTime = 0.0f;
  uint32_t hits = 0;
  FractionOf damageRate;
  std::shared_ptr<wux::physics::SphereShape> shape;
  Delegate<void()> contactTester;

  Animator::Updater create(Animator* a, const std::shared_ptr<ExplosionAttacker>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// Damage and hit handler chosen by the distance flown since the start.
struct CriticalDistance {
  float minimum = 0.0f;
  float maximum = 0.0f;
  Fraction outside;
  Fraction inside;
  Animator::CollisionHandler outsideHandler;
  Animator::CollisionHandler insideHandler;
  Animator* owner = nullptr;
  float travelled = 0.0f;

  Animator::Updater create(Animator* a, const std::shared_ptr<CriticalDistance>& self);
  void onEnter(Animator* a);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// The turning points of the dagger weapon, shared by its starters and
// bullets; the point animators are made beforehand by their starter.
struct DaggerState {
  static constexpr uint32_t POINTS = 4;
  Animator* points[POINTS] = {};
  Animator* owner = nullptr;
  uint32_t current = 0;
  uint32_t next = 0;

  Animator* currentPoint() const;
  // Places the next point at the starter, moving it when still in use;
  // the fifth placement reuses the oldest.
  DaggerState* addPoint(Animator::Starter* starter);
};

struct DaggerMotion {
  float speed = 0.0f;
  DaggerState* state = nullptr;
  bool toPoint = false;
  Vector3 point{0.0f, 0.0f, 0.0f};
  Vector3 finalTarget{0.0f, 0.0f, 0.0f};

  Animator::Updater create(Animator* a, const std::shared_ptr<DaggerMotion>& self);
  void onEnter(Animator* a);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// A guard window of one animation, as fractions of its length: no damage
// and no push while start ≤ progress < end.
struct GuardSource {
  std::string animation;
  float start = 0.0f;
  float end = 0.0f;
};
Animator::UpdaterFactory guard(std::vector<GuardSource> sources);

// Invincible while the animation plays.
Animator::UpdaterFactory tosafe();
// Invincibility runs out at one per second.
Animator::UpdaterFactory unsafe();
// The life is held full at value.
Animator::UpdaterFactory lifeFix(int32_t value);
// Clears the black list at each multiple of 1/rate seconds of animation
// time; rate 0 never clears.
Animator::UpdaterFactory multiAttack(uint32_t rate);
inline Animator::UpdaterFactory multiAttack(int32_t rate) { return multiAttack(uint32_t(rate)); }
// Sets every flag each frame; the caller keeps the flags.
Animator::UpdaterFactory charge(std::span<bool> flags);
// An attack sphere of radius scale.x following a.
Animator* sphereAttack(Animator* a);

// ⌊x⌋ toward zero, saturated to the int32 range (NaN gives 0).
int32_t truncateSaturated(double x);

}  // namespace qel
