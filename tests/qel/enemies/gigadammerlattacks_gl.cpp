// Giga_dammerl's attack entities on the generated data: a butterfly drifts
// facing one fixed way and bursts from 3.0 s on, hitting once; a bullet
// turns at its start toward the boss's cursor, also above it, and flies
// through its targets without hit-stop; the roar sits at the boss's head
// and ends with the boss's animation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "qel/core/input.h"
#include "qel/enemies/gigadammerlattacks.h"
#include "tests/qel/enemies/boss_attack_fixture.h"
#include "wux/file/path.h"
#include "wux/video/armaturefile.h"

namespace {

using qel::Animator;
using qel::Vector3;

class GigaDammerlAttacksTest : public qeltest::BossAttackTest {};

TEST_F(GigaDammerlAttacksTest, ButterflyDriftsAndBurstsFromThreeSeconds) {
  Animator* boss = puppet("giga_dammerl");
  for (bool flag : {true, false}) {
    Animator* butterfly = qel::createDammerlBrenvolo(flag, boss);
    Animator::Starter s;
    s.position = boss->position + boss->orientation.front * 4.0f;
    s.position.z = 0.8f;  // level with the targets' bodies
    s.orientation = boss->orientation;
    s.group = boss->group;
    const Vector3 start = s.position;
    butterfly->enter(&s);
    Target late;
    bool fixedFacing = true;
    int frames = 0;
    while (butterfly->useCount > 0 && frames < 400) {
      step();
      ++frames;
      if (butterfly->useCount == 0) break;
      const double t = butterfly->timer.position.time;
      if (t > 0.0 && (butterfly->orientation.front - Vector3(0.0f, -1.0f, 0.0f)).square() > 1e-6f)
        fixedFacing = false;
      if (t < 3.0) {
        // Along the spawn facing, at no more than 4 units a second.
        const Vector3 moved = butterfly->position - start;
        EXPECT_NEAR(moved.x, 0.0f, 1e-3f);
        EXPECT_LE(moved.y, 4.0f * float(t) + 0.1f);
        EXPECT_GE(moved.y, -1e-4f);
      }
      if (t > 2.85 && late.body == nullptr) {
        late = target(Vector3(butterfly->position.x + 0.9f, butterfly->position.y, 0.0f));
        EXPECT_EQ(late.hits, 0);
      }
      if (late.body) {
        const int had = late.hits;
        watch(late);
        if (late.hits > had) {
          EXPECT_GE(t, 3.0 - 1e-6);
        }
      }
    }
    EXPECT_TRUE(fixedFacing);
    ASSERT_NE(late.body, nullptr);
    EXPECT_EQ(late.hits, 1);  // once: its "run" ends within the second
  }
}

TEST_F(GigaDammerlAttacksTest, BulletTurnsTowardTheCursorAndFliesThroughTargets) {
  Animator* boss = puppet("giga_dammerl");
  Animator* bullet = qel::createDammerlBullet(boss);
  ASSERT_EQ(bullet->input, boss->input);
  const Vector3 front = boss->orientation.front;
  // Cursor 10 units ahead and 5 up: the bullet climbs toward it.
  boss->input->cursor = boss->position + front * 10.0f + Vector3(0.0f, 0.0f, 5.0f);
  bullet->enter(boss->position + Vector3(0.0f, 0.0f, 1.0f));
  bullet->orientation = boss->orientation;
  steps(5);
  Vector3 aim = boss->input->cursor - bullet->position;
  aim.normalize();
  EXPECT_GT(bullet->orientation.front.dot(aim), 0.99f);
  EXPECT_GT(bullet->position.z, 1.5f);
  steps(40);
  EXPECT_EQ(bullet->useCount, 0);

  // Level with two targets in its path: both hit, no hit-stop.
  boss->input->cursor = boss->position + front * 20.0f;
  boss->input->cursor.z = 0.7f;
  Target first = target(boss->position + front * 3.0f);
  Target second = target(boss->position + front * 6.0f);
  Animator::Starter s;
  s.position = boss->position;
  s.position.z = 0.7f;
  s.orientation = boss->orientation;
  s.group = boss->group;
  bullet->enter(&s);
  for (int i = 0; i < 40; ++i) {
    step();
    watch(first);
    watch(second);
    EXPECT_EQ(boss->collision.freeze, 0.0f);
  }
  EXPECT_EQ(first.hits, 1);
  EXPECT_EQ(second.hits, 1);
}

TEST_F(GigaDammerlAttacksTest, RoarSitsAtTheHeadAndEndsWithTheBossAnimation) {
  Animator* boss = puppet("giga_dammerl");
  auto armature =
      wux::video::ArmatureFile::opCall(wux::file::Path("$LIB/enemy/giga_dammerl/armature.wuxa"));
  Animator* roar = qel::createDammerlHoukou(armature, boss);
  play(boss, "attack4");
  enterAt(roar, boss);
  steps(10);
  ASSERT_EQ(roar->useCount, 1);
  // The offset (0, 0.72, 1.2) carried by the head bone's skinning.
  EXPECT_NEAR(roar->position.z, boss->position.z + 1.2f, 0.6f);
  EXPECT_NEAR((roar->position - boss->position).dot(boss->orientation.front), 0.72f, 0.6f);
  play(boss, "stand");
  steps(2);
  EXPECT_EQ(roar->useCount, 0);
}

// The breath follows the head; a path swept to nothing by a frame falls back
// to frame 69, and a path that is empty throughout spawns no breath instead
// of reading before its start.
TEST_F(GigaDammerlAttacksTest, BreathPointFollowsTheHeadWithItsFallbacks) {
  auto armature =
      wux::video::ArmatureFile::opCall(wux::file::Path("$LIB/enemy/giga_dammerl/armature.wuxa"));
  auto path = qel::dammerlHeadTrajectory(armature);
  ASSERT_EQ(path->vertices.size(), 64u);
  auto first = qel::dammerlHeadPoint(*path, 25);
  auto last = qel::dammerlHeadPoint(*path, 61);
  ASSERT_TRUE(first && last);
  EXPECT_EQ(first->z, path->vertices[1].position.z);
  EXPECT_EQ(last->z, path->vertices.back().position.z);

  struct Swept : wux::video::TrajectoryVertices {
    using TrajectoryVertices::TrajectoryVertices;
    bool empty = false;
    std::span<const wux::video::Vertex<1>> get(float t) const override {
      if (empty || t < float(qel::f2t(40))) return {};
      return TrajectoryVertices::get(t);
    }
  };
  wux::video::TrajectoryPosition position{Vector3(0.0f, 0.72f, 1.2f), Vector3(0.0f, 0.74f, 1.2f),
                                          armature->boneTree(), "atama"};
  auto list = armature->animationList();
  wux::video::TrajectoryTime time{float(qel::f2t(25)), float(qel::f2t(61)),
                                  list->items().at(list->indexOf("attack3"))};
  Swept swept(position, time, 32);
  auto fallback = qel::dammerlHeadPoint(swept, 27);
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->z, swept.vertices.back().position.z);  // frame 69: the whole path
  swept.empty = true;
  EXPECT_FALSE(qel::dammerlHeadPoint(swept, 27));
}

}  // namespace
