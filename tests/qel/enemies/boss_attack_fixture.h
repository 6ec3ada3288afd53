// Shared by the boss attack tests: a boss standing still as a puppet, the
// animators a spawn started, and ground targets whose hits are counted from
// their life.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "tests/qel/enemies/enemy_fixture.h"

namespace qeltest {

class BossAttackTest : public EnemyTest {
 protected:
  // A boss standing still at the origin: no AI, facing +y.
  Animator* puppet(const std::string& name) {
    fighters->online = true;
    fighters->enemies->drivesEnemies = false;
    Animator* e = enterEnemy(enemy(name, 0), Vector3(0, 0, 0));
    step();
    return e;
  }
  void play(Animator* boss, const char* animation) {
    boss->timer.position = {boss->timer.indexOf(animation), 0.0};
  }
  Animator* enterAt(Animator* a, Animator* boss) {
    Animator::Starter s;
    s.position = boss->position;
    s.orientation = boss->orientation;
    s.group = boss->group;
    return a->enter(&s);
  }
  std::vector<Animator*> all() {
    std::vector<Animator*> list;
    for (const auto& a : qel::animatorRegistry(*scene).animators) list.push_back(a.get());
    return list;
  }
  // The animators in use now.
  std::vector<Animator*> inUse() {
    std::vector<Animator*> list;
    for (const auto& a : qel::animatorRegistry(*scene).animators)
      if (a->useCount > 0) list.push_back(a.get());
    return list;
  }
  // An attack's entities come from pools its boss's binding made
  // beforehand: what an attack started is what entered at a frame since a
  // mark, whether made for it or taken from a pool (the frames run through
  // step()). Listed in the order they entered.
  struct Mark {
    size_t entered = 0;
  };
  Mark mark() {
    wasInUse_ = inUse();
    return {entered_.size()};
  }
  std::vector<Animator*> startedSince(const Mark& m) const {
    std::vector<Animator*> out;
    for (size_t i = m.entered; i < entered_.size(); ++i) out.push_back(entered_[i]);
    return out;
  }
  void step() {
    EnemyTest::step();
    std::vector<Animator*> now = inUse();
    for (Animator* a : now)
      if (std::find(wasInUse_.begin(), wasInUse_.end(), a) == wasInUse_.end()) entered_.push_back(a);
    wasInUse_ = std::move(now);
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) step();
  }
  Animator* added(const std::vector<Animator*>& before) {
    for (Animator* a : all())
      if (std::find(before.begin(), before.end(), a) == before.end()) return a;
    return nullptr;
  }
  // A target on the ground; its hits are the frames in which its life drops.
  struct Target {
    Animator* body = nullptr;
    uint32_t life = 0;
    int hits = 0;
    Vector3 knock;  // velocity given by the first hit
  };
  Target target(Vector3 at) {
    at.z = 0.0f;  // standing on the ground
    Animator* a = dummyPlayer(at);
    return {a, a->life.value, 0, {}};
  }
  static void watch(Target& t) {
    if (t.body->life.value < t.life) {
      if (t.hits++ == 0) t.knock = t.body->velocity;
    }
    t.life = t.body->life.value;
  }

 private:
  std::vector<Animator*> wasInUse_;
  std::vector<Animator*> entered_;
};

}  // namespace qeltest
