// qel.updaters, charge levels and the doll weapon: the greatsword and the
// doll charge their special attack while the button is held, writing a
// level n as the fraction n/1 that the player builder shares with the
// attack that follows; the doll fights through a child animator that flies
// out, fires through a spawner and comes back. The level fractions and the
// aim pointer belong to the player builder; a parent missing at run time
// skips the frame. Component structs for toComponent (components.h);
// nothing allocates per frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qel/core/animator.h"
#include "qel/core/capacity.h"

namespace qel {

// Level 1 under 1 s of holding, 2 up to 1.8 s, 4 above.
struct GreatswordCharge {
  Fraction* level = nullptr;
  float hold = 0.0f;

  // A null level is a build error.
  Animator::Updater create(Animator* a, const std::shared_ptr<GreatswordCharge>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// Level 2 once held chargeTime, else 1; the charge effect spawns at each start.
struct DollLCharge {
  Fraction* level = nullptr;
  float chargeTime = 0.0f;
  Animator::SpawnerFactory effectFactory;
  Animator::Spawner effect;
  float hold = 0.0f;

  // A null level or effect factory is a build error.
  Animator::Updater create(Animator* a, const std::shared_ptr<DollLCharge>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// The doll's left attack: out beside the player, one shot (the first
// spawner at level 1, the second otherwise), back onto the player. The
// unique doll "tembra" flies as far forward as it stands aside, squared.
struct DollLMotion {
  static constexpr const char* TEMBRA = "tembra";

  Animator::Spawner firstSpawner;
  Animator::Spawner secondSpawner;
  Fraction* level = nullptr;
  std::string unique;
  Vector3 target;
  Vector3 start;
  Vector3 end;
  float scale = 1.0f;
  bool spawned = false;

  // A null spawner or level is a build error.
  Animator::Updater create(Animator* a, const std::shared_ptr<DollLMotion>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// The doll's right attack: to a random point behind the player, to the
// player's cursor, one shot after 1/8 s, back after 1 s, then it ends.
// Keeps facing the aimed point read through aim every frame.
struct DollRMotion {
  static constexpr float V = 20.0f;  // units per second

  Animator::Spawner spawner;
  Vector3** aim = nullptr;
  Vector3 cursorPoint;
  Vector3 sidePoint;
  bool spawned = false;
  int32_t phase = 0;  // 0 side point, 1 cursor point, 2 firing, 3 and more back
  float waited = 0.0f;

  // A null spawner or aim is a build error.
  Animator::Updater create(Animator* a, const std::shared_ptr<DollRMotion>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

}  // namespace qel
