// The players' timed rows against the generated armature: for every weapon
// of the equipment table (the first of each class and every unique one),
// built by the game's builder with the game's hooks, each event, trail
// window and chain link lies inside the animation it waits for.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "qel/core/timedrows.h"
#include "qel/players/attackchains.h"
#include "qel/players/fighter.h"
#include "qel/state/equipment.h"
#include "tests/qel/players/allocations/weapon_keys.h"
#include "tests/qel/players/fighter_fixture.h"
#include "wux/video/armature.h"

namespace {

using qel::Animator;

// The frame of a time of an animation (frame 1 at 0 s, 30 a second).
double frameAt(float seconds) { return std::round(double(seconds) * 30.0 * 1000.0) / 1000.0 + 1.0; }

class PlayerTimedRows : public qeltest::FighterSceneTest {
 protected:
  // The rows of a fighter of the weapon, as its builder makes them.
  void build(const std::string& weapon) {
    qel::PlayerHooks hooks = qel::playerHooks();
    hooks.trails = [this, inner = hooks.trails](qel::PlayerBuild& b) {
      if (inner) inner(b);
      trails = b.trailRows;
      armature = b.armature;
      links.clear();
      qel::attackChains(b.chains, &links);
    };
    hooks.events = [this, inner = hooks.events](qel::PlayerBuild& b) {
      const size_t before = b.events.size();
      if (inner) inner(b);
      events.assign(b.events.begin() + std::ptrdiff_t(before), b.events.end());
    };
    const qel::Equipment items[] = {qel::Equipment(weapon), qel::Equipment("woodring")};
    Animator* fighter =
        qel::createPlayer(hooks, fighters, "brakkel", items, qel::CookBonus{}, Animator::Event());
    fighter->terminate();
    frame();
  }

  std::vector<qel::TrailRow> trails;
  std::vector<qel::EventSource> events;
  std::vector<qel::ChainLink> links;
  std::shared_ptr<wux::video::Armature> armature;
};

// An event at frame f fires once the clock reaches (f - 1)/30 s and the
// clock wraps at the last pose, so the event needs a pose beyond f; a chain
// link opening at frame f likewise; a trail's window ends by the last pose.
TEST_F(PlayerTimedRows, EveryTimedRowOfEveryWeaponLiesInsideItsAnimation) {
  for (const std::string& weapon : qeltest::weaponKeys()) {
    SCOPED_TRACE(weapon);
    build(weapon);
    ASSERT_TRUE(armature);
    auto inside = [&](const std::string& what, const std::string& animation, double frame,
                      qel::TimedRowEnd end) {
      const qel::TimedRowFit fit = qel::fitInAnimation(*armature, animation, frame, end);
      EXPECT_TRUE(fit.inside) << weapon << " " << what << " at frame " << frame << " of \""
                              << animation << "\", which has " << fit.frames << " frames";
    };
    using enum qel::TimedRowEnd;
    for (const qel::EventSource& e : events) inside("event", e.animation, e.frame, opens);
    for (const qel::TrailRow& t : trails) {
      inside("trail window start", t.animation, frameAt(t.start), closes);
      inside("trail window end", t.animation, frameAt(t.end), closes);
    }
    for (const qel::ChainLink& l : links)
      for (const std::string& from : l.from)
        inside("chain link to \"" + l.to + "\"", from, l.frame, opens);
  }
}

}  // namespace
