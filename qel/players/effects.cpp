/*
 * Builds the shared effect animators and renderer factories and wraps the effect starters around
 * two single makers. firstPart and armatureOf load mesh and armature files. The billboard, smoke,
 * ring, potion and glow makers build new animators that end with their animation. linkSE and
 * linkAnimator attach start events that play a sound or enter a second animator. The free starter
 * functions at the end all pass puffMaker or skinnedBillboardMaker, so the effects they start come
 * from the same binding.
 */
#include "qel/players/effects.h"

#include <stdexcept>
#include <utility>

#include "qel/core/combinators.h"
#include "qel/renderers/meshes.h"
#include "qel/renderers/skinnedmesh.h"
#include "wux/file/path.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/armaturefile.h"
#include "wux/video/basicmesh.h"
#include "wux/video/camera.h"
#include "wux/video/meshfile.h"
#include "wux/video/polyline.h"
#include "wux/video/texture.h"

namespace qel {

using wux::base::curry;
using wux::system::Scene;
using wux::video::Color;

std::shared_ptr<wux::video::Mesh> firstPart(std::string_view path,
                                            wux::video::GraphicContext& context) {
  // Loads the parts of the mesh file through the graphic context.
  wux::video::MeshFile::Parts parts = wux::video::MeshFile::opCall(wux::file::Path(path), context);
  // Throws when there is no part or the first part is null. Otherwise only the first part, in the
  // Parts order, is kept.
  if (parts.empty() || !parts.begin()->second)
    throw std::runtime_error(std::string(path) + ": mesh file has no part!");
  // Each call wraps the part in a new BasicMesh.
  return std::make_shared<wux::video::BasicMesh>(parts.begin()->second);
}

std::shared_ptr<wux::video::Armature> armatureOf(std::string_view path) {
  return wux::video::ArmatureFile::opCall(wux::file::Path(path));
}

RendererFactory particleEffect(ParticleShape shape, float size, float random, float life,
                               std::vector<ParticleEmitter> emitters, float emitTime, Color first,
                               Color second) {
  // The emitters are moved into one shared const vector, so every renderer of the factory reads
  // the same list.
  return particle(shape, size, random, life,
                  std::make_shared<const std::vector<ParticleEmitter>>(std::move(emitters)),
                  emitTime, first, second);
}

namespace {

wux::video::GraphicContext& contextOf(Scene* scene) { return scene->gameLoop->graphicContext(); }

// Loads the mesh through the scene's graphic context and sets its material to face the camera.
std::shared_ptr<wux::video::Mesh> billboardPart(std::string_view path, Scene* scene) {
  auto mesh = firstPart(path, contextOf(scene));
  mesh->material()->billboard = true;
  return mesh;
}

void playAtCamera(std::shared_ptr<wux::audio::Sound>& sound, Animator* a) {
  wux::video::Camera* camera = a->scene->camera();
  // Falls back to the animator's position when the scene has no camera.
  sound->play(camera != nullptr ? camera->position : a->position);
}

void startOther(Animator* other, Animator* a) {
  // Enters other with zero offset and direction (0, 1, 0) through a starter made from the
  // executing animator.
  a->execute(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f),
             curry([](Animator* o, Animator::Starter* s) { return o->enter(s); }, other));
}

}  // namespace

Animator* createSmoke(Scene* scene) {
  auto armature = armatureOf("$LIB/action/smoke/armature.wuxa");
  auto mesh = billboardPart("$LIB/action/smoke/body.wuxm", scene);
  // The terminator on "stand" ends the puff when its animation finishes.
  return Animator::create(*scene, nullptr, "stand", loadMesh(armature, MeshList{mesh}),
                          terminator(std::string("stand")));
}

Animator* createSkinnedBillboard(SkinnedBillboardSource* source, Scene* scene) {
  auto armature = armatureOf(source->armature);
  auto mesh = billboardPart(source->mesh, scene);
  // One sound object per billboard; the samples are shared by the cache.
  EventSource start;
  start.animation = "stand";
  // Frame 0.0 plays the sound at the very start of "stand".
  start.frame = 0.0;
  start.spawnerFactory = play(wux::audio::Sound(wux::file::Path(source->sound)));
  return Animator::create(*scene, nullptr, "stand", loadMesh(armature, MeshList{mesh}),
                          events({std::move(start)}), terminator(std::string("stand")));
}

Animator* createRing(float radius, float time, Color first, Color second, Scene* scene) {
  return Animator::create(*scene, nullptr, "stand", ring(radius, time, first, second),
                          terminator(SpawnerFactory()));
}

Animator* createPotionEffect(Animator* fighter) {
  // Both particle layers share randomness, life and emit time.
  constexpr float RANDOM = 0.5f, LIFE = 0.5f, T = 0.5f;
  // A fine layer of 16 emitters with size 0.3, fading from white to a blue tint.
  RendererFactory first = particleEffect(ParticleShape::shine, 0.3f, RANDOM, LIFE,
                                         tetrahedronEmitters(16, 0.2f, 8.0f, 4.0f), T,
                                         wux::video::WHITE, Color{192, 224, 255, 255});
  // A coarse layer of 8 emitters with size 0.6, half the first layer's spread and speed, fading
  // from white to a green tint.
  RendererFactory second = particleEffect(ParticleShape::shine, 0.6f, RANDOM, LIFE,
                                          tetrahedronEmitters(8, 0.1f, 4.0f, 2.0f), T,
                                          wux::video::WHITE, Color{192, 255, 224, 255});
  Animator* a = Animator::create(*fighter->scene, nullptr, "stand", pack(first, second),
                                 terminator(SpawnerFactory()));
  return linkSE(a, "$LIB/se/potion.wav");
}

