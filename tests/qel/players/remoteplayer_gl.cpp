// Mirrored fighters of other machines' players: built like local ones but
// out of reach of local damage, knocked out without calling anything, and
// made only from player information that names a real character and fitting
// items; their name tags follow them in and out of the scene.
#include <gtest/gtest.h>

#include <string>

#include "qel/core/collisiondispatcher.h"
#include "qel/players/remoteplayer.h"
#include "tests/qel/players/fighter_fixture.h"

namespace {

using qel::Animator;
using qel::CollisionResult;
using qel::Vector3;

class RemotePlayerTest : public qeltest::FighterSceneTest {
 protected:
  // Finds the name of the current animation by scanning `timer.indices` for the entry whose index
  // equals `timer.position.index`; if no name maps to that index, the result is an empty string.
  std::string current(const Animator* a) const {
    for (const auto& [name, index] : a->timer.indices)
      if (index == a->timer.position.index) return name;
    return "";
  }
  // Collides a throwaway attacker straight against the victim with `qel::collide`, outside the
  // scene's own collision pass, with the given damage and no freeze. The victim's result is reset
  // to `none` first, so the value returned comes only from this collision.
  int32_t strike(Animator* victim, int32_t damage) {
    Animator attacker;
    attacker.collision.type = qel::CollisionType::attack;
    attacker.attack.damage = damage;
    attacker.attack.freeze = 0.0f;
    qel::AnimatorCollisionContainer ca(&attacker), cb(victim);
    Vector3 contact = victim->position;
    victim->collision.result = CollisionResult::none;
    qel::collide(&ca, &cb, &contact);
    return victim->collision.result;
  }
};

TEST_F(RemotePlayerTest, AMirrorTakesNoDamageAndShowsTheGuard) {
  auto source = qel::remotePlayerSource(fighters, "pembrik", "sotobaff", "goldring");
  ASSERT_TRUE(source.has_value());
  Animator* mirror = qel::createRemotePlayer(&*source);
  ASSERT_NE(mirror, nullptr);
  mirror->enter(Vector3(0, 0, 0));
  frame();
  const uint32_t life = mirror->life.value;
  // The damages run from 1 up to near the `int32_t` maximum, so the guard must hold even for a hit
  // far larger than any life.
  for (int32_t damage : {1, 100, 2000000000}) {
    // Invincibility is cleared before each strike, so the result of every hit comes from the
    // mirror's guard and not from time left over after the hit before.
    mirror->regist.invincibility = 0.0f;
    EXPECT_EQ(strike(mirror, damage), CollisionResult::guarded) << damage;
    EXPECT_EQ(mirror->life.value, life);
    frame();
  }
  EXPECT_EQ(current(mirror), "stand");  // a guarded attack does not knock back
}

TEST_F(RemotePlayerTest, AMirrorsKnockOutCallsNothing) {
  auto source = qel::remotePlayerSource(fighters, "dalvek", "ironsword", "woodring");
  Animator* mirror = qel::createRemotePlayer(&*source);
  mirror->enter(Vector3(0, 0, 0));
  frame();
  // Its own machine reports the knock-out with its state.
  mirror->life.value = 0;
  mirror->collision.result = CollisionResult::knockedOut;
  frames(3);
  EXPECT_EQ(current(mirror), "ko");
  frames(120);
  // A `useCount` of 0 after 120 more frames shows the mirror left the scene by itself once its
  // `"ko"` animation ran out.
  EXPECT_EQ(mirror->useCount, 0);  // gone at the end of "ko", nothing called
}

TEST_F(RemotePlayerTest, UnknownNamesTakeTheSubstitutes) {
  struct Case {
    const char* character;
    const char* weapon;
    const char* second;
    const char* expectedCharacter;
    const char* expectedWeapon;
    const char* expectedSecond;
  } cases[] = {
      {"nobody", "nosuchsword", "nosuchring", "brakkel", "woodsword", "woodring"},
      {"../../../etc/passwd", "tirmo", "", "brakkel", "tirmo", "woodring"},
      {"", "", "goldring", "brakkel", "woodsword", "goldring"},
      {"tirmo", "killerdagger", "silverring", "tirmo", "killerdagger", "silverring"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.character);
    auto source = qel::remotePlayerSource(fighters, c.character, c.weapon, c.second);
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->character, c.expectedCharacter);
    EXPECT_EQ(source->equipment[0].mesh(), c.expectedWeapon);
    EXPECT_EQ(source->equipment[1].mesh(), c.expectedSecond);
    Animator* mirror = qel::createRemotePlayer(&*source);
    ASSERT_NE(mirror, nullptr);
    // Every mirror built here, substituted or not, has a `regist.rate` numerator of 0.
    EXPECT_EQ(mirror->regist.rate.numerator, 0);
  }
}

TEST_F(RemotePlayerTest, ItemsThatCannotMakeAFighterAreDroppedWithALogLine) {
  struct Case {
    const char* weapon;
    const char* second;
    const char* log;
  } cases[] = {
      {"ironring", "woodring", "the first item is not a weapon"},
      {"ironsword", "ironsword", "the second item is not a ring"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weapon);
    testing::internal::CaptureStderr();
    auto source = qel::remotePlayerSource(fighters, "dalvek", c.weapon, c.second);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(source.has_value());
    EXPECT_NE(log.find("qel.remoteplayer: player information of dalvek"), std::string::npos) << log;
    EXPECT_NE(log.find(c.log), std::string::npos) << log;
  }
  // A source made by hand is checked the same way, and its character too.
  qel::RemotePlayerSource s;
  s.fighters = fighters;
  s.character = "../elsewhere";
  s.equipment = {qel::Equipment("ironring"), qel::Equipment("woodring")};
  testing::internal::CaptureStderr();
  EXPECT_EQ(qel::createRemotePlayer(&s), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("brakkel"), std::string::npos);
  // Default-made items are refused as well; stderr is captured here only to keep that log line out
  // of the test output.
  s.equipment = {qel::Equipment(), qel::Equipment()};
  testing::internal::CaptureStderr();
  EXPECT_EQ(qel::createRemotePlayer(&s), nullptr);
  testing::internal::GetCapturedStderr();
  // With a weapon and a ring in place, the same path-like character no longer stops creation, and
  // a mirror is made.
  s.equipment = {qel::Equipment("ironsword"), qel::Equipment("woodring")};
  EXPECT_NE(qel::createRemotePlayer(&s), nullptr);
}

TEST_F(RemotePlayerTest, TheNameTagComesAndGoesWithItsPlayer) {
  auto source = qel::remotePlayerSource(fighters, "dalvek", "woodbow", "woodring");
  Animator* mirror = qel::createRemotePlayer(&*source);
  // The tag is parented to the mirror and has no input. It stays out of the scene (`useCount` 0)
  // until the mirror enters, and it leaves within the same two frames after the mirror ends.
  Animator* tag = qel::createRemotePlayerName("Mr.X", mirror);
  EXPECT_EQ(tag->parent, mirror);
  EXPECT_EQ(tag->input, nullptr);
  EXPECT_EQ(current(tag), "stand");
  EXPECT_EQ(tag->useCount, 0);
  mirror->enter(Vector3(1, 2, 0));
  EXPECT_GT(tag->useCount, 0);
  frame();
  mirror->terminate();
  frames(2);
  EXPECT_EQ(mirror->useCount, 0);
  EXPECT_EQ(tag->useCount, 0);
}

}  // namespace
