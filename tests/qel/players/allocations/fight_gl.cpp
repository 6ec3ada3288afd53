// A weapon's first attack allocates nothing: the fighter of every weapon
// class (its first plain item) and of every unique weapon runs its chain
// (left button) and its special (right button) for the first time, each in
// a fresh scene after a warm-up, among dummies standing in reach and at the
// cursor, with every frame's operator new counted until the fighter stands
// again and what the attack launched has landed and faded. The pools the
// attack draws from (strikers, shots, hit effects, smoke) are made to
// their size when the fighter is built.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bench/alloc_count.h"
#include "qel/core/input.h"
#include "qel/players/attackchains.h"
#include "qel/players/fighter.h"
#include "qel/state/equipment.h"
#include "tests/qel/enemies/enemy_fixture.h"
#include "tests/qel/players/allocations/weapon_keys.h"

namespace {

using qel::Animator;
using qel::Input;
using qel::Vector3;

constexpr double STEP = 1.0 / 30.0;
constexpr int WARM_FRAMES = 15;
// A chain or special ends by itself, or loops while the button stays
// down: the button is held at most this long.
constexpr int HOLD_FRAMES = int(4.0 / STEP);
// Then the fighter stands again within this long (a killer dagger's cross
// waits 3 s, a doll's daggers fly 4 s) ...
constexpr int SETTLE_FRAMES = int(6.0 / STEP);
// ... and what it launched lands and fades within this long.
constexpr int AFTER_FRAMES = int(2.0 / STEP);

const Vector3 MARK(0.0f, 3.0f, 0.7f);

using qeltest::weaponKeys;

class WeaponAllocations : public qeltest::EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    loop->step = STEP;
  }

  void freshScene() {
    TearDown();
    SetUp();
  }

  Animator* fighter(const std::string& key) {
    const qel::Equipment items[] = {qel::Equipment(key), qel::Equipment("woodring")};
    Animator* f = qel::createPlayer(qel::playerHooks(), fighters, "dalvek", items,
                                    qel::CookBonus{}, Animator::Event());
    Animator::Starter s;
    s.position = Vector3(0.0f, 0.0f, 0.05f);
    s.group = qel::CollisionGroup::players;
    f->enter(&s);
    f->life = qel::Capacity{1000000000, 1000000000};
    return f;
  }

  // Bodies all around the fighter (the blades sweep wherever the armature's
  // bones carry them), at the cursor and beyond it.
  void addDummies() {
    std::vector<Vector3> at;
    for (int k = 0; k < 8; ++k) {
      const float angle = float(k) * 0.785398f;
      at.emplace_back(0.75f * std::cos(angle), 0.75f * std::sin(angle), 0.05f);
    }
    at.emplace_back(MARK.x, MARK.y, 0.05f);
    at.emplace_back(MARK.x, 2.0f * MARK.y, 0.05f);
    for (const Vector3& p : at) {
      Animator* d = Animator::create(*scene, nullptr, "stand", qeltest::standTable(),
                                     qel::characterController(0.4f, 1.4f));
      Animator::Starter s;
      s.position = p;
      s.group = qel::CollisionGroup::enemies;
      d->enter(&s);
      dummies.push_back(d);
    }
  }

  // One frame; the allocations in it.
  size_t countedFrame(Animator* f) {
    for (Animator* d : dummies) d->life.set(1000000);
    f->life.fill();
    const size_t before = bench::allocationCount();
    step();
    return bench::allocationCount() - before;
  }

  bool stands(Animator* f) {
    for (std::string_view name : qel::STAND_ANIMATIONS)
      if (f->timer.position.index == f->timer.indexOf(name)) return true;
    return false;
  }

  // Holds the button until the fighter, having left its stand, stands
  // again (or HOLD_FRAMES have passed), lets go, and runs until it stands
  // and AFTER_FRAMES more, all counted. Returns the allocations; the first
  // frame that made one goes to firstAllocating (-1 when none did).
  size_t attack(Animator* f, int button, int& firstAllocating) {
    Input& input = *f->input;
    size_t total = 0;
    int frame = 0;
    firstAllocating = -1;
    auto counted = [&] {
      const size_t made = countedFrame(f);
      if (made > 0 && firstAllocating < 0) firstAllocating = frame;
      total += made;
      ++frame;
    };
    input.cursor = MARK;
    bool left = false;
    for (int i = 0; i < HOLD_FRAMES && !(left && stands(f)); ++i) {
      input.buttons[button] = true;
      counted();
      left = left || !stands(f);
    }
    input.buttons[button] = false;
    // At rest the fighter runs to the cursor: keep it just above.
    for (int i = 0; i < SETTLE_FRAMES && !stands(f); ++i) {
      input.cursor = f->position + Vector3(0.0f, 0.0f, 0.7f);
      counted();
    }
    for (int i = 0; i < AFTER_FRAMES; ++i) {
      input.cursor = f->position + Vector3(0.0f, 0.0f, 0.7f);
      counted();
    }
    return total;
  }

  // Every weapon's attack on one button, each in a fresh scene.
  void firstPlays(int button, const char* name) {
    bool first = true;
    for (const std::string& key : weaponKeys()) {
      if (!first) freshScene();
      first = false;
      dummies.clear();
      Animator* f = fighter(key);
      addDummies();
      f->input->cursor = f->position + Vector3(0.0f, 0.0f, 0.7f);
      for (int i = 0; i < WARM_FRAMES; ++i) countedFrame(f);
      int frame = -1;
      EXPECT_EQ(attack(f, button, frame), 0u)
          << key << " " << name << ": frame " << frame << " of its first play allocated";
    }
  }

  std::vector<Animator*> dummies;
};

TEST_F(WeaponAllocations, EveryWeaponsChainAllocatesNothingTheFirstTime) {
  firstPlays(Input::attack, "chain");
}

TEST_F(WeaponAllocations, EveryWeaponsSpecialAllocatesNothingTheFirstTime) {
  firstPlays(Input::special, "special");
}

}  // namespace
