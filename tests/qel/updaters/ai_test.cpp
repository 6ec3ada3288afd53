// Partner and enemy AI: the input they write in the situations the game
// meets (following, fighting, circling, dagger points, doll aim; enemy
// targets, the special's coin, attack range, off-screen chasing) and a
// closed loop of a partner running on a real floor.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/input.h"
#include "qel/updaters/enemyai.h"
#include "qel/updaters/movement.h"
#include "qel/updaters/partnerai.h"
#include "tests/support/behaviour_harness.h"
#include "wux/video/camera.h"

namespace {

using namespace behaviour;
using qel::AI;
using qel::Animator;

using Type = qel::Equipment::Type;
constexpr Type SWORD = Type::sword, BOW = Type::bow, DAGGER = Type::dagger, DOLL = Type::doll;
// Each animation is given as a name and its length in seconds. The partner AI looks up "dagger_r",
// "dagger_r1", "doll_r" and "doll_r1" by name, and the last test shows it can do without those
// four but not without "run".
const std::vector<Animation> PARTNER_TABLE{{"stand", 1.0},  {"run", 1.0},      {"avoid", 0.5},
                                           {"attack", 1.0}, {"dagger_r", 1.0}, {"dagger_r1", 1.0},
                                           {"doll_r", 1.0}, {"doll_r1", 1.0}};

// Reads the button state the AI wrote into the shared Input; b is a button index such as
// Input::attack, or 0 to 3 in the loop that checks every button.
bool pressed(const Input* in, int b) { return in->buttons[b]; }

// Each test gets a leader and an enemy with no updaters, so neither moves unless the test moves
// it. It also gets a partner driven by a transition hook and then the AI under test.
class PartnerTest : public testing::Test {
 protected:
  BehaviourScene bench;
  Animator* leader = nullptr;
  Animator* enemy = nullptr;
  Animator* partner = nullptr;
  Input* in = nullptr;
  std::shared_ptr<AI> ai;
  // The test sets this before a frame. The transition updater moves the partner to animation
  // pending at time 0, then resets it to -1, so it takes effect for that one frame only.
  int32_t pending = -1;  // an animation a transition starts in the next frame

