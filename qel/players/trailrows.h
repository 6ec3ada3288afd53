// qel.players trail rows: the weapon trails of the player fighters, as plain
// data. The fighter's builder makes a trail renderer and its strike of each
// row of the fighter's weapon (playertrails.cpp); the data generator shapes
// each row's animation so that the blade sweeps in front of the fighter
// within the row's window (tools/datagen/strikemotions.cpp). Plain constants
// only: no game type, so the generator can read them too.
#pragma once

#include <array>
#include <cstddef>
#include <numbers>
#include <span>
#include <string_view>

namespace qel {

// The weapons whose trails strike; a tirmo twinblade has longer blades and
// its special, fostrabellin.
enum class TrailWeapon {
  sword,
  deathscythe,
  greatsword,
  twinblade,
  tirmo,
  fostrabellin,
  onehandsword,
  killerdagger,
  sotobaff
};

// How the bone carries the blade through the window: across the front from
// the fighter's right to its left (leftward) or back, or straight out and
// back (a fist, or a shin kicking).
enum class TrailSweep { leftward, rightward, thrust };

// The hit effect of a trail's strike.
enum class TrailEffect { hit1, hit2, hissatsu, dagger };

struct PlayerTrailRow {
  TrailWeapon weapon;
  std::string_view animation;
  std::string_view bone;
  int from, to;  // the window, in frames of the animation (frame 1 at 0 s)
  // The blade's two ends where the bone's vertices lie at rest (the
  // fighter's own space, forward +y).
  std::array<float, 3> base, tip;
  TrailSweep sweep;
  // The strike: damage fraction, whether the special-move skills triple it,
  // hit-stop, knock-back, angle, effect; radius 0: half the blade.
  int numerator, denominator;
  bool special;
  float freeze, knock, angle;
  TrailEffect effect;
  float radius;
};

namespace trails {
inline constexpr float PI = std::numbers::pi_v<float>;
inline constexpr std::array<float, 3> SWORD_BASE{-0.2f, 0, 0.17f}, SWORD_TIP{-1.1f, 0, 0.17f},
    SWORD_MID{-0.6f, 0, 0.17f}, LEFT_BASE{0.2f, 0, 0.17f}, LEFT_TIP{1.1f, 0, 0.17f},
    TIRMO_BASE{-0.585f, -0.009f, 0.168f}, TIRMO_TIP{-1.942f, 0.058f, 0.168f},
    TIRMO_LEFT_BASE{0.581f, -0.009f, 0.169f}, TIRMO_LEFT_TIP{1.255f, 0.084f, 0.169f},
    SCYTHE_BASE{-0.7f, 0, 0.159f}, SCYTHE_TIP{-1.529f, 0, 0.159f}, EDGE_BASE{-3.0f, 0, 0.159f},
    EDGE_TIP{-3.2f, 0, 0.159f}, GREAT_BASE{-0.538f, 0, 0.172f}, GREAT_TIP{-1.742f, 0, 0.172f},
    ONEHAND_BASE{-0.577f, 0, 0.17f}, ONEHAND_TIP{-1.577f, 0, 0.17f},
    KILLER_BASE{-0.603f, 0, 0.175f}, KILLER_TIP{-0.932f, 0, 0.175f},
    KILLER_LEFT_BASE{0.603f, 0, 0.175f}, KILLER_LEFT_TIP{0.932f, 0, 0.175f},
    FIST_BASE{0.6173f, 0.1f, 0.1705f}, FIST_TIP{0.6173f, -0.1f, 0.1705f},
    SHIN_BASE{-0.06987f, -0.04998f, -0.3825f}, SHIN_TIP{-0.07685f, -0.03913f, -0.7396f};
}  // namespace trails

// Each weapon's rows stand together, in the order its trails are made.
// clang-format off
inline constexpr PlayerTrailRow PLAYER_TRAILS[] = {
  // weapon                     animation          bone        from to  base                       tip                       sweep                  damage  special freeze      knock angle          effect                 radius
  {TrailWeapon::sword,        "strike0",         "weapon.R",  3,  6, trails::SWORD_BASE,        trails::SWORD_TIP,        TrailSweep::leftward,  1, 1, false, 4.0f / 30,  2, trails::PI / 2,  TrailEffect::hit1,     0},
  {TrailWeapon::sword,        "strike1",         "weapon.R",  2,  5, trails::SWORD_MID,         trails::SWORD_TIP,        TrailSweep::rightward, 1, 1, false, 4.0f / 30,  2, -trails::PI / 2, TrailEffect::hit1,     0},
  {TrailWeapon::sword,        "strike2",         "weapon.R",  2,  5, trails::SWORD_MID,         trails::SWORD_TIP,        TrailSweep::leftward,  1, 1, false, 8.0f / 30,  5, 0,               TrailEffect::hit1,     0},
  {TrailWeapon::sword,        "counter1",        "weapon.R",  2,  5, trails::SWORD_MID,         trails::SWORD_TIP,        TrailSweep::rightward, 2, 1, true,  16.0f / 30, 1, 0,               TrailEffect::hit2,     0},
  {TrailWeapon::sword,        "counter1",        "arm1.L",   12, 15, {0.4f, 0, 0.17f},          {0.6f, 0, 0.17f},         TrailSweep::thrust,    2, 1, true,  16.0f / 30, 8, 0,               TrailEffect::hit2,     0},
  // The scythe's blade, and the far edge of its sweep.
  {TrailWeapon::deathscythe,  "scythe_l0",       "weapon.R",  9, 15, trails::SCYTHE_BASE,       trails::SCYTHE_TIP,       TrailSweep::leftward,  1, 1, false, 0.4f,       4, trails::PI / 2,  TrailEffect::hit2,     0},
  {TrailWeapon::deathscythe,  "scythe_l0",       "weapon.R", 12, 14, trails::EDGE_BASE,         trails::EDGE_TIP,         TrailSweep::leftward,  3, 2, false, 0.4f,       6, trails::PI / 2,  TrailEffect::hissatsu, 0},
  {TrailWeapon::deathscythe,  "scythe_l1",       "weapon.R", 13, 23, trails::SCYTHE_BASE,       trails::SCYTHE_TIP,       TrailSweep::rightward, 1, 1, false, 0.4f,       4, -trails::PI / 2, TrailEffect::hit2,     0},
  {TrailWeapon::deathscythe,  "scythe_l1",       "weapon.R", 16, 18, trails::EDGE_BASE,         trails::EDGE_TIP,         TrailSweep::rightward, 3, 2, false, 0.4f,       6, -trails::PI / 2, TrailEffect::hissatsu, 0},
  {TrailWeapon::greatsword,   "greatsword_l",    "weapon.R", 12, 15, trails::GREAT_BASE,        trails::GREAT_TIP,        TrailSweep::rightward, 1, 1, false, 0.4f,       6, 0,               TrailEffect::hit2,     0},
  {TrailWeapon::greatsword,   "greatsword_l1",   "weapon.R", 10, 14, trails::GREAT_BASE,        trails::GREAT_TIP,        TrailSweep::leftward,  1, 1, false, 0.4f,       6, trails::PI / 2,  TrailEffect::hit2,     0},
  {TrailWeapon::greatsword,   "greatsword_r1",   "weapon.R", 12, 15, trails::GREAT_BASE,        trails::GREAT_TIP,        TrailSweep::leftward,  1, 1, false, 0.4f,       6, 0,               TrailEffect::hit2,     0},
  {TrailWeapon::twinblade,    "twinblade_l1",    "weapon.R",  1,  4, trails::SWORD_BASE,        trails::SWORD_TIP,        TrailSweep::leftward,  1, 1, false, 1.0f / 30,  1, 0,               TrailEffect::hit1,     0},
  {TrailWeapon::twinblade,    "twinblade_l2",    "weapon.R",  1,  4, trails::SWORD_BASE,        trails::SWORD_TIP,        TrailSweep::rightward, 1, 1, false, 1.0f / 30,  1, 0,               TrailEffect::hit1,     0},
  {TrailWeapon::twinblade,    "twinblade_l0",    "weapon.L",  1,  4, trails::LEFT_BASE,         trails::LEFT_TIP,         TrailSweep::rightward, 1, 1, false, 1.0f / 30,  1, 0,               TrailEffect::hit1,     0},
  {TrailWeapon::twinblade,    "twinblade_l3",    "weapon.L",  1,  4, trails::LEFT_BASE,         trails::LEFT_TIP,         TrailSweep::leftward,  1, 1, false, 1.0f / 30,  1, 0,               TrailEffect::hit1,     0},
  {TrailWeapon::twinblade,    "twinblade_l4",    "weapon.L",  1,  4, trails::LEFT_BASE,         trails::LEFT_TIP,         TrailSweep::rightward, 1, 1, false, 1.0f / 30,  1, 0,               TrailEffect::hit1,     0},
  {TrailWeapon::twinblade,    "twinblade_l5",    "weapon.R",  5,  9, trails::SWORD_BASE,        trails::SWORD_TIP,        TrailSweep::leftward,  2, 1, false, 0.4f,       5, 0,               TrailEffect::hit2,     0},
  // The tirmo twinblade: the same swings with longer blades.
  {TrailWeapon::tirmo,        "twinblade_l1",    "weapon.R",  1,  4, trails::TIRMO_BASE,        trails::TIRMO_TIP,        TrailSweep::leftward,  1, 1, false, 1.0f / 30,  1, 0,               TrailEffect::hit1,     0.8f},
  {TrailWeapon::tirmo,        "twinblade_l2",    "weapon.R",  1,  4, trails::TIRMO_BASE,        trails::TIRMO_TIP,        TrailSweep::rightward, 1, 1, false, 1.0f / 30,  1, 0,               TrailEffect::hit1,     0.8f},
  {TrailWeapon::tirmo,        "twinblade_l0",    "weapon.L",  1,  4, trails::TIRMO_LEFT_BASE,   trails::TIRMO_LEFT_TIP,   TrailSweep::rightward, 1, 1, false, 1.0f / 30,  1, 0,               TrailEffect::hit1,     0.4f},
  {TrailWeapon::tirmo,        "twinblade_l3",    "weapon.L",  1,  4, trails::TIRMO_LEFT_BASE,   trails::TIRMO_LEFT_TIP,   TrailSweep::leftward,  1, 1, false, 1.0f / 30,  1, 0,               TrailEffect::hit1,     0.4f},
  {TrailWeapon::tirmo,        "twinblade_l4",    "weapon.L",  1,  4, trails::TIRMO_LEFT_BASE,   trails::TIRMO_LEFT_TIP,   TrailSweep::rightward, 1, 1, false, 1.0f / 30,  1, 0,               TrailEffect::hit1,     0.4f},
  {TrailWeapon::tirmo,        "twinblade_l5",    "weapon.R",  5,  9, trails::TIRMO_BASE,        trails::TIRMO_TIP,        TrailSweep::leftward,  2, 1, false, 0.4f,       5, 0,               TrailEffect::hit2,     0.8f},
  // The tirmo special: eight quick cuts, the hands in turn, then both.
  {TrailWeapon::fostrabellin, "fostrabellin",    "weapon.L", 19, 21, trails::TIRMO_LEFT_BASE,   trails::TIRMO_LEFT_TIP,   TrailSweep::rightward, 1, 1, false, 0.2f,       1, trails::PI,      TrailEffect::hit1,     0.4f},
  {TrailWeapon::fostrabellin, "fostrabellin",    "weapon.R", 22, 24, trails::TIRMO_BASE,        trails::TIRMO_TIP,        TrailSweep::leftward,  1, 1, false, 0.2f,       1, trails::PI,      TrailEffect::hit1,     0.8f},
  {TrailWeapon::fostrabellin, "fostrabellin",    "weapon.L", 25, 27, trails::TIRMO_LEFT_BASE,   trails::TIRMO_LEFT_TIP,   TrailSweep::leftward,  1, 1, false, 0.2f,       1, trails::PI,      TrailEffect::hit1,     0.4f},
  {TrailWeapon::fostrabellin, "fostrabellin",    "weapon.R", 28, 30, trails::TIRMO_BASE,        trails::TIRMO_TIP,        TrailSweep::rightward, 1, 1, false, 0.2f,       1, trails::PI,      TrailEffect::hit1,     0.8f},
  {TrailWeapon::fostrabellin, "fostrabellin",    "weapon.L", 31, 33, trails::TIRMO_LEFT_BASE,   trails::TIRMO_LEFT_TIP,   TrailSweep::rightward, 1, 1, false, 0.2f,       1, trails::PI,      TrailEffect::hit1,     0.4f},
  {TrailWeapon::fostrabellin, "fostrabellin",    "weapon.R", 34, 36, trails::TIRMO_BASE,        trails::TIRMO_TIP,        TrailSweep::leftward,  1, 1, false, 0.2f,       1, trails::PI,      TrailEffect::hit1,     0.8f},
  {TrailWeapon::fostrabellin, "fostrabellin",    "weapon.L", 37, 39, trails::TIRMO_LEFT_BASE,   trails::TIRMO_LEFT_TIP,   TrailSweep::leftward,  1, 1, false, 0.2f,       1, trails::PI,      TrailEffect::hit1,     0.4f},
  {TrailWeapon::fostrabellin, "fostrabellin",    "weapon.R", 40, 42, trails::TIRMO_BASE,        trails::TIRMO_TIP,        TrailSweep::rightward, 1, 1, false, 0.2f,       1, trails::PI,      TrailEffect::hit1,     0.8f},
  {TrailWeapon::fostrabellin, "fostrabellin",    "weapon.L", 51, 61, trails::TIRMO_LEFT_BASE,   trails::TIRMO_LEFT_TIP,   TrailSweep::rightward, 2, 1, false, 0.4f,       5, 0,               TrailEffect::hit2,     0.4f},
  {TrailWeapon::fostrabellin, "fostrabellin",    "weapon.R", 51, 61, trails::TIRMO_BASE,        trails::TIRMO_TIP,        TrailSweep::leftward,  2, 1, false, 0.4f,       5, 0,               TrailEffect::hit2,     0.8f},
  {TrailWeapon::onehandsword, "onehandsword_l0", "weapon.R",  1,  4, trails::ONEHAND_BASE,      trails::ONEHAND_TIP,      TrailSweep::rightward, 1, 1, false, 0.2f,       4, -trails::PI / 2, TrailEffect::hit1,     0},
  {TrailWeapon::onehandsword, "onehandsword_l1", "weapon.R",  8, 11, trails::ONEHAND_BASE,      trails::ONEHAND_TIP,      TrailSweep::leftward,  2, 1, false, 0.2f,       4, trails::PI / 2,  TrailEffect::hit1,     0},
  {TrailWeapon::onehandsword, "onehandsword_l2", "weapon.R",  8, 11, trails::ONEHAND_BASE,      trails::ONEHAND_TIP,      TrailSweep::rightward, 2, 1, false, 0.2f,       4, -trails::PI / 2, TrailEffect::hit1,     0},
  {TrailWeapon::onehandsword, "onehandsword_l3", "weapon.R", 13, 16, trails::ONEHAND_BASE,      trails::ONEHAND_TIP,      TrailSweep::leftward,  2, 1, false, 0.2f,       4, trails::PI / 2,  TrailEffect::hit1,     0},
  // Both daggers cut at once, crossing in front; then left, then right.
  {TrailWeapon::killerdagger, "killerdagger_l0", "weapon.R",  1,  3, trails::KILLER_BASE,       trails::KILLER_TIP,       TrailSweep::leftward,  3, 1, false, 4.0f / 30,  3, 0,               TrailEffect::dagger,   0},
  {TrailWeapon::killerdagger, "killerdagger_l0", "weapon.L",  1,  3, trails::KILLER_LEFT_BASE,  trails::KILLER_LEFT_TIP,  TrailSweep::rightward, 3, 1, false, 4.0f / 30,  3, 0,               TrailEffect::dagger,   0},
  {TrailWeapon::killerdagger, "killerdagger_l1", "weapon.L",  2,  4, trails::KILLER_LEFT_BASE,  trails::KILLER_LEFT_TIP,  TrailSweep::rightward, 4, 1, false, 4.0f / 30,  3, 0,               TrailEffect::dagger,   0},
  {TrailWeapon::killerdagger, "killerdagger_l1", "weapon.R",  5,  7, trails::KILLER_BASE,       trails::KILLER_TIP,       TrailSweep::leftward,  6, 1, false, 8.0f / 30,  5, 0,               TrailEffect::hit2,     0},
  // Two punches of the left fist, then a kick of the right shin.
  {TrailWeapon::sotobaff,     "kaopan",          "arm1.L",    2,  7, trails::FIST_BASE,         trails::FIST_TIP,         TrailSweep::thrust,    1, 1, true,  4.0f / 30,  2, 0,               TrailEffect::hit1,     0},
  {TrailWeapon::sotobaff,     "kaopan",          "arm1.L",   12, 17, trails::FIST_BASE,         trails::FIST_TIP,         TrailSweep::thrust,    1, 1, true,  4.0f / 30,  2, 0,               TrailEffect::hit1,     0},
  {TrailWeapon::sotobaff,     "kaopan",          "leg1.R",   22, 27, trails::SHIN_BASE,         trails::SHIN_TIP,         TrailSweep::thrust,    1, 1, true,  8.0f / 30,  8, 0,               TrailEffect::hit2,     0},
};
// clang-format on

// The rows of one weapon, in table order.
constexpr std::span<const PlayerTrailRow> playerTrailsOf(TrailWeapon weapon) {
  const PlayerTrailRow* first = nullptr;
  size_t count = 0;
  for (const PlayerTrailRow& row : PLAYER_TRAILS) {
    if (row.weapon != weapon) continue;
    if (first == nullptr) first = &row;
    ++count;
  }
  return first == nullptr ? std::span<const PlayerTrailRow>() : std::span(first, count);
}

// Each weapon's rows stand together, so that one weapon's rows are one span.
constexpr bool playerTrailsGrouped() {
  constexpr size_t n = std::size(PLAYER_TRAILS);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 2; j < n; ++j)
      if (PLAYER_TRAILS[i].weapon == PLAYER_TRAILS[j].weapon &&
          PLAYER_TRAILS[j - 1].weapon != PLAYER_TRAILS[j].weapon)
        return false;
  return true;
}
static_assert(playerTrailsGrouped(), "a weapon's trail rows must stand together");

}  // namespace qel
