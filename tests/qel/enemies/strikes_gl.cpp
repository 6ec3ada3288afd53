// The strikes of trails and attack motions on the generated armatures: the
// window, radius, damage and hit of each trail's strike (taken over from
// the trail), and the focus strikes spawned as their animation starts with
// their re-hit rate, segment and angle, and the strikes of the attack
// timelines sweeping between points of the body. The striker is a
// recording double.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "qel/core/input.h"
#include "qel/enemies/enemybuilder.h"
#include "qel/enemies/enemytable.h"
#include "tests/qel/enemies/enemy_fixture.h"

namespace {

using qel::Animator;
using qel::Vector3;

struct Struck {
  qel::StrikerSource source;
  std::string animation;
  Vector3 from, to;
  bool hasSegment;
};

class StrikesTest : public qeltest::EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    qel::EnemyParts p = parts();
    // A strike's pool makes its strikers when it is bound: each records
    // the source as it enters.
    p.striker = [this](qel::StrikerSource* s, Animator::CollisionHandler) -> Animator* {
      Animator* a = Animator::create(*s->owner->scene, nullptr, "stand",
                                     qeltest::table({{"stand", 100.0}}));
      a->addEvent(
          [this, s](Animator*) {
            Struck r{*s, animationOf(s->owner), {}, {}, bool(s->segment)};
            if (s->segment) s->segment(0.0, 0.0, r.from, r.to);
            struck.push_back(r);
          },
          {});
      return a;
    };
    qel::useEnemyParts(p);
  }
  Animator* puppet(const std::string& name) {
    fighters->online = true;
    fighters->enemies->drivesEnemies = false;
    Animator* e = enterEnemy(enemy(name, 1), Vector3(0, 0, 0));
    step();
    return e;
  }
  // Holds the button for one frame, then plays on for the given seconds.
  void attack(Animator* e, int32_t button, double seconds) {
    e->input->buttons[button] = true;
    step();
    e->input->buttons[button] = false;
    steps(int(seconds * 60.0));
  }
  std::vector<Struck> struck;
};

