// A first-floor spirit's close swing in the whole game: the party goes from
// the camp down to floor 1 and up to an enemy point; the lead then
// walks up to the nearest spirit until it touches it and stands still.
// The spirit's own AI swings at the party ("attack0"), and the swing's
// strike, in its window of frames 51 to 53, takes life off the lead or
// the partner beside it. The frame after the first such hit (the damage
// number over the one it hit) is saved for review as spirit_swing_f1.png.
// The partner follows the lead but strikes nothing: its blows would end
// the spirit's slow swing before its window (a flinch, or the spirit's
// fall), as they did in most runs.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "qel/core/input.h"
#include "qel/core/units.h"
#include "qel/enemies/enemytable.h"
#include "qel/players/fighter.h"
#include "qel/state/locations.h"
#include "tests/qel/scenes/game_run.h"

namespace {

using gamerun::GameRun;
using gamerun::Vector2;
using qel::Animator;
using qel::Vector3;

std::string animationOf(const Animator* a) {
  for (const auto& [name, index] : a->timer.indices)
    if (index == a->timer.position.index) return name;
  return "";
}

// Clears the partner's strike buttons after its AI set them.
void holdBack(Animator* partner) {
  if (partner == nullptr || partner->input == nullptr) return;
  partner->input->buttons[qel::Input::attack] = false;
  partner->input->buttons[qel::Input::special] = false;
}

TEST(SpiritSwing, AFloorOneSpiritsCloseSwingLandsOnAPlayerStandingAtItsSide) {
  const qel::Location& f1 = *qel::findLocation("f1");
  GameRun run(1);
  run.drawFrames = false;  // only the frame saved for review is drawn
  run.write(gamerun::placedSave(0, {}));
  run.titleMoves = {GameRun::Menu::down, GameRun::Menu::confirm, GameRun::Menu::confirm};

  // The enemy point nearest to the arrival that the party can walk up to.
  const Vector2 start = gamerun::arrivalIn("f1");
  Vector2 point{0.0f, 0.0f};
  float nearest = 1e18f;
  for (const Vector2& p : f1.enemyPoints) {
    const float d = (p.x - start.x) * (p.x - start.x) + (p.y - start.y) * (p.y - start.y);
    if (GameRun::approachIsClear(f1, p) && d < nearest) nearest = d, point = p;
  }
  ASSERT_LT(nearest, 1e17f);

  int moves = 0, swings = 0, hits = 0, hitFrame = -1;
  double hitTime = -1.0;
  Animator* spirit = nullptr;
  std::string was, shot;
  std::array<uint32_t, 2> lives{};  // the lead's and the partner's
  run.script = [&](GameRun& r) {
    Animator* lead = r.player();
    if (lead == nullptr || !r.onFloorOne() || r.frame < 20) return;
    holdBack(r.player(1));
    if (moves < 3) {
      r.approach(point, moves++);
      return;
    }
    if (hitFrame >= 0 && r.frame == hitFrame + 1) {
      shot = r.screenshot("spirit_swing_f1");
      r.quit();
      return;
    }
    if (r.frame > 3600) r.quit();
    if (spirit == nullptr || spirit->useCount == 0 || spirit->life.value == 0) {
      spirit = r.nearestEnemy(lead->position);
      was.clear();
      if (spirit == nullptr) return;
    }
    // Up to the spirit until touching it, then still.
    const float touching = qel::enemyKind("onryou_kei").radius / 2.0f + qel::PLAYER_WIDTH / 2.0f;
    r.steer(0, spirit->position.x, spirit->position.y, touching + 0.1f);
    const std::string now = animationOf(spirit);
    if (now == "attack0" && was != "attack0") ++swings;
    was = now;
    // The spirit's AI may take the partner, who fights beside the lead, for
    // its target: a swing landing on either counts.
    for (uint32_t i = 0; i < lives.size(); ++i) {
      Animator* fighter = r.player(i);
      if (fighter == nullptr) continue;
      if (lives[i] != 0 && fighter->life.value < lives[i] && now == "attack0" &&
          GameRun::strikeOf(fighter->collision.other, spirit) && hitFrame < 0) {
        ++hits;
        hitFrame = r.frame;
        hitTime = spirit->timer.position.time;
        r.drawThisFrame();
      }
      lives[i] = fighter->life.value;
    }
  };
  ASSERT_EQ(run.run(), 0);
  EXPECT_FALSE(run.timedOut) << "stopped in " << run.location << " at frame " << run.frame;
  EXPECT_GT(hits, 0) << "the spirit swung " << swings << " times and never hit";
  EXPECT_FALSE(shot.empty());
  // The hit comes within the swing's window (the frame its sound plays on
  // starts it), not from a shot or a touch.
  EXPECT_GE(hitTime, qel::f2t(51) - 1e-6);
  EXPECT_LE(hitTime, qel::f2t(53) + 1.0 / 30.0);
  std::printf("the spirit swung %d times; first hit at frame %d, %.3f s into attack0; %s\n", swings,
              hitFrame, hitTime, shot.c_str());
}

}  // namespace
