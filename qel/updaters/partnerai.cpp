/*
 * Drives a partner through its own Input. Each frame, execute clears the buttons, finds the
 * nearest enemy and the leader, switches between following and fighting, and writes a cursor and
 * buttons for the partner's ordinary updaters to act on. initialize caches the animation indices
 * the fight logic compares with.
 */
#include "qel/updaters/partnerai.h"

#include <cmath>
#include <cstdio>

#include "qel/core/input.h"

namespace qel {

namespace {

// Squared distances: a fight starts within 3 units of the leader and ends at 20, so between 3 and
// 20 the partner stays in its current mode.
constexpr float START_FIGHT_SQUARE = 9.0f;   // within 3 units of the leader
constexpr float STOP_FIGHT_SQUARE = 400.0f;  // 20 units from the leader
constexpr double STUCK_SPEED_SQUARE = 1.0;
constexpr float STUCK_TIME = 0.5f;
// This is −√2/2: an enemy whose facing points back at the partner within 45° counts as facing it.
constexpr float FACING_COSINE = -0.70711f;
constexpr double ALWAYS_CIRCLE_RANGE = 10.0;
constexpr float OFFSET = 2.0f;
constexpr float DAGGER_WINDOW = 10.0f;
constexpr int32_t DAGGER_POINTS = 4;
constexpr double DOLL_AIM_TIME = 3.0 / 30.0;  // frame 4
constexpr float DOLL_AIM = 4.0f;

}  // namespace

AI::AI(Equipment::Type type, Leader l, NearestEnemy n)
    : weaponType(type), leader(std::move(l)), nearestEnemy(std::move(n)) {
  constexpr int32_t count = int32_t(sizeof(RANGES) / sizeof(RANGES[0]));
  const int32_t i = int32_t(type);
  if (i >= 0 && i < count) {
    range = RANGES[i];
  } else {
    // A weapon type outside RANGES leaves armed_ false, so the partner only follows.
    armed_ = false;
    std::fprintf(stderr, "qel.updaters: partner weapon type %d has no range; it will not fight\n",
                 int(i));
  }
}

std::shared_ptr<IUpdater> AI::initialize(Animator* a) {
  standIndex = a->animationIndex("stand");
  runIndex = a->animationIndex("run");
  avoidIndex = a->animationIndex("avoid");
  daggerIndex = a->timer.indexOf("dagger_r");
  daggerIndex1 = a->timer.indexOf("dagger_r1");
  dollIndex = a->timer.indexOf("doll_r");
  dollIndex1 = a->timer.indexOf("doll_r1");
  if (auto owner = weak_from_this().lock()) return owner;
  // Without a shared owner, returns a pointer that owns nothing.
  return std::shared_ptr<IUpdater>(std::shared_ptr<IUpdater>(), this);
}

bool AI::putsTurningPoint(int32_t index) const {
  return index >= 0 && (index == daggerIndex || index == daggerIndex1);
}

bool AI::runs(int32_t index) const {
  return index == standIndex || index == runIndex || index == avoidIndex;
}

int32_t AI::execute(int32_t, Animator* a, Animator::Context* c) {
  Input* in = a->input;
  for (bool& b : in->buttons) b = false;
  Animator* enemy = nearestEnemy(a->position);
  Animator* lead = leader();
  const float sq = (a->position - lead->position).square();

  if (mode == fight) {
    if (enemy == nullptr || sq >= STOP_FIGHT_SQUARE || a->attack.damage == 0) {
      mode = follow;
    } else if (runs(c->position.index)) {
      const double speed2 = a->squareDeltaPosition() / (c->dt * c->dt);
      if (speed2 <= STUCK_SPEED_SQUARE) {
        stuckTimer = float(double(stuckTimer) + c->dt);
        if (stuckTimer >= STUCK_TIME) {
          side = !side;
          stuckTimer = 0.0f;
        }
      } else {
        stuckTimer = 0.0f;
      }
    }
  } else if (armed_ && enemy != nullptr && sq <= START_FIGHT_SQUARE && a->attack.damage > 0) {
    mode = fight;
  }

  if (mode == follow) {
    windowTimer = 0.0f;
    turningPoints = 0;
    // Within 3 of the leader the cursor sits on the partner itself, so run gives it zero target
    // speed.
    in->cursor = sq < START_FIGHT_SQUARE ? a->position : lead->position;
  } else {
    fightStep(a, c, enemy);
  }
  return 0;
}

void AI::fightStep(Animator* a, Animator::Context* c, Animator* enemy) {
  Input* in = a->input;
  Vector3 v = enemy->position - a->position;
  v.z = 0.0f;
  const float d = v.length();
  if (!(d > 0.0f)) return;
  const Vector3 u = v / d;

  // Circling puts the cursor one unit toward the enemy and 2 to the chosen side, with an evade
  // when within 2. A weapon of range 10 or more circles only in stand, run or avoid.
  if (u.dot(enemy->orientation.front) <= FACING_COSINE &&
      (range < ALWAYS_CIRCLE_RANGE || runs(c->position.index))) {
    const Vector3 perp = side ? Vector3(OFFSET * u.y, -OFFSET * u.x, 0.0f)
                              : Vector3(-OFFSET * u.y, OFFSET * u.x, 0.0f);
    in->cursor = a->position + u + perp;
    if (d <= OFFSET) in->buttons[Input::evade] = true;
    return;
  }

  in->cursor = enemy->position;
  const int32_t timerIndex = a->timer.position.index;
  if (weaponType == Equipment::Type::dagger) {
    // A dagger_r or dagger_r1 animation just beginning counts a turning point and reopens a
    // 10-second window. The first four points shift the cursor by 2 in −x, +x, −y and +y in turn;
    // after that the partner attacks between 2 and its range.
    if (timerIndex != c->position.index && putsTurningPoint(c->position.index)) {
      turningPoints += 1;
      windowTimer = DAGGER_WINDOW;
    }
    windowTimer = float(double(windowTimer) - c->dt);
    if (windowTimer <= 0.0f) turningPoints = 0;
    if (turningPoints < DAGGER_POINTS) {
      in->buttons[Input::special] = true;
      switch (turningPoints) {
        case 0: in->cursor.x -= OFFSET; break;
        case 1: in->cursor.x += OFFSET; break;
        case 2: in->cursor.y -= OFFSET; break;
        default: in->cursor.y += OFFSET; break;
      }
    } else if (OFFSET < d && d <= range) {
      in->buttons[Input::attack] = true;
    }
  } else if (weaponType == Equipment::Type::doll) {
    // In the first 0.1 s of doll_r the partner aims at the enemy and records its position. Later
    // in doll_r or doll_r1, when farther than 2: an enemy that moved under 0.1 gets the cursor 4
    // back along the partner's facing, and one that moved under 3 gets it 4 ahead along its move.
    if (timerIndex >= 0 && timerIndex == dollIndex && a->timer.position.time <= DOLL_AIM_TIME) {
      in->cursor = enemy->position;
      dollTarget = enemy->position;
      in->buttons[Input::special] = true;
    } else if (timerIndex >= 0 && (timerIndex == dollIndex || timerIndex == dollIndex1)) {
      if (d > OFFSET) {
        Vector3 w = enemy->position - dollTarget;
        const float moved = w.square();
        if (moved < 0.01f) {
          in->cursor = enemy->position - a->orientation.front * DOLL_AIM;
          in->buttons[Input::special] = true;
        } else if (moved < 9.0f) {
          w.normalize();
          in->cursor = enemy->position + w * DOLL_AIM;
          in->buttons[Input::special] = true;
        }
      }
    } else {
      in->buttons[Input::special] = true;
    }
  } else if (d <= range) {
    in->buttons[Input::attack] = true;
  }
}

}  // namespace qel
