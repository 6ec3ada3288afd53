/*
 * Resolves contacts between two animators and shows the damage numbers those hits produce. collide
 * puts the non-body animator first and drops any pair without exactly one body side. For pick and
 * talk it only records the result and contact on both sides. For attacks it applies the online
 * filter and the life, invincibility and blacklist checks before writing anything, then works out
 * damage, knock-back, freeze and drain, and calls both collision handlers. Each hit enters a
 * number into the scene's DamageViewerPool. The viewer's task queues a drawing each frame, and the
 * drawing counts the time down and renders through the wiring's digit renderer.
 */
#include "qel/core/collisiondispatcher.h"

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "qel/core/scenekeys.h"
#include "qel/core/wiring.h"
#include "wux/physics/dispatcher.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"

namespace qel {

using wux::base::curry;
using wux::system::Scene;

namespace {

using Result = CollisionResult;
constexpr float DIGIT_SIZE = 0.0625f;

using Dispatcher = wux::physics::CollisionDispatcher<AnimatorCollisionContainer>;
// Never destroyed at exit: its destructor would reach the dispatch entry
// point, which may already be gone by then.
Dispatcher* installed = nullptr;

// A peer drives an animator only when it has a remote record whose receive is set.
bool isRemoteDriven(const Animator* a) { return a->remote && a->remote->receive; }

bool hasSkill(const Animator* a, std::string_view skill) {
  for (const auto& s : a->skills)
    if (s == skill) return true;
  return false;
}

// Heals or hurts by a 64-bit amount, clamped into the 32-bit range first so
// that extreme attack values cannot overflow.
void addLife(Animator* a, int64_t amount) {
  // A damage of INT32_MIN negates to 2^31 in 64 bits, which clamps to INT32_MAX before
  // Capacity::add.
  if (amount > INT32_MAX) amount = INT32_MAX;
  if (amount < INT32_MIN) amount = INT32_MIN;
  a->life.add(int32_t(amount));
}

// Online, peers' attacks hit only local players, and only local players'
// attacks hit mirrored animators.
bool countsOnline(const Animator* attack, const Animator* victim) {
  const Animator* owner = attack->parent;
  // Offline play, or an attack with no parent, passes every contact.
  if (!wiring().session || owner == nullptr) return true;
  if (isRemoteDriven(owner))
    return !isRemoteDriven(victim) && victim->group == CollisionGroup::players;
  if (isRemoteDriven(victim)) return owner->group == CollisionGroup::players;
  return true;
}

}  // namespace

void installCollisionRule() {
  // The new dispatcher installs itself before the old one goes.
  auto dispatcher = std::make_unique<Dispatcher>();
  wux::physics::add(*dispatcher, &collide);
  delete installed;
  // The global takes ownership and is replaced only by the next install.
  installed = dispatcher.release();
}

void collide(AnimatorCollisionContainer* ca, AnimatorCollisionContainer* cb, Vector3* contact) {
  if (ca == nullptr || cb == nullptr || contact == nullptr) return;
  Animator* a = ca->animator;
  Animator* b = cb->animator;
  if (a == nullptr || b == nullptr) return;
  // Puts the non-body animator in a. If both are bodies, or neither is, b is not a body afterwards
  // and the contact is dropped.
  if (a->collision.type == CollisionType::body) std::swap(a, b);
  if (b->collision.type != CollisionType::body) return;

  Vector3 direction{Vector3::NOT_SET, Vector3::NOT_SET, Vector3::NOT_SET};
  int32_t damage = 0;
  double freeze = 0.0;
  int32_t result = Result::hit;

  switch (a->collision.type) {
    case CollisionType::pick: result = Result::picked; break;
    case CollisionType::talk: result = Result::talk; break;
    case CollisionType::attack: {
      // These checks return before any field is written.
      if (!countsOnline(a, b)) return;
      if (b->life.value == 0) return;
      if (b->regist.invincibility > 0.0f) return;
      if (a->collision.blackList.has(b)) return;

      // Runs from the attacker's position to the contact in the xy plane, turned by the attack
      // angle. Its z is always 0.
      Vector2 d(contact->x - a->position.x, contact->y - a->position.y);
      d = wux::math::rotate(d, a->attack.angle);
      d.normalize();
      direction = Vector3(d.x, d.y, 0.0f);

      // The damage passes through the victim's rate and truncates: rate 1/2 and attack 7 give 3.
      damage = b->regist.rate.multiply(a->attack.damage);
      if (a->scene) runDamageViewer(*a->scene, contact, damage);
      // The knock-out test compares against this value, so it fires only on the hit that takes
      // life from nonzero to 0.
      const uint32_t lifeBefore = b->life.value;
      addLife(b, -int64_t(damage));

      const Fraction rate = b->regist.rate;
      if (lifeBefore != 0 && b->life.value == 0) {
        result = Result::knockedOut;
        b->regist.knockbackRate = 1.0f;
      } else if (4 * int64_t(rate.numerator) > int64_t(rate.denominator)) {
        result = Result::hit;
      } else {
        result = Result::guarded;
        // Heals a third of the raw attack, rounded up: 10 gives 12 / 3 = 4.
        if (hasSkill(b, "krando")) addLife(b, (int64_t(a->attack.damage) + 2) / 3);
      }

      const float push = b->regist.knockbackRate;
      if (push > 0.0f) {
        const float k = a->attack.knockback;
        b->velocity = Vector3(k * direction.x * push, k * direction.y * push, k * 0.0f * push);
      }

      // A knock-out always freezes for 0.5 seconds, whatever the attack's freeze.
      freeze = result == Result::knockedOut ? 0.5 : double(a->attack.freeze);
      a->collision.freeze = float(freeze);
      if (Animator* owner = a->parent) {
        owner->collision.freeze = float(freeze);
        if (b->group != CollisionGroup::neutral) {
          // drain2 returns half the damage, rounded up (7 gives 4). drain and drainkill return an
          // eighth (7 gives 14 >> 3 = 1). Neutral victims feed no drain.
          if (hasSkill(owner, "drain2"))
            addLife(owner, (int64_t(damage) + 1) >> 1);
          else if (hasSkill(owner, "drain") || hasSkill(owner, "drainkill"))
            addLife(owner, (int64_t(damage) + 7) >> 3);
        }
      }
      // The victim keeps the negated freeze; the attacker and its owner keep the positive one.
      b->collision.freeze = float(-freeze);

      // The local copy has taken the hit already; the host applies it to its
      // own. Only its enemies take damage mails: a peer's avatar is that
      // peer's business, and its id names no enemy of the host's.
      const auto& session = wiring().session;
      // A null isHost counts as not host, so a guest sends the mail for remote-driven enemies
      // whenever the attack delegate is set.
      if (session && !(session->isHost && *session->isHost) && isRemoteDriven(b) &&
          b->group == CollisionGroup::enemies && session->attack)
        session->attack(damage, b->velocity, b->collision.freeze, int32_t(b->remote->id));
      break;
    }
    default: return;
  }

  // Results are OR-ed in, so several contacts in one step accumulate.
  a->collision.result |= result;
  b->collision.result |= result;
  b->collision.contact = *contact;
  a->collision.contact = *contact;
  b->collision.other = a;
  a->collision.other = b;

  // Only attacks reach the handlers. Each handler gets the same context, with other set to the
  // opposite animator.
  if (a->collision.type != CollisionType::attack) return;
  Animator::CollisionContext context;
  context.damage = damage;
  context.impulse = b->velocity;
  context.freeze = freeze;
  context.contact = *contact;
  context.direction = direction;
  context.result = result;
  if (a->collision.handler) {
    context.other = b;
    a->collision.handler(a, context);
  }
  if (b->collision.handler) {
    context.other = a;
    b->collision.handler(b, context);
  }
}

// ---- damage numbers ----

void DamageViewer::initialize(Scene& s) {
  scene = &s;
  material_.queue = wux::video::QUEUE_SCREEN;
  if (const auto& lookup = wiring().digitRenderer) digit = lookup(s);
  task_ = curry(&DamageViewer::execute, this);
  drawing_ = curry(&DamageViewer::draw, this);
}

void DamageViewer::enter(const Vector3* p, int32_t v) {
  // A viewer that is already scheduled keeps its one task and only has its number, point and time
  // reset.
  if (!scheduled_) {
    scheduled_ = true;
    scene->tasks.add(task_, 0);
  }
  position = *p;
  value = v;
  remaining = 1.0;
}

int32_t DamageViewer::execute(int32_t) {
  scene->draw(digit.material ? digit.material : &material_, drawing_, 0);
  // Returning -1 ends the task, and clearing scheduled_ lets the next enter add it again.
  if (isRunning()) return 0;
  scheduled_ = false;
  return -1;
}

void DamageViewer::draw() {
  // The countdown runs even when no digit renderer or camera exists, so the task still ends after
  // one second.
  remaining -= scene->gameLoop->deltaTime();
  if (!digit.draw) return;
  const wux::video::Camera* camera = scene->camera();
  if (camera == nullptr) return;
  Vector3 p = position;
  // The number rises by the time elapsed: after 0.25 seconds it sits 0.25 above its point.
  p.z = float(p.z + (1.0 - remaining));
  digit.draw(uint32_t(value), camera->toScreenPosition(p), DIGIT_SIZE, wux::video::WHITE);
}

void DamageViewerPool::initialize(Scene& scene) {
  for (auto& viewer : viewers) viewer.initialize(scene);
  next = 0;
}

void DamageViewerPool::enter(const Vector3* position, int32_t value) {
  viewers[next].enter(position, value);
  // The mask needs SIZE to be a power of two: 7 + 1 = 8, and 8 & 7 = 0.
  next = (next + 1) & (SIZE - 1);
}

DamageViewerPool& damageViewerPool(Scene& scene) {
  return *wux::system::SceneUnique<DamageViewerPool, scenekey::DAMAGE_VIEWER>::get(scene);
}

void runDamageViewer(Scene& scene, const Vector3* position, int32_t value) {
  damageViewerPool(scene).enter(position, value);
}

}  // namespace qel