TEST_F(StrikesTest, TrailsStrikeAlongTheirWindowWithHalfTheBladeAsRadius) {
  struct Case {
    const char* kind;
    int32_t button;
    const char* animation;
    std::vector<std::pair<double, double>> frames;  // each trail's window
    float radius;
    qel::Fraction damage;
    float freeze, knock;
  } cases[] = {
      {"virlesh", 0, "attack0", {{41, 46}, {41, 46}}, 0.326f, {2, 1}, 16.0f / 30.0f, 8.0f},
      {"gersk", 0, "attack0", {{41, 46}, {61, 67}}, 0.855f, {5, 4}, 16.0f / 30.0f, 8.0f},
      {"pembrik_z", 1, "attack0_0", {{72, 76}}, 0.1f, {1, 1}, 16.0f / 30.0f, 8.0f},
      {"nollo", 0, "attack0", {{45, 49}, {66, 70}, {92, 97}}, 0.395f, {1, 1}, 0.4f, 6.0f},
      {"maid_boomerang", 0, "attack_l", {{15, 21}, {37, 42}}, 0.43f, {1, 1}, 0.4f, 6.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    struck.clear();
    Animator* e = puppet(c.kind);
    attack(e, c.button, 3.5);
    ASSERT_EQ(struck.size(), c.frames.size());
    for (size_t i = 0; i < struck.size(); ++i) {
      const auto& s = struck[i].source;
      EXPECT_EQ(struck[i].animation, c.animation);
      EXPECT_NEAR(s.start, qel::f2t(c.frames[i].first), 1e-6);
      EXPECT_NEAR(s.end, qel::f2t(c.frames[i].second) + 2.0 / 30.0, 1e-5);
      EXPECT_NEAR(s.radius, c.radius, 1e-3);
      EXPECT_EQ(s.damage.numerator, c.damage.numerator);
      EXPECT_EQ(s.damage.denominator, c.damage.denominator);
      EXPECT_FLOAT_EQ(s.attack.freeze, c.freeze);
      EXPECT_FLOAT_EQ(s.attack.knockback, c.knock);
      EXPECT_EQ(s.hitRate, 0u);
      EXPECT_FALSE(struck[i].hasSegment);
      EXPECT_TRUE(bool(s.sampler));
    }
    e->terminate();
    step();
  }
}

TEST_F(StrikesTest, FocusStrikesStartWithTheirAnimationAndReHitEightTimesASecond) {
  constexpr float PI = std::numbers::pi_v<float>;
  // What a focus strike sweeps: its sphere, its window, its knock-back
  // angle and, for a segment, the two ends in the striker's frame.
  struct Sweep {
    float radius, end, angle;
    bool segment;
    Vector3 p1, p2;
  };
  // The short arm's reach that wolb, vaskurn and pindrel share.
  const Sweep arm{1.1f, float(qel::f2t(10)), 0.0f, true, {0, 0.5f, 0}, {0, 1.1f, 0}};
  // The button starts the attack; a case without one (−1) enters its
  // animation directly, as the ride or the charge before it would.
  struct Case {
    const char* kind;
    int32_t button;
    double seconds;
    const char* animation;
    Sweep sweep;
  } cases[] = {
      {"hendrel", -1, 0.02, "attack0_straight", {1.0f, 100.0f, 0.0f, false, {}, {}}},
      {"wolb", 0, 0.2, "attack_l", arm},
      {"vaskurn", 0, 0.2, "attack_l", arm},
      {"giga_dammerl",
       -1,
       0.05,
       "attack2_run",
       {2.2f, float(qel::f2t(100)), 0.0f, true, {0, 0.5f, -1.0f}, {0, 3.087f, -1.0f}}},
      {"usagi", 0, 1.0, "attack1", {1.1f, float(qel::f2t(10)), PI / 2.0f, false, {}, {}}},
      {"maid_fairy",
       0,
       1.0,
       "attack1",
       {0.5f, float(qel::f2t(100)), 0.0f, true, {0, 0.5f, 0}, {0, 1.0f, 0}}},
      {"pindrel", 0, 0.2, "attack_l", arm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    struck.clear();
    Animator* e = puppet(c.kind);
    if (c.button >= 0) {
      attack(e, c.button, c.seconds);
    } else {
      e->timer.update({e->animationIndex(c.animation), 0.0});
      steps(int(c.seconds * 60.0));
    }
    ASSERT_EQ(animationOf(e), c.animation);
    ASSERT_EQ(struck.size(), 1u);
    const auto& s = struck[0].source;
    EXPECT_EQ(struck[0].animation, c.animation);
    const Sweep& w = c.sweep;
    EXPECT_FLOAT_EQ(s.radius, w.radius);
    EXPECT_DOUBLE_EQ(s.start, 0.0);
    EXPECT_NEAR(s.end, w.end, 1e-6);
    EXPECT_EQ(s.hitRate, 8u);
    EXPECT_FLOAT_EQ(s.attack.freeze, 8.0f / 30.0f);
    EXPECT_FLOAT_EQ(s.attack.knockback, 10.0f);
    EXPECT_FLOAT_EQ(s.attack.angle, w.angle);
    EXPECT_EQ(s.damage.numerator, 1);
    EXPECT_EQ(struck[0].hasSegment, w.segment);
    if (w.segment) {
      EXPECT_FLOAT_EQ(struck[0].from.y, w.p1.y);
      EXPECT_FLOAT_EQ(struck[0].from.z, w.p1.z);
      EXPECT_FLOAT_EQ(struck[0].to.y, w.p2.y);
      EXPECT_FLOAT_EQ(struck[0].to.z, w.p2.z);
    }
    e->terminate();
    step();
  }
}

TEST_F(StrikesTest, TimelineStrikesSweepBetweenPointsOfTheBody) {
  // Every kind's attacks: a strike along a segment of the body sweeps
  // between points that exist, or it can never hit.
  size_t segments = 0;
  for (const auto& [kind, item] : qel::ENEMY_TABLE) {
    SCOPED_TRACE(kind);
    for (int32_t button : {0, 1, 2, 3}) {
      struck.clear();
      Animator* e = puppet(std::string(kind));
      attack(e, button, 5.0);
      for (const auto& s : struck) {
        if (!s.hasSegment) continue;
        ++segments;
        for (const Vector3& p : {s.from, s.to})
          EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
              << s.animation << " strikes from (" << s.from.x << ", " << s.from.y << ", "
              << s.from.z << ")";
      }
      e->terminate();
      step();
    }
  }
  EXPECT_GT(segments, 0u);
}

}  // namespace
