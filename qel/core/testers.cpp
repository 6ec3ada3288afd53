// Spawning at an offset and the physics testers of an animator.
#include "qel/core/animator.h"

#include <cmath>
#include <utility>

#include "wux/physics/collisionobject.h"
#include "wux/physics/convexresult.h"
#include "wux/physics/shape.h"
#include "wux/physics/world.h"

namespace qel {

using wux::base::curry;
using Spawner = Animator::Spawner;

// Offset and direction are in the animator's local frame: both are rotated to world space and the
// offset is added to the position. The starter takes the owner's group, so what it spawns collides
// as the owner does. It lives on the stack only for the spawner call.
Animator* Animator::execute(const Vector3& offset, const Vector3& direction, const Spawner& s) {
  Starter starter;
  orientation.toWorld(offset, starter.position);
  starter.position += position;
  Vector3 facing;
  orientation.toWorld(direction, facing);
  starter.orientation.lookat(facing);
  starter.group = group;
  return s(&starter);
}

namespace {

uint16_t testMask(uint16_t group, bool touchNeutral) {
  // Clears the caller's own group bits, and the neutral bit too unless touchNeutral is set.
  // Example: group 0x0002 with touchNeutral gives 0xFFFD.
  return uint16_t(~(group | (touchNeutral ? 0u : unsigned(CollisionGroup::neutral))));
}

// Shape and result are made once and kept for every call of the returned delegate.
struct SweepTester {
  Animator* animator;
  std::shared_ptr<wux::physics::Shape> shape;
  std::unique_ptr<wux::physics::ConvexResult> result;
  bool touchNeutral;
};

void sweep(SweepTester* t, Vector3 from, Vector3 to) {
  // The animator is held as a raw pointer, so the delegate must not be called once the animator is
  // gone.
  Animator* a = t->animator;
  a->world()->convexSweepTest(*t->shape, from, to, a->group, testMask(a->group, t->touchNeutral),
                              *t->result);
}

struct ContactTester {
  Animator* animator;
  std::unique_ptr<wux::physics::CollisionObject> object;
  std::unique_ptr<wux::physics::ContactTestCallback> callback;
  bool touchNeutral;
  uint16_t mask;  // fixed at creation for the offset form
};

void contactAt(ContactTester* t, const Vector3& p, uint16_t mask) {
  Animator* a = t->animator;
  t->object->setPosition(p);
  a->world()->contactTest(*t->object, a->group, mask, *t->callback);
}

void contact(ContactTester* t) {
  // The mask is recomputed from the current group on each call. The offset form uses the mask
  // stored at creation instead, so a later group change reaches this test but not contactOffset.
  contactAt(t, t->animator->position, testMask(t->animator->group, t->touchNeutral));
}

void contactOffset(ContactTester* t, Vector3 offset) {
  Animator* a = t->animator;
  Vector3 p;
  // The offset is local to the animator, rotated into world space and placed relative to its
  // current position.
  a->orientation.toWorld(offset, p);
  p += a->position;
  contactAt(t, p, t->mask);
}

std::shared_ptr<ContactTester> makeContactTester(Animator* a,
                                                 std::shared_ptr<wux::physics::Shape> shape,
                                                 bool touchNeutral) {
  return wux::base::createStruct<ContactTester>([&](ContactTester* t) {
    t->animator = a;
    // The object starts at the origin; contactAt moves it to the test point before every test.
    t->object = std::make_unique<wux::physics::CollisionObject>(
        std::move(shape), a->collisionContainer(), Vector3(0.0f, 0.0f, 0.0f));
    t->callback = std::make_unique<wux::physics::ContactTestCallback>();
    t->touchNeutral = touchNeutral;
    t->mask = testMask(a->group, touchNeutral);
  });
}

}  // namespace

Delegate<void(Vector3, Vector3)> Animator::tester(std::shared_ptr<wux::physics::Shape> shape,
                                                  bool touchNeutral) {
  auto t = wux::base::createStruct<SweepTester>([&](SweepTester* r) {
    r->animator = this;
    r->shape = std::move(shape);
    r->result = std::make_unique<wux::physics::ConvexResult>(collisionContainer());
    r->touchNeutral = touchNeutral;
  });
  return curry(&sweep, t);
}

Delegate<void()> Animator::contactTester(std::shared_ptr<wux::physics::Shape> shape,
                                         bool touchNeutral) {
  return curry(&contact, makeContactTester(this, std::move(shape), touchNeutral));
}

Delegate<void(Vector3)> Animator::contactTesterOffset(std::shared_ptr<wux::physics::Shape> shape,
                                                      bool touchNeutral) {
  return curry(&contactOffset, makeContactTester(this, std::move(shape), touchNeutral));
}
}  // namespace qel
