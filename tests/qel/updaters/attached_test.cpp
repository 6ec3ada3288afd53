// Attached, aimed and orbiting components: the sweeping and turning
// lasers, the homing window, keyed paths, a bone of a generated armature
// and the decoy copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "qel/core/input.h"
#include "qel/updaters/components.h"
#include "tests/support/behaviour_harness.h"
#include "wux/file/cache.h"
#include "wux/file/path.h"
#include "wux/video/armaturefile.h"
#include "wux/video/skinningmatrixarray.h"

namespace {

using namespace behaviour;
using qel::Animator;
using qel::toComponent;

// Step length for every bench in this file: 60 steps per second.
constexpr double DT = 1.0 / 60.0;
constexpr double PI = std::numbers::pi;

// Compares each component within 1e-4; what labels the failure.
void expectNear(const Vector3& v, Vector3 expected, const std::string& what) {
  EXPECT_NEAR(v.x, expected.x, 1e-4) << what;
  EXPECT_NEAR(v.y, expected.y, 1e-4) << what;
  EXPECT_NEAR(v.z, expected.z, 1e-4) << what;
}

class AttachedTest : public testing::Test {
 protected:
  // The parent has no updaters, so it stays where it is put and faces facing until a test moves
  // its timer.
  Animator* parentAt(Vector3 p, Vector3 facing, std::vector<Animation> table = {{"stand", 2.0}}) {
    Animator* parent = bench.make(animations(std::move(table)), {});
    parent->enter(p);
    parent->orientation.lookat(facing);
    return parent;
  }
  // Each component is made with the parent passed in and entered at the origin, so its position
  // comes entirely from its updater.
  Animator* child(Animator* parent, UpdaterFactory f,
                  std::vector<Animation> table = {{"stand", 1.0}}, Input* in = nullptr) {
    Animator* c = bench.make(animations(std::move(table)), {f}, in, parent);
    c->priority = 1;
    c->enter(Vector3(0.0f, 0.0f, 0.0f));
    return c;
  }
  BehaviourScene bench{DT};
};

TEST_F(AttachedTest, TheKovrelLaserSweepsFromItsAngleBackToStraightAhead) {
  Animator* parent = parentAt(Vector3(1.0f, 1.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
  Animator* laser = child(parent, toComponent<qel::KovrelLaserMotion, 2>(2.0f, 5.0f));
  const struct {
    double progress;
    double degreesRight;
  } table[] = {{0.0, 90.0}, {0.5, 45.0}, {1.0, 0.0}};
  // Progress is the fraction of the child's 1-second "stand" animation. The angle is measured from
  // +y toward +x: 90 degrees at the start, 0 at the end. At progress 0.5, d is (0.7071,0.7071,0)
  // and the position is (1,1,0)+5d, about (4.54,4.54,0). So the 5.0 argument acts as the laser's
  // distance from the parent.
  for (auto row : table) {
    laser->timer.position.time = row.progress * 1.0;
    bench.frame();
    const double a = row.degreesRight * PI / 180.0;
    const Vector3 d(float(std::sin(a)), float(std::cos(a)), 0.0f);
    expectNear(laser->orientation.front, d, "front " + std::to_string(row.progress));
    expectNear(laser->position, Vector3(1.0f, 1.0f, 0.0f) + d * 5.0f,
               "position " + std::to_string(row.progress));
    EXPECT_EQ(laser->updaterState, 1);
  }
}

// The laser is pointed at +x beforehand. While the owner only stands, the front keeps that +x for
// three frames.
TEST_F(AttachedTest, TheTurningLaserFollowsOnlyItsOwnersAnimation) {
  Animator* owner = parentAt(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f),
                             {{"stand", 2.0}, {"fire", 2.0}});
  Animator* laser = child(
      owner, toComponent<qel::LaserTurnController, 3>(owner, std::string("fire"), float(PI / 2.0)));
  laser->orientation.lookat(Vector3(1.0f, 0.0f, 0.0f));
  bench.frames(3);  // the owner stands: left alone
  expectNear(laser->orientation.front, Vector3(1.0f, 0.0f, 0.0f), "other animation");
  // One step from 1-DT brings the owner to time 1.0 of its 2-second "fire" animation, which is
  // progress 0.5. The front is then expected at 45 degrees from +y toward -x, not turned from the
  // laser's +x.
  owner->timer.position = {owner->timer.indexOf("fire"), 1.0 - DT};  // progress 0.5
  bench.frame();
  expectNear(laser->orientation.front, Vector3(-float(std::sqrt(0.5)), float(std::sqrt(0.5)), 0.0f),
             "quarter turn");
  // Naming an animation the owner lacks throws when the component is made.
  EXPECT_THROW(bench.make(animations({{"stand", 1.0}}), {toComponent<qel::LaserTurnController, 3>(
                                                            owner, std::string("sweep"), 1.0f)}),
               qel::NoSuchAnimation);
}

// The rows show the turning window starts at time 1.0 and ends before 3.0. A cursor 0.4 units away
// on the ground plane, though 9 above, causes no turn.
TEST_F(AttachedTest, TheHomingLaserTurnsOnlyInItsWindowAndNotAtACloseCursor) {
  Input* in = bench.input();
  Animator* beam = bench.make(animations({{"stand", 5.0}}), {qel::homingLaserMotion(1, 2, 3)}, in);
  beam->enter(Vector3(0.0f, 0.0f, 0.0f));
  const struct {
    double time;
    Vector3 cursor;
    bool turns;
  } table[] = {
      {0.9, {-5.0f, 0.0f, 0.0f}, false}, {1.0, {-5.0f, 0.0f, 0.0f}, true},
      {2.9, {-5.0f, 0.0f, 0.0f}, true},  {3.0, {-5.0f, 0.0f, 0.0f}, false},
      {2.0, {-0.4f, 0.0f, 9.0f}, false},  // 0.4 units away on the ground
  };
  for (auto row : table) {
    beam->orientation.lookat(Vector3(0.0f, 1.0f, 0.0f));
    beam->timer.position.time = row.time;
    in->cursor = row.cursor;
    bench.frame();
    // The angle turned from the +y start, clamped so rounding cannot push acos outside its domain.
    const double turned = std::acos(std::clamp(double(beam->orientation.front.y), -1.0, 1.0));
    if (row.turns) {
      // One frame turns 2*3*DT = 0.1 radians, toward -x where the cursor is.
      EXPECT_NEAR(turned, 2.0 * 3.0 * DT, 1e-4) << row.time;
      EXPECT_LT(beam->orientation.front.x, 0.0f);
    } else {
      EXPECT_NEAR(turned, 0.0, 1e-6) << row.time;
    }
  }
}

// Keys are (time, offset). The path follows the parent's timer, not the effect's own.
TEST_F(AttachedTest, AKeyedPathInterpolatesAndHandsOverToItsOwnAnimationAfterTheKeys) {
  Animator* parent =
      parentAt(Vector3(1.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f), {{"stand", 5.0}});
  std::vector<qel::AttachedMotion::Item> keys = {{0.0f, {0.0f, 4.0f, 0.0f}},
                                                 {1.0f, {0.0f, 0.0f, 8.0f}}};
  Animator* effect =
      child(parent, toComponent<qel::AttachedMotion, 3>(keys, std::string("leave"), 0.5f),
            {{"stand", 5.0}, {"leave", 2.0}});
  // The parent faces +x: its front is +x.
  parent->timer.position.time = 0.25 - DT;
  bench.frame();
  expectNear(effect->position, Vector3(1.0f + 3.0f, 0.0f, 2.0f), "0.75 A + 0.25 B");
  expectNear(effect->orientation.front, Vector3(1.0f, 0.0f, 0.0f), "parent's orientation");
  EXPECT_EQ(effect->timer.position.index, effect->timer.indexOf("stand"));
  // Past the last key, the effect switches to its own "leave" animation at time 0.5, the third
  // constructor argument.
  parent->timer.position.time = 1.5;
  bench.frame();
  EXPECT_EQ(effect->timer.position.index, effect->timer.indexOf("leave"));
  EXPECT_EQ(effect->timer.position.time, 0.5);
  EXPECT_THROW(bench.make(animations({{"ride", 1.0}}),
                          {toComponent<qel::AttachedMotion, 3>(keys, std::string("leave"), 0.0f)},
                          nullptr, parent),
               qel::NoSuchAnimation);
}

TEST_F(AttachedTest, ACarriedObjectSitsOnItsBoneOfTheParentsPose) {
  // Points file paths at the data generator's output and empties the cache, so the armature is
  // loaded fresh.
  wux::file::Path::initialize(std::string(QEL_PROGRAM_DIR) + "/qel-datagen");
  wux::file::Cache::instance().clear();
  auto armature = wux::video::ArmatureFile::opCall("$LIB/test/updaters/twobone.wuxa");
  Animator* parent = parentAt(Vector3(2.0f, 1.0f, 0.0f), Vector3(-1.0f, 0.0f, 0.0f),
                              {{"lift", 1.0}, {"turn", 1.0}, {"extra", 1.0}});
  const Vector3 offset(0.0f, 0.5f, 0.25f);
  Animator* carried =
      child(parent, toComponent<qel::AttachedToArmature, 3>(armature, std::string("tip"), offset));
  // The same pose taken independently: parent × bone × offset.
  wux::video::SkinningMatrixArray matrices(armature->boneTree());
  wux::video::Pose pose(matrices.numMatrices());
  const uint32_t tip = matrices.indexOf("tip");
  for (int32_t animation = 0; animation < 2; ++animation) {
    for (double t : {0.0, 0.1, 0.2, 0.33}) {
      // Starting one step early makes the frame land the parent on t. The time is read back rather
      // than assumed.
      parent->timer.position = {animation, t - DT};
      bench.frame();
      const double parentTime = parent->timer.position.time;
      armature->animationList()->items()[size_t(animation)]->getPose(float(parentTime), pose);
      Vector3 onBone;
      matrices.getMatrices(pose)[tip].transform(offset, onBone);
      Vector3 world;
      parent->orientation.toWorld(onBone, world);
      expectNear(carried->position, parent->position + world,
                 std::to_string(animation) + " at " + std::to_string(t));
    }
  }
  // An animation the armature lacks leaves the object where it was.
  const Vector3 before = carried->position;
  // Animation 2, "extra", has no counterpart among the armature's animations, so the object must
  // not move.
  parent->timer.position = {2, 0.1};
  bench.frame();
  EXPECT_EQ(carried->position, before);

  try {
    bench.make(animations({{"stand", 1.0}}),
               {toComponent<qel::AttachedToArmature, 3>(armature, std::string("tail"), offset)},
               nullptr, parent);
    ADD_FAILURE() << "a missing bone was accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "tail: no such bone!");
  }
  // Empties the cache again so the armature does not stay loaded for later tests.
  wux::file::Cache::instance().clear();
}

TEST_F(AttachedTest, DecoyCopiesJumpByTheGoldenAngleOnAlternateSides) {
  Animator* parent = parentAt(Vector3(1.0f, 2.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
  const struct {
    uint32_t number;
    double time;
    uint32_t j;
    float side;
  } table[] = {
      {1, 1.0, 4, 3.0f},            // f 30, k 9
      {0, 1.0, 1, 3.0f},            // f 30, k 3
      {0, 0.0, 2147483634u, 3.0f},  // f 0, k -27: a huge j
      {2, 0.5, 0, -3.0f},           // f 15, k 0: even
  };
  // Each row makes a new copy, giving its number and time. j is the expected step count and side
  // the signed distance from the centre. The comments give the frame f and the k the table was
  // worked from, and an even k puts the copy on the negative side.
  for (auto row : table) {
    Animator* copy =
        child(parent, toComponent<qel::CopyGerskMotion, 1>(row.number), {{"stand", 5.0}});
    copy->timer.position.time = row.time;
    bench.frame();
    // The expected angle starts at (number+1) quarter turns, adds j golden-angle steps of about
    // 2.39995 radians, and adds one more quarter turn.
    const double theta =
        double(row.number + 1) * PI / 2.0 + double(row.j) * 2.3999498945398427712 + PI / 2.0;
    const Vector3 v(float(std::cos(theta)), float(std::sin(theta)), 0.0f);
    expectNear(copy->orientation.front, v, "front of copy " + std::to_string(row.number));
    // The centre (1,3,0) lies one unit ahead of the parent, which faces +y from (1,2,0).
    expectNear(copy->position, Vector3(1.0f, 3.0f, 0.0f) + v * row.side,
               "position of copy " + std::to_string(row.number));
  }
}

}  // namespace
