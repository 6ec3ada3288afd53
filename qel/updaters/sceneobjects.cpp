/*
 * Builds updaters and physics bindings for scene objects: stair triggers, signboard bodies, fades,
 * voices, smoke trails, bouncing and picked items, and the pick zone. Each public factory returns
 * an UpdaterFactory whose bind function runs once per animator. It makes the collision objects,
 * sounds or spawner, and attaches enter and leave events so that the objects join and quit the
 * animator's world with it. It then curries a per-frame step with that state. The steps only read
 * the timer and move, colour or test what was bound.
 */
#include "qel/updaters/sceneobjects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/input.h"
#include "qel/core/units.h"
#include "qel/state/characters.h"
#include "wux/physics/collisionobject.h"
#include "wux/physics/rigidbody.h"
#include "wux/physics/shape.h"
#include "wux/physics/world.h"
#include "wux/system/scene.h"
#include "wux/video/color.h"
#include "wux/video/mesh.h"

namespace qel {

using wux::base::curry;
using wux::physics::CollisionObject;
using wux::physics::RigidBody;
using wux::physics::SphereShape;
using Context = Animator::Context;
using Updater = Animator::Updater;
using UpdaterFactory = Animator::UpdaterFactory;

namespace {

constexpr double TWO_PI = 2.0 * PI;
constexpr float ZONE_RADIUS = 0.5f;  // items, pick zones and signboards
constexpr float ITEM_HEIGHT = 0.7f;

// ---- stairs ----

bool inside(StairShape shape, float radius, const Vector3& p, const Vector3& w) {
  if (shape == StairShape::circle) return radius * radius >= (p - w).square();
  return std::abs(p.x - w.x) < radius && std::abs(p.y - w.y) < radius;
}

// Outside what the zone covers seen from above: a fighter that only settles
// or falls into a circle's sphere has not stepped off it.
bool offFootprint(StairShape shape, float radius, const Vector3& p, const Vector3& w) {
  // Example: radius 0.5, fighter 0.45 away along the ground and 0.3 above; its distance of about
  // 0.54 is outside the sphere, yet 0.45 is on the footprint, so the zone is not rearmed.
  if (shape == StairShape::circle) {
    const float dx = p.x - w.x, dy = p.y - w.y;
    return dx * dx + dy * dy > radius * radius;
  }
  return !inside(shape, radius, p, w);
}

// ---- collision zones ----

std::shared_ptr<CollisionObject> zoneObject(Animator* a) {
  // One sphere of radius 0.5 at the animator's origin, made at bind time and reused on every entry
  // into the world.
  return std::make_shared<CollisionObject>(std::make_shared<SphereShape>(ZONE_RADIUS),
                                           a->collisionContainer(), Vector3(0.0f, 0.0f, 0.0f));
}

void leaveZone(CollisionObject* object, Animator*) { object->leave(); }

void boardEnter(RigidBody* body, Animator* a) {
  a->group = CollisionGroup::signboards;
  body->setPosition(a->position + Vector3(0.0f, 0.0f, 0.5f));
  body->enter(*a->world(), CollisionGroup::signboards,
              uint16_t(~(CollisionGroup::neutral | CollisionGroup::signboards)));
}

void boardLeave(RigidBody* body, Animator*) { body->leave(); }

int32_t idle(int32_t, Animator*, Context*) { return 1; }

Updater bindBoard(Animator* a) {
  // The body is attached once here; the returned updater does nothing per frame.
  addBoardCollisionObject(a);
  return curry(&idle);
}

// ---- fades ----

int32_t fadeStep(wux::video::Mesh* mesh, bool colour, int32_t, Animator* a, Context*) {
  const double t = a->timer.position.time;
  const double length = a->timer.length(a->timer.position.index);
  double k;
  // k runs from 0 to 1 over the first 0.5 s and from 1 to 0 over the last 0.5 s. For example, t
  // 0.25 gives byte 127, and t 2.8 of a 3 s animation gives k 0.4 and byte 102. The start ramp
  // wins when the animation is shorter than a second.
  if (t < 0.5) {
    k = t / 0.5;
  } else if (length < t + 0.5) {
    k = (length - t) / 0.5;
  } else {
    mesh->material()->color = wux::video::WHITE;
    return 1;
  }
  // Clamped: a time before the start or past the end must not wrap a byte.
  const auto b = uint8_t(std::clamp(std::trunc(k * 255.0), 0.0, 255.0));
  // Colour true fades the RGB from black; false fades the alpha.
  mesh->material()->color =
      colour ? wux::video::Color{b, b, b, 255} : wux::video::Color{255, 255, 255, b};
  return 1;
}

// ---- voices ----

struct Voices {
  std::vector<std::optional<wux::audio::Sound>> sounds;  // by animation index
};

int32_t voiceStep(Voices* v, int32_t, Animator* a, Context*) {
  // Plays only in the frame an animation starts; an index outside the table, or one without a
  // file, stays silent.
  if (!a->timer.changed) return 1;
  const int32_t i = a->timer.position.index;
  if (i >= 0 && size_t(i) < v->sounds.size() && v->sounds[size_t(i)])
    v->sounds[size_t(i)]->play(a->position);
  return 1;
}

Updater bindVoice(const std::string& character, Animator* a) {
  auto voices = std::make_shared<Voices>();
  // An unknown name leaves the table empty, so voiceStep never plays.
  if (findCharacter(character) == nullptr) {
    std::fprintf(stderr, "qel.updaters: \"%s\" is no character of the roster; no voice\n",
                 character.c_str());
  } else {
    // One slot per animation, filled for each named index in range; the sounds are made here, not
    // per frame.
    voices->sounds.resize(a->timer.lengths.size());
    for (const auto& [name, index] : a->timer.indices)
      if (index >= 0 && size_t(index) < voices->sounds.size())
        voices->sounds[size_t(index)].emplace(
            wux::file::Path("$LIB/voice/" + character + "/" + name + ".wav"));
  }
  return curry(&voiceStep, voices);
}

// ---- smoke ----

struct SmokeTrail {
  wux::audio::Sound sound;
  Animator::SpawnerFactory factory;
  Animator::Spawner spawner;
  double timer = 0.0;
};

constexpr double SMOKE_INTERVAL = 1.0 / 15.0;

int32_t smokeStep(SmokeTrail* s, int32_t, Animator* a, Context* c) {
  if (a->timer.changed) s->sound.play(a->position);
  // The first call puffs at once. After that the timer counts down by dt, and a puff fires when it
  // reaches zero or less, then restarts at 1/15 s.
  if (s->timer <= 0.0) {
    a->execute(Vector3(0.0f, 0.0f, -0.5f), Vector3(0.0f, 1.0f, 0.0f), s->spawner);
    s->timer = SMOKE_INTERVAL;
  } else {
    s->timer -= c->dt;
  }
  return 0;
}

// The smoke is bound as the timed event of a puff every SMOKE_INTERVAL
// would be (the owner's timer standing at that time), so the smoke starter
// makes its pool with the puffs the trail keeps in the air.
Updater bindSmoke(wux::audio::Sound& sound, Animator::SpawnerFactory& smoke, Animator* a) {
  const Animator::Timer::Position kept = a->timer.position;
  a->timer.position.time = SMOKE_INTERVAL;
  Animator::Spawner spawner = smoke(a);
  // Restoring the position leaves the owner's animation where it was before binding.
  a->timer.position = kept;
  auto s = std::make_shared<SmokeTrail>(SmokeTrail{sound, smoke, std::move(spawner), 0.0});
  return curry(&smokeStep, s);
}

// ---- drops ----

void itemEnter(CollisionObject* object, Animator* a) {
  object->setPosition(a->position);
  object->enter(*a->world(), CollisionGroup::items, CollisionGroup::triggers);
}

void itemFollow(CollisionObject* object, Animator* a) { object->setPosition(a->position); }

int32_t jumpStep(int32_t, Animator* a, Context*) {
  const double p = a->timer.progress();
  // A parabola in progress p: p 0 and 1 give 0.7, and p 0.5 gives 0.7 + 8 × 0.25 = 2.7. The spin
  // angle makes one full turn.
  a->position.z = float(double(ITEM_HEIGHT) + 8.0 * (0.25 - (p - 0.5) * (p - 0.5)));
  a->orientation = *wux::math::getBillboardOrientation(float(p * TWO_PI));
  return 1;
}

Updater bindJump(Animator* a) {
  auto object = zoneObject(a);
  // The zone follows every move through motionSetter, and it enters and leaves the world with the
  // animator.
  a->motionSetter = curry(&itemFollow, object);
  a->addEvent(curry(&itemEnter, object), curry(&leaveZone, object));
  return curry(&jumpStep);
}

int32_t landStep(int32_t, Animator* a, Context*) {
  a->position.z = ITEM_HEIGHT;
  a->orientation = wux::math::Orientation();
  return 1;
}

int32_t pickStep(int32_t, Animator* a, Context* c) {
  // The other party is the pick zone, whose parent is the player it belongs to; without one the
  // item only spins.
  const Animator* zone = a->collision.other;
  if (const Animator* picker = zone != nullptr ? zone->parent : nullptr) {
    // moveTo covers at most 10 × dt; on arrival, setting the time to the length ends the
    // animation.
    if (a->position.moveTo(picker->position, float(10.0 * c->dt)))
      c->position.time = a->timer.length(c->position.index);
  }
  a->orientation = *wux::math::getBillboardOrientation(float(a->timer.progress() * TWO_PI));
  return 1;
}

// ---- pick zone ----

void pickEnter(CollisionObject* object, Animator* a) {
  object->setPosition(a->input->cursor);
  object->enter(*a->world(), CollisionGroup::triggers, CollisionGroup::items);
}

void pickFollow(CollisionObject* object, Animator* a) { object->setPosition(a->input->cursor); }

int32_t pickZoneStep(int32_t, Animator* a, Context*) {
  // Clearing the black list each frame lets an item already touched be reported again in every
  // frame of contact.
  a->collision.blackList.clear();
  return 1;
}

Updater bindPick(Animator* a) {
  // Checked at bind time, since pickEnter and pickFollow read the cursor through a->input.
  if (a->input == nullptr) throw std::invalid_argument("itemPick: the animator has no input!");
  a->collision.type = CollisionType::pick;
  a->attack.freeze = 0.0f;
  auto object = zoneObject(a);
  a->addEvent(curry(&pickEnter, object), curry(&leaveZone, object));
  a->motionSetter = curry(&pickFollow, object);
  return curry(&pickZoneStep);
}

}  // namespace

// ---- stairs ----

Updater StairUpdater::create(Animator* a) {
  if (watched == nullptr) throw std::invalid_argument("StairUpdater: nothing to watch!");
  if (!event) throw std::invalid_argument("StairUpdater: no event!");
  // The timer's table is replaced, not extended: whatever the animator loaded, "stand" becomes
  // index 0 with length 1.
  a->timer.indices.clear();
  a->timer.lengths.assign(1, 1.0);
  a->timer.indices.emplace("stand", 0);
  a->startAnimation = "stand";
  // shared_from_this throws unless a shared_ptr already holds this updater.
  return curry(&StairUpdater::execute, shared_from_this());
}

int32_t StairUpdater::execute(int32_t, Animator* a, Context*) {
  // Nothing fires or rearms while the scene fades out.
  if (a->scene->fadingOut) return 1;
  const Animator* w = *watched;
  if (w == nullptr) return 1;
  if (inside(shape, radius, a->position, w->position)) {
    // Fires in each frame inside while armed; this method only rearms, once the watched animator
    // is off the footprint.
    if (armed) event();
  } else if (!armed && offFootprint(shape, radius, a->position, w->position)) {
    armed = true;
  }
  return 1;
}

// ---- signboards ----

Animator* addBoardCollisionObject(Animator* a) {
  auto body = std::make_shared<RigidBody>(0.0f, nullptr, std::make_shared<SphereShape>(ZONE_RADIUS),
                                          a->collisionContainer(), Vector3(0.0f, 0.0f, 0.0f));
  a->collision.type = CollisionType::body;
  // The body is made once per call and enters and leaves the world through boardEnter and
  // boardLeave.
  a->addEvent(curry(&boardEnter, body), curry(&boardLeave, body));
  return a;
}

UpdaterFactory boardController() { return curry(&bindBoard); }

// ---- effects ----

UpdaterFactory fadeOut(std::shared_ptr<wux::video::Mesh> mesh, bool colour) {
  // Refused at build time, because fadeStep dereferences the mesh every frame.
  if (!mesh) throw std::invalid_argument("fadeOut: no mesh!");
  return pass(Updater(curry(&fadeStep, std::move(mesh), colour)));
}

UpdaterFactory playVoice(std::string_view character) {
  return curry(&bindVoice, std::string(character));
}

UpdaterFactory smokeGenerator(wux::audio::Sound sound, Animator::SpawnerFactory smoke) {
  // An empty factory is refused here, since bindSmoke calls it.
  if (!smoke) throw std::invalid_argument("smokeGenerator: no smoke!");
  return curry(&bindSmoke, std::move(sound), std::move(smoke));
}

// ---- drops ----

UpdaterFactory dropJumpMotion() { return curry(&bindJump); }

UpdaterFactory dropLandMotion() { return pass(Updater(curry(&landStep))); }

UpdaterFactory pickMotion() { return pass(Updater(curry(&pickStep))); }

UpdaterFactory itemPick() { return curry(&bindPick); }

}  // namespace qel