Animator* createAlphaBillboard(Animator* owner, std::string_view armature, std::string_view mesh) {
  // The glow record owns the file paths and builds the renderer factory from them.
  auto glow = std::make_shared<SkinnedAlphaBillboard>();
  glow->armaturePath = std::string(armature);
  glow->meshPath = std::string(mesh);
  return Animator::create(*owner->scene, nullptr, "run", glow->factory(),
                          terminator(SpawnerFactory()));
}

namespace {

Animator::Renderer bindStreaks(std::shared_ptr<PolylineParticle>& record, std::string& texture,
                               wux::video::BlendModes blend, Animator* a) {
  // The polyline is created only at bind time, in the binding animator's scene. The record is
  // shared by every bind of the factory, so each bind sets its polyline again.
  record->polyline = wux::system::createPolyline(*a->scene);
  record->polyline->material->texture = wux::video::Texture::Cached(wux::file::Path(texture));
  record->polyline->material->blendMode = blend;
  return record->create(a);
}

}  // namespace

RendererFactory polylineParticle(std::shared_ptr<PolylineParticle> record, std::string texture,
                                 wux::video::BlendModes blend) {
  // The record, texture and blend mode are captured until the factory is bound to an animator.
  return curry(&bindStreaks, std::move(record), std::move(texture), blend);
}

Animator* linkSE(Animator* animator, std::string_view path) {
  // One sound object per linked animator, reused at each of its starts.
  auto sound = std::make_shared<wux::audio::Sound>(wux::file::Path(path));
  animator->addEvent(curry(&playAtCamera, std::move(sound)), nullptr);
  return animator;
}

Animator* linkAnimator(Animator* animator, Animator* other) {
  // other is captured by pointer; the event starts that same animator each time.
  animator->addEvent(curry(&startOther, other), nullptr);
  return animator;
}

// ---- the starters over these makers ----

// One binding each for all, so that the effects they make share their pools.
const SmokeMaker& puffMaker() {
  // A function-local static, built on the first call and then returned each time.
  static const SmokeMaker maker(&createSmoke);
  return maker;
}
const BillboardMaker& skinnedBillboardMaker() {
  static const BillboardMaker maker(&createSkinnedBillboard);
  return maker;
}

// Each starter below forwards to its overload taking a maker, passing one of the two shared
// makers.
SpawnerFactory smoke(std::optional<wux::audio::Sound> sound) {
  return smoke(puffMaker(), std::move(sound));
}
SpawnerFactory runSmoke() { return runSmoke(puffMaker()); }
SpawnerFactory avoidSmoke() { return avoidSmoke(puffMaker()); }
SpawnerFactory stampSmoke() { return stampSmoke(puffMaker()); }
SpawnerFactory hit1Effect() { return hit1Effect(skinnedBillboardMaker()); }
SpawnerFactory hit2Effect() { return hit2Effect(skinnedBillboardMaker()); }
SpawnerFactory daggerHitEffect() {
  return daggerHitEffect(skinnedBillboardMaker());
}
SpawnerFactory hissatsuEffect() { return hissatsuEffect(skinnedBillboardMaker()); }
SpawnerFactory guardEffect() { return guardEffect(skinnedBillboardMaker()); }
SpawnerFactory outEffect() { return outEffect(skinnedBillboardMaker()); }
SpawnerFactory pickEffect() { return pickEffect(skinnedBillboardMaker()); }
SpawnerFactory getEffect() { return getEffect(skinnedBillboardMaker()); }
SpawnerFactory volmitarLExplosionBillboard() {
  return volmitarLExplosionBillboard(skinnedBillboardMaker());
}

Animator::CollisionHandler showCollisionEffect(Animator* owner, SpawnerFactory effect) {
  return showCollisionEffect(owner, std::move(effect), skinnedBillboardMaker());
}

Animator::HandlerFactory createCollisionEffectViewer(SpawnerFactory effect) {
  return createCollisionEffectViewer(std::move(effect), skinnedBillboardMaker());
}

std::shared_ptr<BallTrajectory> daggerTrail(std::string_view texture) {
  // The 32 trail points all start at the origin.
  auto trail = std::make_shared<BallTrajectory>();
  trail->points.assign(32, Vector3(0.0f, 0.0f, 0.0f));
  trail->width = 0.125f;
  trail->texture = wux::video::Texture::Cached(wux::file::Path(texture));
  return trail;
}

// No hit-stop, knock-back 2.0 and attack angle 0.
void setDaggerHit(Animator* dagger) {
  dagger->attack.freeze = 0.0f;
  dagger->attack.knockback = 2.0f;
  dagger->attack.angle = 0.0f;
}

}  // namespace qel
