/*
 * Builds the talk trigger and the turn of a touched partner. The trigger is a sphere collision
 * object that follows its animator through motionSetter and is in the world only between the
 * animator's enter and leave events.
 */
#include "qel/updaters/guiupdaters.h"

#include <cmath>
#include <memory>

#include "qel/core/combinators.h"
#include "qel/core/units.h"
#include "wux/physics/collisionobject.h"
#include "wux/physics/shape.h"
#include "wux/physics/world.h"

namespace qel {

using wux::base::curry;
using Context = Animator::Context;
using Updater = Animator::Updater;

namespace {

constexpr float TALK_RADIUS = 2.0f;

void enterTalk(wux::physics::CollisionObject* object, Animator* a) {
  object->setPosition(a->position);
  object->enter(*a->world(), CollisionGroup::triggers, CollisionGroup::signboards);
}
void leaveTalk(wux::physics::CollisionObject* object, Animator*) { object->leave(); }
void followTalker(wux::physics::CollisionObject* object, Animator* a) {
  object->setPosition(a->position);
}

int32_t clearContacts(int32_t, Animator* a, Context*) {
  // Emptying the black list each frame lets the same partner be reported again in every frame of
  // contact.
  a->collision.blackList.clear();
  return 1;
}

Updater bindTalk(Animator* a) {
  // Replaces the animation table with the single animation talk, of length 1, and makes it the
  // start animation.
  a->timer.indices.clear();
  a->timer.lengths.assign(1, 1.0);
  a->timer.indices.emplace("talk", 0);
  a->startAnimation = "talk";
  a->collision.type = CollisionType::talk;
  a->attack.freeze = 0.0f;
  auto object = std::make_shared<wux::physics::CollisionObject>(
      std::make_shared<wux::physics::SphereShape>(TALK_RADIUS), a->collisionContainer(),
      Vector3(0.0f, 0.0f, 0.0f));
  a->addEvent(curry(&enterTalk, object), curry(&leaveTalk, object));
  a->motionSetter = curry(&followTalker, object);
  return curry(&clearContacts);
}

int32_t turnToTalker(int32_t, Animator* a, Context* c) {
  Animator* other = a->collision.other;
  // While no partner is touching, nothing turns.
  if (other == nullptr) return 0;
  Vector3 d = other->position - a->position;
  d.z = 0.0f;
  d.normalize();
  a->orientation.lookat(d, float(c->dt * PI));
  return 0;
}

}  // namespace

Animator::UpdaterFactory talk() { return curry(&bindTalk); }

Animator::UpdaterFactory lookTalker() { return pass(Updater(curry(&turnToTalker))); }

}  // namespace qel
