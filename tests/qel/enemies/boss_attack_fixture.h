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
};

}  // namespace qeltest
