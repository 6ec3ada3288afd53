// qel.collisiondispatcher: collide, the one rule that resolves every
// contact between two animators (damage through the victim's rate, hit,
// guard or knock-out, knock-back, hit-stop on both sides, drain, and on a
// guest the forwarding of hits on host-driven animators to the session),
// and the floating damage numbers (DamageViewer, eight per scene in the
// scene's DamageViewerPool, "damageviewer").
// The module keeps the installed dispatcher; the session comes from the
// program's wiring (qel/core/wiring.h). It owns no animator. collide runs inside the
// physics step or query, never fails and never allocates once the scene's
// pool exists; a filtered contact leaves both animators untouched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qel/core/animator.h"
#include "qel/core/combinators.h"
#include "wux/math/vector.h"
#include "wux/video/color.h"
#include "wux/video/material.h"

namespace wux::system {
class Scene;
}

namespace qel {

using wux::math::Vector2;

// What the rule needs of the online session: whether this client is the
// host (read at every hit), and the sending of a damage mail.
struct CollisionSession {
  const bool* isHost = nullptr;
  wux::base::Delegate<void(int32_t damage, Vector3 impulse, float freeze, int32_t id)> attack;
};

// Installs a new dispatcher over AnimatorCollisionContainer with collide
// registered (the old one goes); wire() calls it. The rule reads the session
// from the wiring at every hit.
void installCollisionRule();

// The rule; the order of the two containers does not matter.
void collide(AnimatorCollisionContainer* a, AnimatorCollisionContainer* b, Vector3* contact);

// The scene's digit renderer as the damage numbers use it: the material its
// meshes are queued with and the drawing of a number at a screen position.
struct DigitRenderer {
  const wux::video::Material* material = nullptr;
  wux::base::Delegate<void(uint32_t value, Vector2 position, float size, wux::video::Color colour)>
      draw;
};
// The wiring's digitRenderer gives a scene's digit renderer (its
// scene-unique "digit"); without one, numbers run their course unseen.

// One floating number: rises one unit over one second, drawn in the screen
// pass at the scene camera's projection of its point.
struct DamageViewer {
  DamageViewer() = default;
  DamageViewer(const DamageViewer&) = delete;  // its task and drawing are bound to it
  DamageViewer& operator=(const DamageViewer&) = delete;

  void initialize(wux::system::Scene& scene);
  // Shows value at position for one second; a viewer already showing
  // restarts without a second task.
  void enter(const Vector3* position, int32_t value);
  // The task: queues the drawing; ends once the time has run out, after
  // queueing one last drawing.
  int32_t execute(int32_t state);
  // Render time: counts the frame's step down and draws the digits.
  void draw();
  bool isRunning() const { return remaining > 0.0; }

  Vector3 position{0.0f, 0.0f, 0.0f};
  DigitRenderer digit;
  double remaining = 0.0;
  wux::system::Scene* scene = nullptr;
  int32_t value = 0;

 private:
  bool scheduled_ = false;         // the task is in the list; isRunning alone would let two in
  wux::video::Material material_;  // used while the scene has no digit renderer
  wux::base::Task task_;
  wux::base::Delegate<void()> drawing_;
};

// Eight viewers in a ring: the ninth number within a second takes over the
// first viewer even while it still shows.
struct DamageViewerPool {
  static constexpr uint32_t SIZE = 8;

  void initialize(wux::system::Scene& scene);
  void enter(const Vector3* position, int32_t value);

  DamageViewer viewers[SIZE];
  uint32_t next = 0;
};

// The scene's pool, made on first use.
DamageViewerPool& damageViewerPool(wux::system::Scene& scene);
void runDamageViewer(wux::system::Scene& scene, const Vector3* position, int32_t value);

}  // namespace qel
