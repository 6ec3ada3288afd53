// The reaction of armoured enemies to a hit through the collision rule:
// smaller hits are absorbed, and the hit that takes the life down by the
// armour starts "knockback", standing, chasing or near a player, with or
// without hit-stop, and also when the AI's attack button is down in that
// frame (an attack row then competes with the reaction).
#include <gtest/gtest.h>

#include <string>

#include "qel/core/collisiondispatcher.h"
#include "qel/enemies/enemytable.h"
#include "tests/qel/enemies/enemy_fixture.h"

namespace {

using qel::Animator;
using qel::CollisionResult;
using qel::Vector3;

class FlinchTest : public qeltest::EnemyTest {
 protected:
  // One blow of the given damage and hit-stop from behind the enemy.
  void blow(Animator* e, int32_t damage, float freeze) {
    attacker.collision.type = qel::CollisionType::attack;
    attacker.collision.blackList.clear();
    attacker.collision.result = CollisionResult::none;
    attacker.attack.damage = damage;
    attacker.attack.freeze = freeze;
    attacker.attack.knockback = 4.0f;
    attacker.position = e->position + Vector3(1.0f, 0.0f, 0.0f);
    qel::AnimatorCollisionContainer ca(&attacker), cb(e);
    Vector3 contact = e->position;
    qel::collide(&ca, &cb, &contact);
  }
  // Whether "knockback" begins within a few frames of the hit-stop's end.
  bool flinches(Animator* e, float freeze) {
    for (int i = 0; i < 4 + int(freeze * 60.0f); ++i) {
      step();
      if (animationOf(e) == "knockback") return true;
    }
    return false;
  }

  bool isIdle(Animator* e) {
    const std::string now = animationOf(e);
    return now == "stand" || now == "walk" || now == "run";
  }

  Animator attacker;
};

struct Case {
  const char* name;
  uint32_t rank;
  float freeze;
  float player;  // distance of a player in sight, 0: none (the enemy stands)
  bool button;   // its attack button is down when the reaction comes
};

constexpr Case CASES[] = {
    {"water_fairy", 3, 0.0f, 0.0f, false},  // ordinary, walks
    {"water_fairy", 3, 0.5f, 0.0f, false},  // with hit-stop
    {"fire_fairy", 3, 0.5f, 14.0f, false},  // ordinary, runs
    {"fire_fairy", 3, 0.5f, 2.0f, false},   // and attacks
    {"kovrel", 3, 0.0f, 0.0f, false},       // boss
    {"kovrel", 3, 0.5f, 14.0f, false},
    {"kovrel", 3, 0.5f, 2.0f, false},
    {"gembrol", 1, 0.5f, 0.0f, false},  // giant boss
    {"gembrol", 1, 0.5f, 3.0f, false},
    {"water_fairy", 3, 0.0f, 0.0f, true},  // the attack row is true too
    {"kovrel", 3, 0.5f, 0.0f, true},
};

TEST_F(FlinchTest, ArmouredEnemiesFlinchWhenAHitPassesTheirArmour) {
  for (const Case& k : CASES) {
    SCOPED_TRACE(std::string(k.name) + " player " + std::to_string(k.player) + " freeze " +
                 std::to_string(k.freeze));
    const qel::EnemySourceItem& item = qel::enemyKind(k.name);
    const uint32_t armour = uint32_t(qel::enemyArmour(k.rank, item, k.name));
    ASSERT_GT(armour, 0u);
    Animator* player = k.player > 0.0f ? dummyPlayer(Vector3(-k.player, 0.0f, 0.7f)) : nullptr;
    Animator* e = nullptr;
    ASSERT_NO_THROW(e = enemy(k.name, k.rank));
    enterEnemy(e, Vector3(0.0f, 0.0f, 0.0f));
    steps(30);
    for (int i = 0; i < 600 && !isIdle(e); ++i) step();
    ASSERT_TRUE(isIdle(e)) << animationOf(e);
    const uint32_t max = e->life.max;

    // Below the armour: absorbed.
    blow(e, int32_t(armour / 2), k.freeze);
    ASSERT_EQ(e->life.value, max - armour / 2);
    EXPECT_FALSE(flinches(e, k.freeze));
    // The blow that takes the life down by the armour.
    blow(e, int32_t(armour - armour / 2), k.freeze);
    e->input->buttons[0] = k.button;
    ASSERT_EQ(e->life.value, max - armour);
    EXPECT_TRUE(flinches(e, k.freeze));

    e->terminate();
    if (player) player->terminate();
    steps(2);
  }
}

}  // namespace