  // May be called more than once in a test. Each call makes fresh animators on the same bench and
  // replaces ai, so assertions after a rebuild see only the newest partner.
  void build(Type weapon, std::vector<Animation> table = PARTNER_TABLE) {
    leader = bench.make(animations({{"stand", 1.0}}), {});
    leader->enter(Vector3(1.0f, 0.0f, 0.0f));
    enemy = bench.make(animations({{"stand", 1.0}}), {});
    enemy->enter(Vector3(0.0f, 10.0f, 0.0f));
    enemy->orientation.front = Vector3(0.0f, 1.0f, 0.0f);  // facing away from the partner
    // The enemy finder ignores the position it is given. It returns the enemy only while the
    // enemy's useCount is non-zero, so terminate() leaves the AI with no enemy.
    ai = std::make_shared<AI>(
        weapon, [this]() { return leader; },
        [this](Vector3) -> Animator* { return enemy && enemy->useCount ? enemy : nullptr; });
    UpdaterFactory transition = pass(Updater([this](int32_t, Animator*, Context* c) -> int32_t {
      if (pending >= 0) c->position = {pending, 0.0};
      pending = -1;
      return 0;
    }));
    // Binds the AI's updater, created for this animator, into an Updater so that execute runs on
    // every frame.
    UpdaterFactory mind = [this](Animator* a) -> Updater {
      return wux::base::curry(&qel::IUpdater::execute, ai->initialize(a));
    };
    in = bench.input();
    // No movement updater is installed, so the partner stays at the origin and each test reads
    // only the cursor and buttons the AI writes.
    partner = bench.make(animations(std::move(table)), {transition, mind}, in);
    partner->enter(Vector3(0.0f, 0.0f, 0.0f));
  }
  // Animation index by name in the partner's timer; tests use it to force the current animation.
  int32_t index(const char* name) { return partner->timer.indexOf(name); }
};

TEST_F(PartnerTest, FollowsTheLeaderAndStopsWithinThreeUnits) {
  build(SWORD);
  enemy->terminate();
  bench.frame();
  // Each row gives where the leader stands and whether the partner should stop there.
  const struct {
    Vector3 leaderAt;
    bool stops;
  } table[] = {{Vector3(10.0f, 0.0f, 0.0f), false},
               {Vector3(2.9f, 0.0f, 0.0f), true},
               {Vector3(3.0f, 0.0f, 0.0f), false}};
  for (auto row : table) {
    leader->position = row.leaderAt;
    bench.frame();
    EXPECT_EQ(ai->mode, AI::follow);
    EXPECT_EQ(in->cursor, row.stops ? partner->position : leader->position) << row.leaderAt.x;
  }
}

// The enemy starts 10 units ahead, so the partner fights. The leader is then placed 19.9 and then
// 20.0 units from the partner, which has not moved; the second placement switches the partner to
// follow.
TEST_F(PartnerTest, FightsNearTheLeaderAndLeavesAtTwentyUnits) {
  build(SWORD);
  bench.frame();
  EXPECT_EQ(ai->mode, AI::fight);
  EXPECT_EQ(in->cursor, enemy->position);
  leader->position = Vector3(0.0f, -19.9f, 0.0f);
  bench.frame();
  EXPECT_EQ(ai->mode, AI::fight);
  leader->position = Vector3(0.0f, -20.0f, 0.0f);
  bench.frame();
  EXPECT_EQ(ai->mode, AI::follow);
  EXPECT_EQ(in->cursor, leader->position);
}

TEST_F(PartnerTest, NeverFightsWithoutDamageOrWithAWeaponOfNoRange) {
  build(SWORD);
  // Zero attack damage keeps the partner in follow even though an enemy is near.
  partner->attack.damage = 0;
  bench.frames(3);
  EXPECT_EQ(ai->mode, AI::follow);

  // Stderr capture starts before the ring build, so only reports from that build and the sword
  // rebuild are collected. The sword build is checked to add nothing.
  testing::internal::CaptureStderr();
  build(Type::ring);  // an accessory: no weapon range
  bench.frames(3);
  build(SWORD);  // only the bad one reports
  const std::string report = testing::internal::GetCapturedStderr();
  // The report names the weapon type by its number. The test expects the ring to appear as 8, and
  // expects no mention of type 0.
  EXPECT_NE(report.find("partner weapon type 8"), std::string::npos) << report;
  EXPECT_EQ(report.find("type 0"), std::string::npos) << report;
}

// Each row rebuilds and places the leader on the partner so the partner fights. The sword reaches
// 2.0 but not 2.1, and the bow reaches 20.0 but not 20.5.
TEST_F(PartnerTest, AttacksWithinItsRange) {
  const struct {
    Type weapon;
    float distance;
    bool attacks;
  } table[] = {{SWORD, 2.0f, true}, {SWORD, 2.1f, false}, {BOW, 20.0f, true}, {BOW, 20.5f, false}};
  for (auto row : table) {
    build(row.weapon);
    enemy->position = Vector3(0.0f, row.distance, 0.0f);
    leader->position = Vector3(0.0f, 0.0f, 0.0f);
    bench.frame();
    EXPECT_EQ(pressed(in, Input::attack), row.attacks) << int(row.weapon) << " at " << row.distance;
  }
}

// The enemy is 1.5 units away and faces the partner (front -x). The partner, held in "run", is
// expected to aim at (1,2,0) beside the enemy and to evade rather than attack.
TEST_F(PartnerTest, CirclesAFacingEnemyAndFlipsSidesWhenStuck) {
  build(SWORD);
  enemy->position = Vector3(1.5f, 0.0f, 0.0f);
  enemy->orientation.front = Vector3(-1.0f, 0.0f, 0.0f);
  partner->timer.position = {index("run"), 0.0};
  bench.frame();
  EXPECT_EQ(in->cursor, Vector3(1.0f, 2.0f, 0.0f));
  EXPECT_TRUE(pressed(in, Input::evade));
  EXPECT_FALSE(pressed(in, Input::attack));
  // Motionless in a running animation: after half a second the side flips.
  int flippedAt = 0;
  for (int f = 2; f <= 40 && flippedAt == 0; ++f) {
    // The run animation is reset to time 0 each frame, so the partner never moves or advances.
    // That stuck state is what makes the side flip.
    partner->timer.position = {index("run"), 0.0};
    bench.frame();
    if (ai->side) flippedAt = f;
  }
  // Together with the next line, the flip must come on frame 30, 31 or 32. Afterwards the cursor
  // mirrors to (1,-2,0).
  EXPECT_GE(flippedAt, 30);
  EXPECT_LE(flippedAt, 32);
  EXPECT_EQ(in->cursor, Vector3(1.0f, -2.0f, 0.0f));
}

// In its "attack" animation the bow partner aims straight at the enemy and fires. Once it is back
// in "stand", it circles to (1,2,0) without evading, because the enemy is 5 units away.
TEST_F(PartnerTest, ABowCirclesOnlyWhileFreeToMove) {
  build(BOW);
  enemy->position = Vector3(5.0f, 0.0f, 0.0f);
  enemy->orientation.front = Vector3(-1.0f, 0.0f, 0.0f);
  partner->timer.position = {index("attack"), 0.0};
  bench.frame();
  EXPECT_EQ(in->cursor, enemy->position);
  EXPECT_TRUE(pressed(in, Input::attack));
  partner->timer.position = {index("stand"), 0.0};
  bench.frame();
  EXPECT_EQ(in->cursor, Vector3(1.0f, 2.0f, 0.0f));
  EXPECT_FALSE(pressed(in, Input::evade));  // 5 units away: no evasion
}

// Points go in order at 2 units left, right, below and above the enemy. For each point, one frame
// presses special with the cursor on the aim. The next frame starts the throw animation,
// alternating dagger_r and dagger_r1, which counts the point. "stand" is then restored for the
// next point.
TEST_F(PartnerTest, ADaggerPlacesFourTurningPointsThenAttacksFromAfar) {
  build(DAGGER);
  enemy->position = Vector3(0.0f, 5.0f, 0.0f);
  const Vector3 e = enemy->position;
  const Vector3 aims[] = {e + Vector3(-2.0f, 0.0f, 0.0f), e + Vector3(2.0f, 0.0f, 0.0f),
                          e + Vector3(0.0f, -2.0f, 0.0f), e + Vector3(0.0f, 2.0f, 0.0f)};
  // Each pass of this loop places one of the four points.
  for (int point = 0; point < 4; ++point) {
    bench.frame();
    EXPECT_TRUE(pressed(in, Input::special)) << point;
    EXPECT_EQ(in->cursor, aims[point]) << point;
    pending = index(point % 2 ? "dagger_r1" : "dagger_r");
    bench.frame();  // the throw's animation starts: one point placed
    partner->timer.position = {index("stand"), 0.0};
  }
  // With all four points placed, the partner stops pressing special and attacks from 5 units. When
  // the enemy is moved to 2 units, it stops attacking.
  bench.frame();
  EXPECT_EQ(ai->turningPoints, 4);
  EXPECT_FALSE(pressed(in, Input::special));
  EXPECT_TRUE(pressed(in, Input::attack));
  enemy->position = Vector3(0.0f, 2.0f, 0.0f);
  bench.frame();
  EXPECT_FALSE(pressed(in, Input::attack));
  // The window runs out after ten seconds: placing starts again.
  enemy->position = Vector3(0.0f, 5.0f, 0.0f);
  bench.frames(600);
  EXPECT_EQ(ai->turningPoints, 0);
  EXPECT_TRUE(pressed(in, Input::special));
}

// In "stand" at 6 units, the doll partner presses special but not attack. At time 0.05 of "doll_r"
// it records the enemy's position as dollTarget.
TEST_F(PartnerTest, ADollAimsAheadOfTheEnemysMovement) {
  build(DOLL);
  enemy->position = Vector3(0.0f, 6.0f, 0.0f);
  partner->timer.position = {index("stand"), 0.0};
  bench.frame();
  EXPECT_TRUE(pressed(in, Input::special));
  EXPECT_FALSE(pressed(in, Input::attack));
  partner->timer.position = {index("doll_r"), 0.05};
  bench.frame();
  EXPECT_TRUE(pressed(in, Input::special));
  EXPECT_EQ(ai->dollTarget, enemy->position);
  // Row: enemy moved by, then whether special is held and where the cursor goes.
  const struct {
    Vector3 moved;
    bool special;
    Vector3 cursor;
  } table[] = {
      {Vector3(0.0f, 0.0f, 0.0f), true, Vector3(0.0f, 2.0f, 0.0f)},  // 4 behind, along the front
      {Vector3(1.0f, 0.0f, 0.0f), true, Vector3(5.0f, 6.0f, 0.0f)},  // 4 ahead of the movement
      {Vector3(3.0f, 0.0f, 0.0f), false, Vector3()},                 // moved too far
  };
  for (auto row : table) {
    // With dollTarget (0,6,0) and the partner facing +y: an unmoved enemy puts the cursor 4 behind
    // the target along the front, at (0,2,0). A 1-unit move along +x puts it 4 ahead of that move,
    // at (1,6,0)+(4,0,0)=(5,6,0). A 3-unit move releases special.
    enemy->position = ai->dollTarget + row.moved;
    partner->timer.position = {index("doll_r1"), 0.5};
    partner->orientation.front = Vector3(0.0f, 1.0f, 0.0f);
    bench.frame();
    EXPECT_EQ(pressed(in, Input::special), row.special) << row.moved.x;
    if (row.special) {
      EXPECT_EQ(in->cursor, row.cursor) << row.moved.x;
    }
  }
  // An enemy 1.5 units away in "doll_r1" also releases special.
  enemy->position = Vector3(0.0f, 1.5f, 0.0f);
  partner->timer.position = {index("doll_r1"), 0.5};
  bench.frame();
  EXPECT_FALSE(pressed(in, Input::special));
}

// The test writes (7,7,7) into the cursor itself. Putting the enemy directly below the partner
// must leave that cursor untouched and all four buttons released.
TEST_F(PartnerTest, StraightAboveTheEnemyItReleasesEverythingAndKeepsItsCursor) {
  build(SWORD);
  bench.frame();
  in->cursor = Vector3(7.0f, 7.0f, 7.0f);
  enemy->position = Vector3(0.0f, 0.0f, -1.0f);
  bench.frame();
  EXPECT_EQ(in->cursor, Vector3(7.0f, 7.0f, 7.0f));
  for (int b = 0; b < 4; ++b) EXPECT_FALSE(pressed(in, b));
}

// A missing dagger animation shows up as daggerIndex -1, and putsTurningPoint treats index -1 as
// no throw.
TEST_F(PartnerTest, TheDaggerAndDollNamesMayBeMissingButNotTheRunningOnes) {
  build(SWORD, {{"stand", 1.0}, {"run", 1.0}, {"avoid", 1.0}});
  EXPECT_EQ(ai->daggerIndex, -1);
  EXPECT_FALSE(ai->putsTurningPoint(-1));
  try {
    build(SWORD, {{"stand", 1.0}, {"avoid", 1.0}});
    FAIL() << "no error";
  } catch (const qel::NoSuchAnimation& e) {
    // The message names the missing animation and then lists the names that exist, each followed
    // by a space, in name order rather than table order.
    EXPECT_STREQ(e.what(), "run: no such animation!avoid stand ");
  }
}

// Here the partner really moves, through characterController and run on a ground. The enemy finder
// returns the enemy only within 15 units of the position it is asked about, since 225 is 15
// squared.
TEST(PartnerLoop, ASwordPartnerReachesAnEnemyAttacksAndComesBackToItsLeader) {
  BehaviourScene bench;
  bench.addGround();
  Animator* leader = bench.make(animations({{"stand", 1.0}}), {});
  leader->enter(Vector3(-1.0f, 0.0f, 0.7f));
  Animator* enemy = bench.make(animations({{"stand", 1.0}}), {});
  enemy->enter(Vector3(8.0f, 0.0f, 0.7f));
  enemy->orientation.front = Vector3(1.0f, 0.0f, 0.0f);
  auto ai = std::make_shared<AI>(
      SWORD, [&]() { return leader; },
      [&](Vector3 p) -> Animator* {
        return (enemy->position - p).square() < 225.0f ? enemy : nullptr;
      });
  Input* in = bench.input();
  Animator* partner =
      bench.make(animations(PARTNER_TABLE),
                 {qel::characterController(0.4f, 1.4f), qel::run(1.4f),
                  [&](Animator* a) -> Updater {
                    return wux::base::curry(&qel::IUpdater::execute, ai->initialize(a));
                  }},
                 in);
  // A Starter is used so the partner also enters in the players collision group.
  Animator::Starter s;
  s.position = Vector3(0.0f, 0.0f, 0.7f);
  s.group = qel::CollisionGroup::players;
  partner->enter(&s);
  int attackedAt = 0;
  // Runs at most 300 frames. attackedAt records the first frame the AI presses attack.
  for (int f = 1; f <= 300 && attackedAt == 0; ++f) {
    bench.frame();
    if (in->buttons[Input::attack]) attackedAt = f;
  }
  ASSERT_GT(attackedAt, 0);
  // The distance is taken on the ground plane only. 2.05 allows a little slack over the sword's
  // 2-unit reach.
  EXPECT_LE(
      std::hypot(enemy->position.x - partner->position.x, enemy->position.y - partner->position.y),
      2.05f);

  // The leader moves 33 units from the enemy. After 600 frames the partner must be following and
  // within 3 units of it.
  leader->position = Vector3(-25.0f, 0.0f, 0.7f);
  bench.frames(600);
  EXPECT_EQ(ai->mode, AI::follow);
  EXPECT_LT(std::hypot(leader->position.x - partner->position.x,
                       leader->position.y - partner->position.y),
            3.0f);
}

// ---- enemy AI ----

class EnemyTest : public testing::Test {
 protected:
  BehaviourScene bench;
  // Supplies the AI's random values from script(). draws counts how many were taken, and the tests
  // use it to count retargets.
  ScriptedRandom random;
  // The enemy reads this list through a span each time it targets, so players added after build()
  // are seen.
  std::vector<Animator*> players;
  Animator* enemy = nullptr;
  Input* in = nullptr;
  int32_t pending = -1;

