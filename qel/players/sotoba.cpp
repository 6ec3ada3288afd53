/*
 * Builds the floating grave tablets of the sotobaff weapon and the animators they spawn. Each
 * tablet runs a state machine of detach, rise, run, shot, back and fall, whose phases and
 * conditions are members of one SotobaMotion shared per tablet. At frame 8 of shot, a tablet fires
 * a beam pooled for the owner. SotobaManager keeps a fixed array of tablets, makes the missing
 * ones on create, and on each shot sends the first free one toward a shared target. The docked
 * renderer draws each tablet's mesh while that tablet is free, through the same isFree the manager
 * uses.
 */
#include "qel/players/sotoba.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/input.h"
#include "qel/core/transitions.h"
#include "qel/core/units.h"
#include "qel/players/effects.h"
#include "qel/players/fighter.h"
#include "qel/players/swordtrails.h"
#include "qel/renderers/effect.h"
#include "qel/renderers/meshes.h"
#include "qel/renderers/skinnedmesh.h"
#include "qel/renderers/streaks.h"
#include "qel/updaters/attachments.h"
#include "qel/updaters/components.h"
#include "qel/updaters/sotoba.h"
#include "wux/file/path.h"
#include "wux/video/armature.h"
#include "wux/video/texture.h"

namespace qel {

using wux::base::curry;
using wux::video::WHITE;

namespace {

using Phase = int32_t (SotobaMotion::*)(int32_t, Animator*, Animator::Context*);
using Condition = bool (SotobaMotion::*)(int32_t*, Animator*, Animator::Context*);

// Both helpers bind a SotobaMotion member to m, so every phase and condition of one tablet works
// on the same record.
Animator::UpdaterFactory phase(const std::shared_ptr<SotobaMotion>& m, Phase p) {
  return pass(Animator::Updater(curry(p, m)));
}
Animator::Predicate condition(const std::shared_ptr<SotobaMotion>& m, Condition c) {
  return curry(c, m);
}

Animator* makeAttach(Animator* owner) { return createSotobaAttachEffect(owner); }
Animator* makeBeam(SotobaLevel* level, Animator* owner) { return createSotobaBeam(level, owner); }

SpawnerFactory attachFlash() { return startFromPool({AnimatorMaker(&makeAttach)}); }
SpawnerFactory detachSound() {
  return play(wux::audio::Sound(wux::file::Path("$LIB/se/ffdetach.wav")));
}

// Gives point t of a straight streak along direction (c, s), running from radius 0.1 at height
// -0.1 to radius 0.3 at height -2.6. For example, c=1, s=0, t=0.5 gives (0.2, -1.35, 0).
Vector3 streak(double c, double s, double t) {
  const Vector3 from(float(0.1 * c), -0.1f, float(0.1 * s));
  const Vector3 to(float(0.3 * c), -2.6f, float(0.3 * s));
  return from + (to - from) * float(t);
}

// The beam's strength by the level when it starts.
struct BeamLevel {
  SotobaLevel* level = nullptr;
  Animator::CollisionHandler light;
  Animator::CollisionHandler strong;
};

void enterBeam(const std::shared_ptr<BeamLevel>& l, Animator* a) {
  // A null level or a level of 0 gives the light beam.
  if (l->level != nullptr && l->level->level != 0) {
    a->attack.freeze = 4.0f / 30.0f;
    a->attack.knockback = 6.0f;
    a->collision.handler = l->strong;
    // The strong beam doubles the damage it holds at entry and hits with the hissatsu handler.
    a->attack.damage *= 2;
  } else {
    a->attack.freeze = 1.0f / 30.0f;
    a->attack.knockback = 4.0f;
    a->collision.handler = l->light;
  }
  a->attack.angle = 0.0f;
}

}  // namespace

Animator* createSotobaFF(uint32_t k, Vector3** target, SotobaLevel* level, Animator* owner) {
  auto armature = armatureOf("$LIB/player/doll/sotobaff/armature.wuxa");
  auto trail = std::make_shared<BallTrajectory>();
  trail->points.assign(8, Vector3(0.0f, 0.0f, 0.0f));
  trail->width = 0.0625f;
  trail->texture =
      wux::video::Texture::Cached(wux::file::Path("$LIB/player/doll/sotobaff/trajectory.png"));
  auto motion = std::make_shared<SotobaMotion>();
  motion->target = target;
  // Tablet k starts at k times GOLDEN_ANGLE, which spreads the tablets around.
  motion->baseAngle = double(k) * GOLDEN_ANGLE;

  RendererFactory renderer =
      pack(loadMesh(armature, std::vector<std::string>{"$LIB/player/doll/sotobaff/sotoba.wuxm"}),
           updaters({updaterSource({"rise", "run", "shot"}, bitTrajectoryRenderer(trail))}));
  // Both transitions out of shot wait for the animation's end; the one back to run also needs
  // remain, while the other goes to back. fall ends the tablet with a flash and the detach sound.
  Animator* a = Animator::create(
      *owner->scene, nullptr, owner, "detach", std::move(renderer),
      updaters({updaterSource({"detach", "rise", "run", "shot"},
                              toComponent<BallTrajectoryUpdater, 1>(trail.get())),
                updaterSource({"detach"}, phase(motion, &SotobaMotion::detach)),
                updaterSource({"rise"}, phase(motion, &SotobaMotion::rise)),
                updaterSource({"run"}, phase(motion, &SotobaMotion::run)),
                updaterSource({"shot"}, phase(motion, &SotobaMotion::shot)),
                updaterSource({"back"}, phase(motion, &SotobaMotion::back)),
                updaterSource({"fall"}, phase(motion, &SotobaMotion::fall)),
                updaterSource({"fall"}, terminator(pack(attachFlash(), detachSound())))}),
      transitions({
          TransitionSource{{"detach"}, TransitionPosition{0, "rise"}, animationEnds()},
          TransitionSource{{"rise"}, TransitionPosition{0, "run"}, animationEnds()},
          TransitionSource{
              {"run"}, TransitionPosition{0, "shot"}, condition(motion, &SotobaMotion::endsRun)},
          TransitionSource{
              {"shot"},
              TransitionPosition{0, "run"},
              andTransition({animationEnds(), condition(motion, &SotobaMotion::remain)})},
          TransitionSource{{"shot"}, TransitionPosition{0, "back"}, animationEnds()},
          TransitionSource{
              {"back"}, TransitionPosition{0, "fall"}, condition(motion, &SotobaMotion::endsBack)},
      }),
      events({EventSource{.animation = "detach", .spawnerFactory = attachFlash()},
              EventSource{.animation = "detach", .spawnerFactory = detachSound()},
              EventSource{.animation = "shot",
                          .frame = 8.0,
                          .offset = Vector3(0.0f, 0.2f, 0.0f),
                          .spawnerFactory = attachFlash()},
              // The beams belong to the owner: pooled for it, hurting with its attack.
              EventSource{.animation = "shot",
                          .frame = 8.0,
                          .offset = Vector3(0.0f, -0.5f, 0.0f),
                          .spawnerFactory = pass(
                              startFromPool({AnimatorMaker(curry(&makeBeam, level))})(owner))}}));
  a->priority = owner->priority + 1;
  // The run spawner is stored for the motion: it flashes at the owner, starts a particle that
  // follows this tablet, and plays the run sound at the owner.
  motion->runSpawner =
      pack(attachFlash()(owner), startFromPool({AnimatorMaker(&createSotobaParticle)})(a),
           play(wux::audio::Sound(wux::file::Path("$LIB/se/ffrun.wav")))(owner));
  return a;
}

Animator* createSotobaAttachEffect(Animator* owner) {
  return createAlphaBillboard(owner, "$LIB/player/doll/tembra/armature_effect.wuxa",
                              "$LIB/player/doll/tembra/effect.wuxm");
}

Animator* createSotobaParticle(Animator* tablet) {
  auto record = std::make_shared<PolylineParticle>();
  record->loop = true;
  record->spread = 0.125;
  // Six items cycle through three widths: items 0 and 3 use 0.025, items 1 and 4 use 0.04, and
  // items 2 and 5 use 0.015. Item i streaks along the direction i times GOLDEN_ANGLE.
  const double widths[3] = {0.025, 0.04, 0.015};
  for (int i = 0; i < 6; ++i) {
    PolylineParticle::Item item;
    item.duration = 0.125;
    item.width = widths[i % 3];
    item.mode = 0;
    item.curve =
        curry(&streak, std::cos(double(i) * GOLDEN_ANGLE), std::sin(double(i) * GOLDEN_ANGLE));
    record->items.push_back(std::move(item));
  }
  return Animator::create(*tablet->scene, nullptr, tablet, "run",
                          polylineParticle(record, "$LIB/player/doll/sotobaff/trajectory.png",
                                           wux::video::BLEND_INVERSE_ADDITIVE),
                          syncParent(tablet, 100.0f),
                          syncParentOrientation(tablet, Vector3(0.0f, 0.0f, 0.0f)));
}

Animator* createSotobaBeam(SotobaLevel* level, Animator* owner) {
  auto blade = std::make_shared<SwordPolylineComponent>();
  blade->type = SwordPolylineComponent::Type::tablet;
  Animator* a = Animator::create(
      *owner->scene, nullptr, owner, "run", blade->rendererFactory(), blade->updaterFactory(),
      events({EventSource{
          .animation = "run",
          .spawnerFactory = startFromPool({AnimatorMaker(&createSotobaBeamParticle)})}}),
      terminator(SpawnerFactory()));
  auto l = std::make_shared<BeamLevel>();
  l->level = level;
  // Both handlers are made once here; at each entry, enterBeam only chooses between them.
  l->light = showCollisionEffect(a, hit1Effect());
  l->strong = showCollisionEffect(a, hissatsuEffect());
  a->addEvent(curry(&enterBeam, std::move(l)), nullptr);
  return linkSE(a, "$LIB/se/ffshot.wav");
}

Animator* createSotobaBeamParticle(Animator* beam) {
  std::vector<ParticleEmitter> emitters(4);
  for (size_t i = 0; i < emitters.size(); ++i) {
    // The emitters rise in steps of 8/5: emitter 0 sits at (0.5, 1.6, 0), and the base heights go
    // on to 3.2, 4.8 and 6.4, each plus its circle offset.
    const double a = double(i) * GOLDEN_ANGLE;
    emitters[i].position = Vector3(float(0.5 * std::cos(a)),
                                   float(0.5 * std::sin(a) + 8.0 * double(i + 1) / 5.0), 0.0f);
  }
  return Animator::create(*beam->scene, nullptr, "stand",
                          particleEffect(ParticleShape::sotobaffMesh, 0.5f, 0.5f, 0.5f,
                                         std::move(emitters), 0.25f, WHITE, WHITE),
                          terminator(SpawnerFactory()));
}

// ---- the manager ----

Spawner SotobaManager::create(Animator* a) {
  owner = a;
  // Tablets already made are kept, so a second create only updates owner.
  for (uint32_t i = 0; i < TABLETS; ++i)
    if (tablets[i] == nullptr) tablets[i] = createSotobaFF(i, target.get(), level.get(), owner);
  // shared_from_this needs the manager to be held by a shared_ptr, as addSotobaManager does.
  return curry(&SotobaManager::shot, shared_from_this());
}

Animator* SotobaManager::shot(Animator::Starter* starter) {
  // With no target, the shot aims at the owner's input cursor, or at the starter's position when
  // there is no input. fallback is a member, so the target pointer stays valid as long as the
  // manager does.
  if (*target == nullptr) {
    fallback =
        owner != nullptr && owner->input != nullptr ? owner->input->cursor : starter->position;
    *target = &fallback;
  }
  for (uint32_t i = 0; i < TABLETS; ++i) {
    if (!isFree(i)) continue;
    Animator::Starter s = *starter;
    // The tablets line up along the starter's right axis: tablet i is moved left by (TABLETS-1-i)
    // spacings, so the last tablet stays at the starter's position.
    s.position -= s.orientation.right * (float(TABLETS - 1 - i) * SPACING);
    // One shot sends one tablet; when none is free, the shot returns null.
    return tablets[i]->enter(&s);
  }
  return nullptr;
}

bool SotobaManager::isFree(uint32_t i) const {
  // An out-of-range index or a tablet not yet made counts as not free.
  return i < TABLETS && tablets[i] != nullptr && tablets[i]->isFree();
}

SpawnerFactory SotobaManager::factory() {
  return curry(&SotobaManager::create, shared_from_this());
}

namespace {

bool tabletDocked(SotobaManager* m, uint32_t i) { return m->isFree(i); }

int32_t drawBits(std::shared_ptr<BitMeshes>& bits, Animator::Renderer& r, int32_t state,
                 Animator* a, Animator::Context* c) {
  return r(state, a, c);
}

Animator::Renderer bindDocked(std::shared_ptr<wux::video::Armature>& armature,
                              std::shared_ptr<SotobaManager>& manager, Animator* a) {
  auto bits = std::make_shared<BitMeshes>();
  // One mesh per tablet, matched to the tablets by index.
  for (uint32_t i = 0; i < SotobaManager::TABLETS; ++i)
    bits->meshes.push_back(firstPart(
        "$LIB/player/doll/sotobaff/finsotoba" + std::to_string(i) + ".wuxm", graphicContextOf(a)));
  // A docked mesh is drawn while its tablet is free, the same test the manager uses before sending
  // that tablet.
  bits->isVisible = curry(&tabletDocked, manager.get());
  bits->setArmature(*armature);
  Animator::Renderer r = bits->create(a);
  return curry(&drawBits, std::move(bits), std::move(r));
}

}  // namespace

void addSotobaManager(PlayerBuild& build) {
  build.tablets = std::make_shared<SotobaManager>();
  // The chains level up and reset the tablets' shared level through these predicates.
  build.chains.sotobaLevel = build.tablets->level->executePredicate();
  build.chains.sotobaReset = build.tablets->level->resetPredicate();
  build.bodyExtra = createSotobaFFRenderer(build.armature, build.tablets);
}

RendererFactory createSotobaFFRenderer(std::shared_ptr<wux::video::Armature> armature,
                                       std::shared_ptr<SotobaManager> manager) {
  return curry(&bindDocked, std::move(armature), std::move(manager));
}

}  // namespace qel
