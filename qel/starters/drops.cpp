/*
 * Turns an enemy's level, a boss flag and random draws into a drop. planDrop picks a DropPlan,
 * resolveDrop turns it into a concrete item, and the SpawnerFactory makers bind these to an
 * owner's scene so that each spawn enters an icon or an item-get frame. The planDrop overload
 * taking r and k is deterministic, while the other draws both values itself. Inputs are checked
 * when the factories are made, and a negative level throws wherever one is taken.
 */
#include "qel/starters/drops.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "qel/core/random.h"
#include "qel/starters/messagequeue.h"
#include "qel/state/enemylife.h"

namespace qel {

using wux::base::curry;

namespace {

constexpr uint32_t DRAWS = 512;
constexpr uint32_t BOSS_BONUS_DRAWS = 512;
constexpr uint32_t BONUS_DRAWS = 64;
constexpr int32_t MAX_EQUIPMENT_RANK = 5;

void requireLevel(int32_t level) {
  if (level < 0) throw std::invalid_argument("drop: negative level " + std::to_string(level));
}

DropPlan equipment(int32_t rank, int32_t skillLevel) {
  DropPlan p;
  p.kind = DropPlan::Kind::equipment;
  p.rank = rank;
  p.skillLevel = skillLevel;
  return p;
}

DropPlan undefinedEquipment(uint32_t points, int32_t showAbove) {
  DropPlan p;
  p.kind = DropPlan::Kind::undefinedEquipment;
  p.points = points;
  p.showAbove = showAbove;
  return p;
}

DropPlan unique() {
  DropPlan p;
  p.kind = DropPlan::Kind::unique;
  return p;
}

DropPlan money(uint32_t amount) {
  DropPlan p;
  p.kind = DropPlan::Kind::money;
  p.amount = amount;
  return p;
}

// A small equipment: rank and skill level add up to L.
DropPlan smallEquipment(int32_t level, uint32_t r, uint32_t k) {
  // A low r raises the budget: level 2 with r 5 and k 1 gives l 3, so rank 2 and skill 1. When the
  // skill would exceed l, all of l goes to skill at rank 0. A rank above 5 moves its excess to
  // skill, so level 4 with r 0 and k 0 gives rank 5 and skill 1.
  const int32_t l = r == 0 ? level + 2 : r < 8 ? level + 1 : level;
  const auto skill = int32_t(k);
  if (l < skill) return equipment(0, l);
  int32_t rank = l - skill;
  if (rank > MAX_EQUIPMENT_RANK)
    return equipment(MAX_EQUIPMENT_RANK, skill + rank - MAX_EQUIPMENT_RANK);
  return equipment(rank, skill);
}

}  // namespace

uint32_t dropBonus(int32_t level, uint32_t r, uint32_t n) {
  requireLevel(level);
  // Below level 7, the lowest n/64 draws get the rank bonus of three levels up and the rest one
  // up; with n 64 only r 0 qualifies, with 512 r 0 to 7.
  if (level < 7) return uint32_t(Equipment::rankBonus(r < n / 64 ? level + 3 : level + 1));
  // From level 7 the divisor grows with r: with n 64, r 0 gives 20 and r 63 gives 52. Points are
  // enemyLife divided by it, rounded up and capped, so a low r yields more points.
  const uint64_t b = ((uint64_t(r) * 8) / (n - 1) + 5) * 4;
  const uint64_t points = (uint64_t(enemyLife(uint32_t(level))) + b - 1) / b;
  return points < MAX_BONUS_POINTS ? uint32_t(points) : MAX_BONUS_POINTS;
}

uint32_t moneyAmount(int32_t level, uint32_t r) {
  requireLevel(level);
  // Levels 0 to 3 scale 4, 16, 64 and 256; from level 4 on the scale is linear, 1800 at level 4.
  // The draw multiplies it by (r + 256) / 512, so level 4 with r 64 gives 1125.
  const uint32_t scale = level <= 3 ? 4u << (2 * level) : 200u * uint32_t(level) + 1000u;
  return scale * (r + 256) >> 9;
}

DropPlan planDrop(int32_t level, bool boss, uint32_t r, uint32_t k) {
  requireLevel(level);
  if (boss) {
    // A boss up to level 4 drops equipment at its level's rank, one higher when r is 256 or more,
    // with no skill. Bosses from level 15 drop a unique when r is 508 or more; every other boss
    // drops a decayed item.
    if (level <= 4) return equipment(level + (r >= 256 ? 1 : 0), 0);
    if (level >= 15 && r >= 508) return unique();
    return undefinedEquipment(dropBonus(level, r, BOSS_BONUS_DRAWS), 5);
  }
  // Ordinary enemies drop an item only when r is below 64: small equipment up to level 4 and a
  // decayed item above. From level 12, r 64 to 67 gives a unique; everything else gives money.
  if (r < 64 && level <= 4) return smallEquipment(level, r, k);
  if (r < 64) return undefinedEquipment(dropBonus(level, r, BONUS_DRAWS), 6);
  if (level >= 12 && r < 68) return unique();
  return money(moneyAmount(level, r));
}

namespace {

Animator* dropRandom(int32_t level, bool boss, DropIconMaker* make, wux::system::Scene* scene,
                     Animator::Starter* s) {
  // Plans and resolves on every spawn, so each spawn from one factory makes a new draw.
  Animator* icon = (*make)(scene, resolveDrop(planDrop(level, boss)));
  return icon->enter(s);
}

Spawner bindDrop(int32_t level, bool boss, const std::shared_ptr<DropIconMaker>& make,
                 Animator* owner) {
  // The maker sits behind a shared_ptr, so the bound spawners share one maker instead of copying
  // it.
  return curry(&dropRandom, level, boss, make, owner->scene);
}

Animator* enterIcon(Animator* icon, Animator::Starter* s) { return icon->enter(s); }

Spawner bindOnce(SceneAnimatorMaker make, Animator* owner) {
  // Unlike bindDrop, the icon is made once when bound to an owner, and every spawn enters that
  // same animator.
  Animator* icon = make(owner->scene);
  if (icon == nullptr) throw std::invalid_argument("dropOnce: the maker made nothing");
  return curry(&enterIcon, icon);
}

// The frames of item gets stand at the foot of the screen.
const Vector3 FRAME_POSITION{0.0f, -1.0f, 0.0f};

Animator* showFrame(Animator* frame, Reward* reward, Animator::Starter* s) {
  // The starter is copied so the caller's keeps its position; only the position is replaced.
  Animator::Starter at = *s;
  at.position = FRAME_POSITION;
  // The reward runs with the frame's scene on each spawn, right after the frame is started.
  runMessageAnimator(frame, &at);
  (*reward)(frame->scene);
  return frame;
}

Spawner bindFrame(SceneAnimatorMaker make, const std::shared_ptr<Reward>& reward, Animator* owner) {
  Animator* frame = make(owner->scene);
  if (frame == nullptr) throw std::invalid_argument("itemGetFrame: the maker made nothing");
  return curry(&showFrame, frame, reward);
}

}  // namespace

DroppedItem resolveDrop(const DropPlan& plan) {
  DroppedItem item;
  switch (plan.kind) {
    case DropPlan::Kind::equipment:
      item.kind = DroppedItem::Kind::equipment;
      item.equipment = Equipment::random(plan.rank, plan.skillLevel);
      break;
    case DropPlan::Kind::unique: {
      const auto uniques = uniqueEquipments();
      if (uniques.empty()) throw std::logic_error("drop: no unique equipment in the catalogue");
      item.kind = DroppedItem::Kind::equipment;
      // The unique is picked by natural over the catalogue's uniques.
      item.equipment = Equipment(uniques[natural(uint32_t(uniques.size()))]->key);
      break;
    }
    case DropPlan::Kind::undefinedEquipment: {
      UndefinedEquipment u = UndefinedEquipment::fromPoints(plan.points);
      // A decayed item stays decayed only when its restored rank is above showAbove; otherwise the
      // restored item drops directly. Bosses use 5 and ordinary enemies 6.
      if (u.item.rank() > plan.showAbove) {
        item.kind = DroppedItem::Kind::undefinedEquipment;
        item.undefinedEquipment = std::move(u);
      } else {
        item.kind = DroppedItem::Kind::equipment;
        item.equipment = std::move(u.item);
      }
      break;
    }
    case DropPlan::Kind::money:
      item.kind = DroppedItem::Kind::money;
      item.amount = plan.amount;
      break;
  }
  return item;
}

SpawnerFactory drop(int32_t level, bool boss, DropIconMaker makeIcon) {
  requireLevel(level);
  // Checking here, once, means a spawn never meets an empty maker.
  if (!makeIcon) throw std::invalid_argument("drop: no icon maker");
  return curry(&bindDrop, level, boss, std::make_shared<DropIconMaker>(std::move(makeIcon)));
}

SpawnerFactory dropOnce(SceneAnimatorMaker makeIcon) {
  if (!makeIcon) throw std::invalid_argument("dropOnce: no icon maker");
  return curry(&bindOnce, std::move(makeIcon));
}

SpawnerFactory itemGetFrame(SceneAnimatorMaker makeFrame, Reward reward) {
  if (!makeFrame) throw std::invalid_argument("itemGetFrame: no frame maker");
  if (!reward) throw std::invalid_argument("itemGetFrame: no reward");
  return curry(&bindFrame, std::move(makeFrame), std::make_shared<Reward>(std::move(reward)));
}

DropPlan planDrop(int32_t level, bool boss) {
  requireLevel(level);
  const uint32_t r = natural(DRAWS);
  // The second draw is made only where the decision reads it.
  const uint32_t k = !boss && r < 64 && level <= 4 ? natural(3) : 0;
  return planDrop(level, boss, r, k);
}

}  // namespace qel
