/*
 * Enemy AI that drives an enemy through its Input. Every frame it clears attack, special and
 * evade, then presses at most one of attack or special depending on the flat distance to its
 * target. It also aims the cursor at the target. The target and coin carry over between frames and
 * are picked again whenever the current action ends, the target is gone or knockback plays.
 */
#include "qel/updaters/enemyai.h"

#include "qel/core/input.h"
#include "qel/core/random.h"
#include "wux/video/camera.h"

namespace qel {

using wux::base::curry;

namespace {

constexpr float COIN_TIME = 3.0f;
constexpr float FRAME_RADIUS = 0.25f;
constexpr float CHASE_ONLY_SQUARE = 100.0f;  // beyond 10 units
constexpr float ATTACK_SQUARE = 4.0f;        // within 2 units

int32_t indexOrZero(const Animator* a, std::string_view name) {
  const int32_t i = a->timer.indexOf(name);
  // A missing name gives 0, so an absent stand, run or knockback animation shares index 0.
  return i < 0 ? 0 : i;
}

}  // namespace

Animator::Updater EnemyAIState::create(Animator* a, const std::shared_ptr<EnemyAIState>& self) {
  standIndex = indexOrZero(a, "stand");
  runIndex = indexOrZero(a, "run");
  if (runIndex == 0) runIndex = indexOrZero(a, "walk");
  knockbackIndex = indexOrZero(a, "knockback");
  return curry(&EnemyAIState::execute, self);
}

Animator* EnemyAIState::getNearestPlayer(Animator* a) { return nearestPlayer(players(), a); }

int32_t EnemyAIState::execute(int32_t, Animator* a, Animator::Context* c) {
  Input* in = a->input;
  // Buttons are cleared first, so a press lasts only for the frame that sets it.
  in->buttons[Input::attack] = in->buttons[Input::special] = in->buttons[Input::evade] = false;

  const int32_t index = a->timer.position.index;
  const bool moving = index == standIndex || index == runIndex;
  // An action ends when the next step reaches its length or when the context already holds stand.
  const bool actionEnds = !moving && (a->timer.length(index) <= a->timer.position.time + c->dt ||
                                      c->position.index == standIndex);
  if (target == nullptr || target->useCount == 0 || actionEnds ||
      c->position.index == knockbackIndex) {
    target = getNearestPlayer(a);
    // A new coin is drawn on each retarget, with even and odd each choosing one side.
    coin = natural() % 2 == 0 ? 1 : 0;
    in->cursor = a->position;
    return 0;
  }

  if (moving && coin == 1) {
    if (coinTimer < COIN_TIME) {
      // The coin of 1 holds back the special for COIN_TIME, which is 3 s of standing or running,
      // and then drops to 0.
      coinTimer = float(double(coinTimer) + c->dt);
    } else {
      coin = 0;
      coinTimer = 0.0f;
    }
  }

  Vector3 v = target->position - a->position;
  v.z = 0.0f;
  const float sq = v.square();
  const wux::video::Camera* camera = a->scene->camera();
  if (!onlyWhenOnScreen || (camera != nullptr && camera->isInFrame(a->position, FRAME_RADIUS))) {
    // Beyond 10 units nothing is pressed, but the cursor still follows the target.
    if (sq > CHASE_ONLY_SQUARE) {
    } else if (sq <= ATTACK_SQUARE) {
      in->buttons[Input::attack] = true;
    } else if (coin == 0) {
      in->buttons[Input::special] = true;
    }
  }
  in->cursor = target->position;
  return 0;
}

Animator::UpdaterFactory makeEnemyAI(PlayerList players, bool onlyWhenOnScreen) {
  auto s = std::make_shared<EnemyAIState>();
  s->players = std::move(players);
  s->onlyWhenOnScreen = onlyWhenOnScreen;
  return curry([](std::shared_ptr<EnemyAIState>& state,
                  Animator* a) -> Animator::Updater { return state->create(a, state); },
               std::move(s));
}

}  // namespace qel
