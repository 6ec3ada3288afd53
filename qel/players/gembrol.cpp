/*
 * Builds the gembrol vortex: a spinning, growing billboard mesh and three child effects, namely
 * two looping spiral ribbons and an inward drift of smoke. createSSREffect builds all three
 * children at once and adds one event per child that enters it with the vortex. Each part gets a
 * priority one above its owner and follows the owner's position and orientation for FRAMES.
 */
#include "qel/players/gembrol.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/units.h"
#include "qel/players/effects.h"
#include "qel/renderers/effect.h"
#include "qel/renderers/meshcomponent.h"
#include "qel/renderers/streaks.h"
#include "qel/updaters/attachments.h"
#include "wux/video/material.h"

namespace qel {

using wux::base::curry;

namespace {

constexpr float FRAMES = 10.0f;  // the effect lives f2t(10) = 0.3 s of the special
// Each ribbon item lasts LIFE seconds, and the record spreads its items over the same time.
constexpr double LIFE = 0.25;

// With t running from 0 to 1, the angle turns by turn radians from phase and the radius falls from
// r0+r1 to r0. With turn -PI, r0 0 and r1 3, a point moves from radius 3 to the centre over half a
// turn clockwise.
Vector3 spiral(double turn, double phase, double r0, double r1, double t) {
  const double theta = turn * t + phase;
  const double r = r0 + r1 * (1.0 - t);
  return Vector3(float(r * std::cos(theta)), float(r * std::sin(theta)), 0.0f);
}

// A looping ribbon record of n spiral items.
std::shared_ptr<PolylineParticle> spirals(int n, double turn, double r0, double r1,
                                          const double (&widths)[3]) {
  auto record = std::make_shared<PolylineParticle>();
  record->loop = true;
  record->spread = LIFE;
  for (int i = 0; i < n; ++i) {
    PolylineParticle::Item item;
    item.duration = LIFE;
    // Widths cycle through the three given; with n of 8 the items take array entries
    // 0,1,2,0,1,2,0,1.
    item.width = widths[i % 3];
    item.mode = 0;
    // Each item starts i golden angles further round, so the ribbons begin spread apart.
    item.curve = curry(&spiral, turn, double(i) * GOLDEN_ANGLE, r0, r1);
    record->items.push_back(std::move(item));
  }
  return record;
}

// Runs right after the owner it rides on, so it shows where the owner is in
// the same frame, whatever order the scene's other animators entered in.
Animator* afterOwner(Animator* a, const Animator* owner) {
  a->priority = owner->priority + 1;
  return a;
}

}  // namespace

Animator* createSSREffect(Animator* owner) {
  auto mesh = firstPart("$LIB/player/twinblade/gembrol/bh.wuxm", graphicContextOf(owner));
  mesh->material()->billboard = true;
  mesh->material()->blendMode = wux::video::BLEND_ALPHA;
  // One 0.25 s "run" animation turns the mesh a full circle while scaling it from 0.4 to 0.7.
  Animator* a = Animator::create(
      *owner->scene, nullptr, owner, "stand",
      loadMesh(mesh, {animation("run", 0.25,
                                {linearRotation(float(2.0 * PI)), linearScale(0.4f, 0.7f)})}),
      syncParentOrientation(owner, Vector3(0.0f, 0.0f, 0.0f)), syncParent(owner, FRAMES));
  // The children are made once here and entered through the vortex's events rather than rebuilt.
  for (Animator* child :
       {createSSREffect1(owner), createSSREffect2(owner), createSSREffect3(owner)})
    a->addEvent(curry(&Animator::enterWithAnimator, child), nullptr);
  return linkSE(afterOwner(a, owner), "$LIB/se/killer.wav");
}

Animator* createSSREffect1(Animator* owner) {
  const double widths[3] = {0.05, 0.08, 0.03};
  return afterOwner(
      Animator::create(*owner->scene, nullptr, owner, "run",
                       polylineParticle(spirals(8, -PI, 0.0, 3.0, widths),
                                        "$LIB/player/onehandsword/udrel/trajectory.png",
                                        wux::video::BLEND_ALPHA),
                       syncParent(owner, FRAMES),
                       syncParentOrientation(owner, Vector3(0.0f, 0.0f, 0.0f))),
      owner);
}

// Three wider ribbons make one and a half turns, with the radius falling from 3 to 2.
Animator* createSSREffect2(Animator* owner) {
  const double widths[3] = {0.1, 0.16, 0.06};
  return afterOwner(
      Animator::create(
          *owner->scene, nullptr, owner, "run",
          polylineParticle(spirals(3, -3.0 * PI, 2.0, 1.0, widths), "$LIB/player/trajectory.png",
                           wux::video::BLEND_INVERSE_ADDITIVE),
          syncParent(owner, FRAMES), syncParentOrientation(owner, Vector3(0.0f, 0.0f, 0.0f))),
      owner);
}

Animator* createSSREffect3(Animator* owner) {
  std::vector<ParticleEmitter> emitters(16);
  for (size_t i = 0; i < emitters.size(); ++i) {
    const double a = double(i) * GOLDEN_ANGLE;
    // Sixteen emitters lie on a circle of radius 2.5, each moving inward at a quarter of its
    // position: for i 0, p is (2.5,0,0) and the velocity is (-0.625,0,0).
    const Vector3 p(float(2.5 * std::cos(a)), float(2.5 * std::sin(a)), 0.0f);
    emitters[i] = ParticleEmitter{p, p * -0.25f};
  }
  const wux::video::Color grey{128, 128, 128, 255};
  return afterOwner(Animator::create(*owner->scene, nullptr, "stand",
                                     particleEffect(ParticleShape::smoke, 0.25f, 0.5f, 0.25f,
                                                    std::move(emitters), -1.0f, grey, grey),
                                     syncParent(owner, FRAMES),
                                     syncParentOrientation(owner, Vector3(0.0f, 0.0f, 0.0f))),
                    owner);
}

}  // namespace qel
