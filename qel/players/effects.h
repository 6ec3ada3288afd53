// qel.players effect entities: the pieces every weapon, unique weapon and
// enemy builds its visible effects from (smoke puffs, one-shot skinned
// billboards with their sound, expanding rings, the potion sparkle), the
// two links that hang a sound or a second animator on an animator's start,
// and the ready starters of the behaviours over these makers. Each maker
// builds one new animator (not entered) in a scene that owns it; callers
// start it through a pool, so one build serves every later spawn. Files
// come from the resource cache; nothing here allocates per frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qel/core/animator.h"
#include "qel/renderers/effect.h"
#include "qel/renderers/streaks.h"
#include "qel/starters/effects.h"
#include "wux/audio/sound.h"
#include "wux/video/color.h"
#include "wux/video/material.h"

namespace wux::video {
class Armature;
class GraphicContext;
class Mesh;
}  // namespace wux::video

namespace qel {

// A basic mesh over the first part of the mesh file at path; a file with no
// part is the error "<path>: mesh file has no part!".
std::shared_ptr<wux::video::Mesh> firstPart(std::string_view path,
                                            wux::video::GraphicContext& context);
// The cached armature of a file.
std::shared_ptr<wux::video::Armature> armatureOf(std::string_view path);

// A particle renderer factory over emitters built here (shared by every
// animator of the factory).
RendererFactory particleEffect(ParticleShape shape, float size, float random, float life,
                               std::vector<ParticleEmitter> emitters, float emitTime,
                               wux::video::Color first, wux::video::Color second);

// A smoke puff that plays "stand" once.
Animator* createSmoke(wux::system::Scene* scene);
// A one-shot skinned billboard: its sound at the start, gone with "stand".
Animator* createSkinnedBillboard(SkinnedBillboardSource* source, wux::system::Scene* scene);
// createSmoke as one maker (every copy one binding).
const SmokeMaker& puffMaker();
// createSkinnedBillboard as one maker (every copy one binding).
const BillboardMaker& skinnedBillboardMaker();
// A ring growing to radius over time, coloured from first to second.
Animator* createRing(float radius, float time, wux::video::Color first, wux::video::Color second,
                     wux::system::Scene* scene);
// The sparkle of a potion, with its sound at the camera.
Animator* createPotionEffect(Animator* fighter);

// A skinned additive glow over the armature and mesh files that plays
// "run" once where it starts and ends.
Animator* createAlphaBillboard(Animator* owner, std::string_view armature, std::string_view mesh);
// The renderer factory of a ribbon record: its polyline is made for the
// animator's scene with the texture and blend mode when it is bound.
RendererFactory polylineParticle(std::shared_ptr<PolylineParticle> record, std::string texture,
                                 wux::video::BlendModes blend);

// Plays the sound at the scene's camera (at the animator when the scene has
// none) at every start of the animator; returns the animator.
Animator* linkSE(Animator* animator, std::string_view path);
// Starts other at the animator's pose and group at every start of the
// animator; returns the animator.
Animator* linkAnimator(Animator* animator, Animator* other);

// The starters over these makers.
SpawnerFactory smoke(std::optional<wux::audio::Sound> sound);
SpawnerFactory runSmoke();
SpawnerFactory avoidSmoke();
SpawnerFactory stampSmoke();
SpawnerFactory hit1Effect();
SpawnerFactory hit2Effect();
SpawnerFactory daggerHitEffect();
SpawnerFactory hissatsuEffect();
SpawnerFactory guardEffect();
SpawnerFactory outEffect();
SpawnerFactory pickEffect();
SpawnerFactory getEffect();
SpawnerFactory volmitarLExplosionBillboard();
Animator::CollisionHandler showCollisionEffect(Animator* owner, SpawnerFactory effect);
Animator::HandlerFactory createCollisionEffectViewer(SpawnerFactory effect);

// The trail a thrown dagger draws: 32 points of a ribbon 0.125 wide with the
// texture at path, fed by the dagger's BallTrajectoryUpdater.
std::shared_ptr<BallTrajectory> daggerTrail(std::string_view texture);
// A thrown dagger's hit: no hit-stop, knock-back 2.0 along its flight.
void setDaggerHit(Animator* dagger);

}  // namespace qel
