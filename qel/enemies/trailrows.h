// qel.enemies trail rows: the weapon trails of the kinds that swing a
// blade, as plain data. The enemy builder makes a trail renderer and its
// strike of each row of the kind (weapontrails.cpp); the data generator
// shapes each row's animation so that the blade sweeps in front of the
// figure within the row's window; the tests check both against the table.
// Plain constants only: no game type, so the generator can read them too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

namespace qel {

// The strike values a trail's strike is given (damage, hit-stop, push, effect).
enum class TrailBlow {
  heavyDouble,  // damage 2/1, freeze 16/30, knock 8, heavy effect
  heavy,        // 1/1, 16/30, 8, heavy
  heavyStrong,  // 5/4, 16/30, 8, heavy
  light,        // 1/1, 0.4, 6, light
  lightHeavy,   // 1/1, 0.4, 6, heavy effect
};

struct EnemyTrailRow {
  std::string_view kind;
  std::string_view animation;
  int from, to;  // the window, in frames of the animation (frame 1 at 0 s)
  std::string_view bone;
  // The blade's two ends where the bone's vertices lie at rest (the
  // figure's own space, forward +y, the figure's centre at the origin).
  std::array<float, 3> p1, p2;
  uint32_t samples;
  TrailBlow blow;
};

inline constexpr EnemyTrailRow ENEMY_TRAILS[] = {
    {"virlesh",
     "attack0",
     41,
     46,
     "plummedar.r",
     {-0.516f, -0.652f, -0.096f},
     {-0.516f, 0.0f, -0.096f},
     32,
     TrailBlow::heavyDouble},
    {"virlesh",
     "attack0",
     41,
     46,
     "plummedar..l",
     {0.516f, -0.652f, -0.096f},
     {0.516f, 0.0f, -0.096f},
     32,
     TrailBlow::heavyDouble},
    {"maid_boomerang",
     "attack_l",
     15,
     21,
     "weapon.R",
     {-0.52f, 0.0f, 0.17f},
     {-1.38f, 0.0f, 0.17f},
     32,
     TrailBlow::light},
    {"maid_boomerang",
     "attack_l",
     37,
     42,
     "weapon.R",
     {-0.52f, 0.0f, 0.17f},
     {-1.38f, 0.0f, 0.17f},
     32,
     TrailBlow::light},
    {"chibi_gembrol",
     "attack0",
     17,
     25,
     "zenwan.r",
     {-0.513f, 0.0044f, 0.122f},
     {-1.913f, 0.0044f, 0.122f},
     32,
     TrailBlow::light},
    {"pelmu",
     "attack_l",
     3,
     12,
     "arm1.L",
     {0.3f, 0.0f, 0.17f},
     {1.6f, 0.0f, 0.17f},
     32,
     TrailBlow::heavy},
    {"darvune",
     "attack_l",
     2,
     6,
     "arm1.L",
     {0.53f, 0.01f, 0.17f},
     {1.03f, 0.01f, 0.17f},
     32,
     TrailBlow::heavy},
    {"darvune",
     "attack_l1",
     2,
     6,
     "arm1.R",
     {-0.53f, 0.01f, 0.17f},
     {-1.03f, 0.01f, 0.17f},
     32,
     TrailBlow::heavy},
    {"garvel",
     "attack_l",
     2,
     6,
     "weapon.R",
     {-0.57f, 0.03f, 0.17f},
     {-1.13f, -0.09f, 0.17f},
     32,
     TrailBlow::heavy},
    {"garvel",
     "attack_l1",
     1,
     5,
     "weapon.R",
     {-0.57f, 0.03f, 0.17f},
     {-1.13f, -0.09f, 0.17f},
     32,
     TrailBlow::heavy},
    {"garvel",
     "attack_r",
     11,
     15,
     "weapon.R",
     {-0.57f, 0.03f, 0.17f},
     {-1.13f, -0.09f, 0.17f},
     32,
     TrailBlow::heavy},
    {"pembrik_z",
     "attack0_0",
     72,
     76,
     "zenwan.r",
     {0.272f, 0.1f, -0.5f},
     {0.272f, -0.1f, -0.5f},
     8,
     TrailBlow::heavy},
    {"pembrik_z",
     "attack0_1",
     72,
     76,
     "zenwan.l",
     {-0.272f, 0.1f, -0.5f},
     {-0.272f, -0.1f, -0.5f},
     8,
     TrailBlow::heavy},
    {"gersk",
     "attack0",
     41,
     46,
     "te.r",
     {-0.47f, -0.09f, 0.03f},
     {-0.47f, -1.8f, 0.03f},
     32,
     TrailBlow::heavyStrong},
    {"gersk",
     "attack0",
     61,
     67,
     "te.r",
     {-0.47f, -0.09f, 0.03f},
     {-0.47f, -1.8f, 0.03f},
     32,
     TrailBlow::heavyStrong},
    {"belvasho",
     "attack0",
     27,
     30,
     "scythe",
     {-0.5f, -0.1f, 0.0f},
     {-0.5f, -0.6f, 0.0f},
     32,
     TrailBlow::light},
    {"belvasho",
     "attack0",
     53,
     57,
     "scythe",
     {-0.5f, -0.1f, 0.0f},
     {-0.5f, -0.6f, 0.0f},
     32,
     TrailBlow::light},
    {"nollo",
     "attack0",
     45,
     49,
     "kestrune",
     {0.61f, 0.0f, 0.0f},
     {1.4f, 0.0f, 0.0f},
     32,
     TrailBlow::light},
    {"nollo",
     "attack0",
     66,
     70,
     "kestrune",
     {0.61f, 0.0f, 0.0f},
     {1.4f, 0.0f, 0.0f},
     32,
     TrailBlow::light},
    {"nollo",
     "attack0",
     92,
     97,
     "kestrune",
     {0.61f, 0.0f, 0.0f},
     {1.4f, 0.0f, 0.0f},
     32,
     TrailBlow::light},
    {"gembrol",
     "attack0",
     24,
     29,
     "zenwan.r",
     {-1.38f, 0.15f, 0.73f},
     {-2.57f, 0.15f, 0.73f},
     32,
     TrailBlow::lightHeavy},
};

// Each kind's rows stand together, so that one kind's rows are one span.
constexpr bool trailsGroupedByKind() {
  constexpr size_t n = std::size(ENEMY_TRAILS);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 2; j < n; ++j)
      if (ENEMY_TRAILS[i].kind == ENEMY_TRAILS[j].kind &&
          ENEMY_TRAILS[j - 1].kind != ENEMY_TRAILS[j].kind)
        return false;
  return true;
}
static_assert(trailsGroupedByKind(), "a kind's trail rows must stand together");

// The rows of one kind, in table order.
constexpr std::span<const EnemyTrailRow> enemyTrailsOf(std::string_view kind) {
  const EnemyTrailRow* first = nullptr;
  size_t count = 0;
  for (const EnemyTrailRow& row : ENEMY_TRAILS) {
    if (row.kind != kind) continue;
    if (first == nullptr) first = &row;
    ++count;
  }
  return first == nullptr ? std::span<const EnemyTrailRow>() : std::span(first, count);
}

}  // namespace qel
