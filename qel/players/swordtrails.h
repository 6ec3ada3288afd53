// qel.players blade trails: the straight blade of light (four parameter
// rows) and the sliding crescent that several unique weapons strike with,
// each shown for a fraction of a second in front of its wielder and hurting
// what lies along it once, in its first frame; and the heal-on-hit handlers
// that give the wielder a share of the damage dealt. A component record is
// made per blade entity and shared by its renderer, its updater and the
// queued drawing; the entity's parent is its owner. Per frame nothing
// allocates: the points live in the record, the drawing is bound once.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "qel/core/animator.h"
#include "qel/core/capacity.h"
#include "qel/updaters/attack.h"
#include "wux/video/polyline.h"

namespace qel {

struct SwordPolylineComponent : std::enable_shared_from_this<SwordPolylineComponent> {
  // The row of PARAMETERS: the killer dagger and scythe slash, the gersk
  // swing fire, the four-of-a-kind laser, the grave-tablet beam.
  enum class Type : int32_t { slash = 0, fire = 1, laser = 2, tablet = 3 };

  struct Parameter {
    double radius;    // hit sphere and starting ribbon width
    double length;    // half the blade
    double duration;  // of the only animation, "run"
    std::string_view texture;
    Fraction damage;  // of the owner's attack
    bool extends;     // reaches forward from the entity, doubling; else centred
  };
  static const std::array<Parameter, 4> PARAMETERS;

  Type type = Type::slash;
  std::unique_ptr<wux::video::Polyline> polyline;
  std::array<Vector3, 2> points{};  // back end, front end
  float width = 0.0f;
  Delegate<void(Vector3, Vector3)> tester;
  FractionOf damageSource;  // an extra factor of the owner's attack, optional
  Delegate<void()> drawing;

  const Parameter& parameter() const { return PARAMETERS[size_t(type)]; }
  // Binds the record to the entity (attack, polyline, "run", tester); the
  // animator calls it first. A type outside the table is refused.
  Animator::Renderer renderer(Animator* a);
  Animator::Updater updater(Animator* a);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
  int32_t render(int32_t state, Animator* a, Animator::Context* c);
  void draw();
  // Factories over this record (which must be held by a shared pointer).
  Animator::UpdaterFactory rendererFactory();
  Animator::UpdaterFactory updaterFactory();
};

struct SwordPolylineComponent2 : std::enable_shared_from_this<SwordPolylineComponent2> {
  static constexpr float R = 0.125f;  // ribbon width
  static constexpr float RT = 3.0f;   // radius of the arc
  static constexpr float SPEED = 4.0f;
  static constexpr double DURATION = 0.25;
  static constexpr int32_t POINTS = 16;

  std::unique_ptr<wux::video::Polyline> polyline;
  std::array<Vector3, POINTS> points{};
  float width = R;
  Delegate<void()> contactTester;
  Delegate<void()> drawing;

  Animator::Renderer renderer(Animator* a);
  Animator::Updater updater(Animator* a);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
  int32_t render(int32_t state, Animator* a, Animator::Context* c);
  void draw();
  Animator::UpdaterFactory rendererFactory();
  Animator::UpdaterFactory updaterFactory();
};

// Adds a quarter of each hit's damage (rounded down) to the owner's life;
// the first animator it is created for is the owner.
struct KillerHeal : std::enable_shared_from_this<KillerHeal> {
  Animator* owner = nullptr;
  Animator::CollisionHandler create(Animator* a);
  void heal(Animator* other, Animator::CollisionContext c);
};

// Adds an eighth of each hit's damage to the owner's life; each
// initialisation makes its animator the owner.
struct WindHeal : std::enable_shared_from_this<WindHeal> {
  Animator* owner = nullptr;
  Animator::CollisionHandler initialize(Animator* a);
  void heal(Animator* other, Animator::CollisionContext c);
};

}  // namespace qel