  Animator* player(Vector3 at) {
    Animator* p = bench.make(animations({{"stand", 1.0}}), {});
    p->enter(at);
    players.push_back(p);
    return p;
  }
  // onlyOnScreen is passed to the enemy AI. The last test shows that with it set and the enemy
  // outside the camera's view, the enemy chases but presses no button.
  void build(bool onlyOnScreen = false) {
    in = bench.input();
    // Same one-frame animation override as in PartnerTest, driven by pending.
    UpdaterFactory transition = pass(Updater([this](int32_t, Animator*, Context* c) -> int32_t {
      if (pending >= 0) c->position = {pending, 0.0};
      pending = -1;
      return 0;
    }));
    enemy = bench.make(
        animations({{"stand", 1.0}, {"walk", 1.0}, {"attack", 0.5}, {"knockback", 1.0}}),
        {transition, qel::enemyAI<"onryou">(
                         [this]() { return std::span<Animator* const>(players); }, onlyOnScreen)},
        in);
    enemy->enter(Vector3(0.0f, 0.0f, 0.0f));
  }
};

// With 0.125-second steps, 3 seconds is exactly 24 steps. Frame 1 only retargets and leaves the
// cursor on the enemy itself. Frames 2 to 25 then count the 24 steps with the cursor on the
// player.
TEST_F(EnemyTest, AHeldBackSpecialIsReleasedAfterThreeSecondsOfStandingOrRunning) {
  bench.setStep(0.125);  // exact in binary: 3 s are 24 steps
  player(Vector3(0.0f, 5.0f, 0.0f));
  random.script({0});  // even: the coin holds the special back
  build();
  bench.frame();  // retargets
  EXPECT_EQ(in->cursor, enemy->position);
  // Frames 2 to 25 count the 3 s; frame 26 turns the coin and releases.
  const int expected = 26;
  int releasedAt = 0;
  for (int f = 2; f <= 400 && releasedAt == 0; ++f) {
    bench.frame();
    EXPECT_EQ(in->cursor, players[0]->position);
    if (in->buttons[Input::special]) releasedAt = f;
  }
  EXPECT_EQ(releasedAt, expected);
}

// The player is 2 units away on the ground but 5 above, and the enemy attacks, so height does not
// count toward attack range. At 10.5 units the enemy presses nothing but keeps chasing.
TEST_F(EnemyTest, AnOddCoinAllowsTheSpecialAtOnceAndTheAttackIsHorizontal) {
  Animator* p = player(Vector3(0.0f, 5.0f, 0.0f));
  random.script({1});
  build();
  bench.frames(2);
  EXPECT_TRUE(in->buttons[Input::special]);
  EXPECT_FALSE(in->buttons[Input::attack]);
  p->position = Vector3(2.0f, 0.0f, 5.0f);  // 2 units away, 5 above
  bench.frame();
  EXPECT_TRUE(in->buttons[Input::attack]);
  EXPECT_FALSE(in->buttons[Input::special]);
  p->position = Vector3(10.5f, 0.0f, 0.0f);
  bench.frame();
  EXPECT_FALSE(in->buttons[Input::attack]);
  EXPECT_FALSE(in->buttons[Input::special]);
  EXPECT_EQ(in->cursor, p->position);
}

// The camera sits 100 units behind and looks away from the scene. Turning it to look the other way
// is the only change before the attack is pressed.
TEST_F(EnemyTest, OffScreenItChasesWithoutButtons) {
  wux::video::Camera* camera = bench.scene().camera();
  camera->position = Vector3(0.0f, -100.0f, 5.0f);
  camera->orientationValue.front = Vector3(0.0f, -1.0f, 0.0f);  // looking away
  camera->orientationValue.right = Vector3(-1.0f, 0.0f, 0.0f);
  camera->update();
  Animator* p = player(Vector3(0.0f, 1.5f, 0.0f));
  random.script({1});
  build(true);
  bench.frames(3);
  EXPECT_EQ(in->cursor, p->position);
  EXPECT_FALSE(in->buttons[Input::attack]);
  camera->orientationValue.front = Vector3(0.0f, 1.0f, 0.0f);
  camera->orientationValue.right = Vector3(1.0f, 0.0f, 0.0f);
  camera->update();
  bench.frame();
  EXPECT_TRUE(in->buttons[Input::attack]);
}

// With no players, the cursor stays on the enemy's own position, yet one value is still drawn each
// frame. Of the two players at 3 units, the one added first is chosen, and the one at 9 units is
// not.
TEST_F(EnemyTest, TargetsTheNearestPlayerFirstOfEqualsAndNobodyWithoutPlayers) {
  build();
  bench.frames(3);
  EXPECT_EQ(in->cursor, enemy->position);
  EXPECT_EQ(random.draws, 3u);  // retargets every frame
  Animator* first = player(Vector3(3.0f, 0.0f, 0.0f));
  player(Vector3(-3.0f, 0.0f, 0.0f));
  player(Vector3(0.0f, 9.0f, 0.0f));
  bench.frames(2);
  EXPECT_EQ(in->cursor, first->position);
}

// With 1/64-second steps, the 0.5-second attack lasts 32 steps. Knockback draws on each of its
// frames. During the attack, the 31 frames after the one it started on draw nothing, and the next
// frame draws once as the attack ends.
TEST_F(EnemyTest, RetargetsEveryFrameOfAKnockBackAndAtTheEndOfAnAttack) {
  bench.setStep(1.0 / 64.0);  // the attack's 0.5 s is a whole number of steps
  player(Vector3(0.0f, 5.0f, 0.0f));
  build();
  bench.frames(3);
  const uint32_t before = random.draws;
  pending = enemy->timer.indexOf("knockback");
  bench.frame();
  EXPECT_EQ(random.draws, before + 1);
  bench.frames(2);
  EXPECT_EQ(random.draws, before + 3);
  pending = enemy->timer.indexOf("attack");
  bench.frame();
  const uint32_t attacking = random.draws;
  bench.frames(31);
  EXPECT_EQ(random.draws, attacking);
  bench.frame();  // the 32nd step ends the attack
  EXPECT_EQ(random.draws, attacking + 1);
}

}  // namespace
