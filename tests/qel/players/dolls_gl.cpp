// The doll weapons and the grave tablets: the left doll's lasers by charge
// and skill, the "tembra" knock-back, the right doll's aim, the tablets'
// runs and beams, the full manager and the docked meshes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qel/players/dolls.h"
#include "qel/players/sotoba.h"
#include "tests/qel/players/weapon_fixture.h"

namespace {

using namespace qeltest;

class DollsTest : public WeaponTest {
 protected:
  Animator* player(int32_t damage) {
    // The doll animations last 2.0 and the tablet-shot ones 1.0. The damage given is the attack of
    // one hit.
    return owner(damage, {{"stand", 1.0},
                          {"doll_l", 2.0},
                          {"doll_r", 2.0},
                          {"doll_r1", 2.0},
                          {"shotsotoba0", 1.0},
                          {"shotsotoba1", 1.0},
                          {"shotsotoba2", 1.0}});
  }
};

TEST_F(DollsTest, LeftLasersByChargeAndSkillAndTheTembraKnockBack) {
  // Level 0 lasers reach 5 units and level 1 lasers reach 10. Damage is 10 at level 0 and 20 at
  // level 1. "hissatsu" makes level 1 deal 60 but leaves level 0 at 10. The "tembra" key halves
  // the knockback from 6 to 3.
  struct Case {
    uint32_t level;
    bool special;
    const char* unique;
    float range;  // the farthest victim hit
    int32_t damage;
    float knockback;
  } cases[] = {
      {0, false, "", 5.0f, 10, 6.0f},       {1, false, "", 10.0f, 20, 6.0f},
      {1, true, "", 10.0f, 60, 6.0f},       {0, true, "", 5.0f, 10, 6.0f},
      {0, false, "tembra", 5.0f, 10, 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + (c.special ? " special " : " ") + c.unique);
    // The near victim at 4.5 lies inside both ranges; the far one at 9.5 lies only inside the
    // 10-unit range.
    Animator* near = target(Vector3(0.0f, 4.5f, 0.7f));
    Animator* far = target(Vector3(0.0f, 9.5f, 0.7f));
    frames(4);
    Animator* a = player(10);
    if (c.special) a->skills = {"hissatsu"};
    Animator* shot = qel::createDollLLaser(c.level, c.unique, a);
    EXPECT_FLOAT_EQ(shot->attack.knockback, c.knockback);
    shot->attack.freeze = 0.0f;
    Animator::Starter s = pose(a->position);
    shot->enter(&s);
    // Damage is checked after entering, since the level and skill apply when the shot enters.
    EXPECT_EQ(shot->attack.damage, c.damage);
    for (int f = 0; f < 40 && shot->useCount > 0; ++f) frame();
    EXPECT_LT(near->life.value, 1000u);
    // The macro splits at the comma, so this compares "far was hurt" with "range exceeds 9". Only
    // the 10-unit lasers may reach 9.5.
    EXPECT_EQ(far->life.value<1000u, c.range> 9.0f);
    for (Animator* v : {near, far, a}) v->terminate();
    frames(2);
  }
}

TEST_F(DollsTest, TheAimStaysAtTheCursorPointWhenNoEnemyIsFoundAndAnEmptyCellAimsAtTheCursor) {
  Animator* a = player(1);
  // The cursor effect writes the address of its aim point into this cell when it enters.
  Vector3* cell = nullptr;
  Animator* enemy = nullptr;
  // The finder returns whatever enemy holds at the moment: null first, so no enemy is found.
  qel::EnemyFinder finder = [&enemy](Vector3) { return enemy; };
  Animator* cursor = qel::createTargetCursor(&cell, finder, a);
  a->timer.update({a->animationIndex("doll_r"), 0.0});
  ownerInput.cursor = Vector3(3.0f, 4.0f, 0.7f);
  cursor->enterWithAnimator(a);
  ASSERT_NE(cell, nullptr);
  // Moving the player's cursor after entering leaves the aim where it was.
  ownerInput.cursor = Vector3(-5.0f, 1.0f, 0.7f);
  frames(3);
  EXPECT_EQ(*cell, Vector3(3.0f, 4.0f, 0.7f)) << "the point of the moment it appeared";
  // With an enemy found the cell follows the enemy.
  enemy = target(Vector3(1.0f, 1.0f, 0.7f));
  // The same cursor effect is ended, given two frames, and entered again, this time with an enemy
  // found.
  cursor->terminate();
  frames(2);
  cursor->enterWithAnimator(a);
  // The cell now points at the enemy's own position, so the aim moves with the enemy.
  EXPECT_EQ(cell, &enemy->position);

  // A right doll whose cell was never set aims at the player's cursor.
  Vector3* empty = nullptr;
  // With a null cell and an empty unique key, entering sets the cell to the player's cursor point.
  Animator* doll = qel::createDollR("$LIB/player/doll/mithril/body.wuxm", &empty, "", a);
  ownerInput.cursor = Vector3(2.0f, 2.0f, 0.7f);
  doll->enterWithAnimator(a);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(*empty, Vector3(2.0f, 2.0f, 0.7f));
  frames(3);
}

// The unique dolls' own projectiles, each from the owner facing +y among
// targets on the line ahead: which it reaches, what one hit deals and how
// it pushes. The tembra beam flies 10 units, the inupindrel right dagger 40
// and its left dagger stays 4 units ahead, dealing half the attack unless
// charged.
TEST_F(DollsTest, TheUniqueDollProjectilesReachAndStrikeAsTheirWeaponSays) {
  // Collects the damage of each collision whose result is not none.
  struct Hits {
    std::vector<int32_t> damage;
  };
  struct Case {
    const char* name;
    std::function<Animator*(Animator*)> make;
    // Target distances ahead of the owner on +y; each list is read in the same order as the
    // victims below.
    std::vector<float> reached, missed;  // distances ahead of the owner
    int32_t damage;                      // of one hit, for an attack of 10
    float knockback;
  } cases[] = {
      {"tembra beam", &qel::createUniqueLaser, {4.5f, 9.5f}, {12.5f}, 10, 4.0f},
      {"inupindrel right", &qel::createInupindrelDaggerR, {4.5f, 9.5f, 30.0f}, {45.0f}, 10, 2.0f},
      {"inupindrel left",
       [](Animator* a) { return qel::createInupindrelDaggerL(0, a); },
       {4.0f},
       {9.0f},
       5,
       2.0f},
      {"inupindrel left charged",
       [](Animator* a) { return qel::createInupindrelDaggerL(1, a); },
       {4.0f},
       {9.0f},
       10,
       2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Animator* a = player(10);
    std::vector<std::pair<Animator*, Hits>> victims;
    // Reached targets are pushed first, so index k < reached.size() marks a target that should be
    // hit.
    for (const auto* list : {&c.reached, &c.missed})
      for (float y : *list) victims.push_back({target(Vector3(0.0f, y, 0.7f)), {}});
    // The handlers keep pointers into victims. They are taken only after every push_back, so no
    // later growth of the vector moves the elements.
    for (auto& [v, hits] : victims)
      v->collision.handler = [h = &hits](Animator*, Animator::CollisionContext ctx) {
        if (ctx.result != qel::CollisionResult::none) h->damage.push_back(ctx.damage);
      };
    frames(2);
    Animator* shot = c.make(a);
    EXPECT_FLOAT_EQ(shot->attack.knockback, c.knockback);
    EXPECT_FLOAT_EQ(shot->attack.freeze, 0.0f);
    Animator::Starter s = pose(a->position);
    shot->enter(&s);
    // Capped at 32 × 5 frames. The shot must end by itself well before that.
    for (int f = 0; f < 32 * 5 && shot->useCount > 0; ++f) frame();
    EXPECT_EQ(shot->useCount, 0) << "it ends by itself";
    for (size_t k = 0; k < victims.size(); ++k) {
      const std::vector<int32_t>& got = victims[k].second.damage;
      if (k < c.reached.size()) {
        EXPECT_FALSE(got.empty()) << "reaches " << c.reached[k];
        // Every hit deals the one-hit damage. For example, the uncharged inupindrel left dagger
        // deals 5, half of 10.
        for (int32_t d : got) EXPECT_EQ(d, c.damage) << "at " << c.reached[k];
      } else {
        EXPECT_TRUE(got.empty()) << "stops short of " << c.missed[k - c.reached.size()];
      }
    }
    for (auto& [v, hits] : victims) v->terminate();
    a->terminate();
    frames(2);
  }
}

// The left doll's charge: the full-charge glow starts with its sound once
// the charge time has passed in "doll_l", lasts while the player stays in
// it, and never shows for a player who leaves it earlier.
TEST_F(DollsTest, TheFullChargeGlowStartsAfterTheChargeTimeAndLastsWhileDollLDoes) {
  // One frame's time, used to turn frame counts into seconds.
  const double dt = loop->deltaTime();
  // Calls of the charge sound since call `from`.
  auto chargeSounds = [](size_t from) {
    int n = 0;
    for (size_t k = from; k < recording::calls.size(); ++k) {
      const auto& c = recording::calls[k];
      if (c.name != "playSound") continue;
      for (const auto& load : recording::calls)
        if (load.name == "loadSound" && load.sound == c.sound &&
            load.text.find("volmitar/l/charge.wav") != std::string::npos)
          ++n;
    }
    return n;
  };
  recording::reset();
  // Two charge times show that the glow's delay follows the value passed in.
  for (double chargeTime : {0.5, 1.0}) {
    SCOPED_TRACE(chargeTime);
    Animator* a = player(10);
    a->timer.update({a->animationIndex("doll_l"), 0.0});
    const size_t from = recording::calls.size();
    Animator* charging = qel::createDollLChargeEffect(chargeTime, a);
    const Mark before = mark();
    charging->enter(a->position);
    int charged = 0;
    // Frames run until the charge sound plays, capped at 100.
    while (chargeSounds(from) == 0 && charged < 100) {
      frame();
      ++charged;
    }
    // The sound, and so the glow, comes within 1.5 frames of the charge time.
    EXPECT_NEAR(charged * dt, chargeTime, 1.5 * dt) << "the glow starts after the charge time";
    std::vector<Animator*> started = enteredSince(before);
    // Apart from the charge effect itself, exactly one animator entered: the glow.
    std::erase(started, charging);
    ASSERT_EQ(started.size(), 1u);
    Animator* glow = started.front();
    frames(20);
    EXPECT_GT(glow->useCount, 0) << "it lasts while doll_l does";
    EXPECT_EQ(chargeSounds(from), 1);
    // Leaving "doll_l" for "stand" ends both the glow and the charge effect within two frames.
    a->timer.update({a->animationIndex("stand"), 0.0});
    frames(2);
    EXPECT_EQ(glow->useCount, 0) << "it ends with doll_l";
    EXPECT_EQ(charging->useCount, 0);
    a->terminate();
    frames(2);
  }
  // Left before the charge time: no glow.
  Animator* a = player(10);
  a->timer.update({a->animationIndex("doll_l"), 0.0});
  const size_t from = recording::calls.size();
  Animator* charging = qel::createDollLChargeEffect(1.0, a);
  charging->enter(a->position);
  // The player leaves "doll_l" after 0.5 s of a 1.0 s charge, and then a further second passes.
  frames(int(0.5 / dt));
  a->timer.update({a->animationIndex("stand"), 0.0});
  frames(int(1.0 / dt));
  EXPECT_EQ(chargeSounds(from), 0);
  EXPECT_EQ(charging->useCount, 0);
}

class TabletsTest : public DollsTest {
 protected:
  // Each test starts with a fighter in "shotsotoba1" and a fresh manager. Its launcher is built
  // for that fighter, and its aim cell points at a spot 10 units ahead.
  void SetUp() override {
    DollsTest::SetUp();
    fighter = player(10);
    fighter->timer.update({fighter->animationIndex("shotsotoba1"), 0.0});
    manager = std::make_shared<qel::SotobaManager>();
    launch = manager->factory()(fighter);
    aim = Vector3(0.0f, 10.0f, 0.7f);
    *manager->target = &aim;
  }
  Animator* fighter = nullptr;
  std::shared_ptr<qel::SotobaManager> manager;
  qel::Spawner launch;
  Vector3 aim;
};

TEST_F(TabletsTest, SixTabletsDockSideBySideAndASeventhShotDoesNothing) {
  // Slots 0 to 5 start free; index 6, past the last slot, counts as not free.
  for (uint32_t i = 0; i < qel::SotobaManager::TABLETS; ++i) EXPECT_TRUE(manager->isFree(i));
  EXPECT_FALSE(manager->isFree(6));
  std::vector<Animator*> out;
  // Six launches fill the slots in order, each returning a tablet.
  for (int i = 0; i < 6; ++i) {
    Animator::Starter s = pose(Vector3(0.0f, 0.0f, 1.0f));
    out.push_back(launch(&s));
    ASSERT_NE(out.back(), nullptr);
  }
  // Slot i starts (5 − i) quarter units along the starter's left (−right).
  for (uint32_t i = 0; i < 6; ++i) {
    // Slot 0 starts at x = −1.25 and slot 5 at x = 0, all on the starter's line.
    EXPECT_NEAR(out[i]->position.x, -0.25f * float(5 - i), 1e-5) << i;
    EXPECT_NEAR(out[i]->position.y, 0.0f, 1e-5) << i;
    EXPECT_FALSE(manager->isFree(i));
  }
  Animator::Starter s = pose(Vector3(0.0f, 0.0f, 1.0f));
  // With every slot taken, a seventh launch returns null.
  EXPECT_EQ(launch(&s), nullptr);
}

TEST_F(TabletsTest, ATabletRunsThreeTimesFiringABeamAfterEachThenReturns) {
  const Mark before = mark();
  Animator::Starter s = pose(fighter->position);
  Animator* tablet = launch(&s);
  ASSERT_NE(tablet, nullptr);
  const int32_t run = tablet->timer.indexOf("run");
  const int32_t shot = tablet->timer.indexOf("shot");
  int runs = 0, shots = 0;
  int32_t last = tablet->timer.position.index;
  // Only changes of animation are counted, so a run or shot lasting many frames counts once. The
  // loop is capped at 32 × 20 frames.
  for (int f = 0; f < 32 * 20 && tablet->useCount > 0; ++f) {
    frame();
    const int32_t now = tablet->timer.position.index;
    if (now != last) {
      runs += now == run ? 1 : 0;
      shots += now == shot ? 1 : 0;
      last = now;
    }
  }
  EXPECT_EQ(tablet->useCount, 0) << "back and fallen";
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(shots, 3);
  int beams = 0;
  for (Animator* b : enteredSince(before)) {
    // A beam is told apart as a child of the fighter, other than the tablet, with a "run"
    // animation and a single length of 0.375.
    if (b->parent == fighter && b->timer.indexOf("run") >= 0 && b != tablet &&
        b->timer.lengths.size() == 1 && std::abs(b->timer.lengths[0] - 0.375) < 1e-9)
      ++beams;
  }
  EXPECT_GE(beams, 1) << "pooled beams";
  // Slot 0 is free again once the tablet has returned.
  EXPECT_TRUE(manager->isFree(0)) << "docked again";
}

TEST_F(TabletsTest, AnEmptyAimCellAimsAtTheOwnersCursor) {
  *manager->target = nullptr;
  ownerInput.cursor = Vector3(4.0f, 6.0f, 0.7f);
  Animator::Starter s = pose(fighter->position);
  ASSERT_NE(launch(&s), nullptr);
  ASSERT_NE(*manager->target, nullptr);
  EXPECT_EQ(**manager->target, Vector3(4.0f, 6.0f, 0.7f));
  frames(64);
}

TEST_F(TabletsTest, ChargedBeamsDealTheFullAttackUnchargedHalf) {
  for (int32_t level : {0, 1}) {
    // The level is set directly on the manager's shared level, which the beam reads when it
    // enters.
    manager->level->level = level;
    Animator* beam = qel::createSotobaBeam(manager->level.get(), fighter);
    Animator::Starter s = pose(fighter->position);
    beam->enter(&s);
    // Uncharged deals half of 10 and charged the full 10. Freeze goes from 1/30 to 4/30 and
    // knockback from 4 to 6.
    EXPECT_EQ(beam->attack.damage, level ? 10 : 5) << level;
    EXPECT_FLOAT_EQ(beam->attack.freeze, level ? 4.0f / 30.0f : 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(beam->attack.knockback, level ? 6.0f : 4.0f);
    frames(20);
  }
}

}  // namespace
