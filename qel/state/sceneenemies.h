// qel.sceneenemies: the enemy placements of an action scene on a 30 × 30
// grid of 16-unit tiles. Placements wait in their tile as factories (or as
// enemies handed back alive) and enter the scene only when the players'
// centre moves next to their tile, up to a limit of active enemies; bosses
// ignore the limit and drive the battle music through changeBGM, which also
// tells the musicSink. The enemies are built before they are needed:
// prepare builds the waiting placements a few per frame, nearest tile
// first, so that a tile's wake and a boss's arrival only enter enemies
// that exist (a placement woken before its turn is built in the wake).
// Owned by the scene's SceneFighters; the enemies it builds belong to their
// scene. The per-frame check costs one tile computation while the players
// stay in their tile and allocates nothing, and so does prepare once every
// placement is built. Once they are, the waiting bosses' battle music is
// opened ahead (prepareBGM), and again whenever the dungeon's music comes
// back, so that an arrival opens no file. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "qel/core/animator.h"
#include "qel/core/bgm.h"
#include "wux/base/curry.h"
#include "wux/math/vector.h"

namespace qel {

using wux::math::Vector2;

struct SceneEnemies {
  static constexpr double TILE_SIZE = 16.0;
  static constexpr double WORLD_SIZE = 464.0;
  static constexpr int32_t TILE_COUNT = 30;

  using Factory = wux::base::Delegate<Animator*()>;

  struct Position {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const Position&, const Position&) = default;
  };

  struct MapElement {
    struct Item {
      Vector2 position{0.0f, 0.0f};
      Animator* animator = nullptr;  // built on the first activation, or handed back
      Factory factory;               // empty for a handed-back enemy
    };
    std::vector<Item> ordinary;
    std::vector<Item> bosses;

    void add(float x, float y, Factory factory, bool boss);
    void add(Animator* enemy, bool boss);
  };

  struct ActiveEnemy {
    Animator* animator = nullptr;
    bool boss = false;
  };

  MapElement map[TILE_COUNT][TILE_COUNT];
  std::vector<ActiveEnemy> activeEnemies;
  Position current;
  uint32_t maxActive = 0;
  int32_t bossCount = 0;
  int32_t activeBossCount = 0;
  bool drivesEnemies = true;
  bool prepared = false;  // every placement is built
  wux::base::Delegate<void(Bgm)> musicSink;

  explicit SceneEnemies(uint32_t maxActive) : maxActive(maxActive) {}
  SceneEnemies(const SceneEnemies&) = delete;
  SceneEnemies& operator=(const SceneEnemies&) = delete;

  void add(float x, float y, Factory factory, bool boss);
  // The tile of a position. A coordinate that is not a number or lies
  // beyond the 32-bit range maps to the matching coordinate of `current`.
  Position convert(float x, float y) const;
  Position convert(const Vector3& p) const { return convert(p.x, p.y); }
  // The tile, each coordinate clamped to the grid first.
  MapElement& enemyMap(int32_t x, int32_t y);
  MapElement& enemyMap(Position p) { return enemyMap(p.x, p.y); }
  // Both coordinates within 2 tiles.
  static bool contains(Position a, Position b);

  void execute(const Vector3& center);
  // Builds waiting placements, nearest to the current tile first, until
  // `seconds` have gone by (at least one when any waits); returns whether
  // any still wait. Once none does, the active list has room for every
  // placement, so that waking them never grows it.
  bool prepare(double seconds);
  void remove(Position p);
  void activateEnemy(int32_t x, int32_t y);
  // The nearest enemy in the scene with life left and in view of the
  // scene's camera; the earlier one on a tie; null when none qualifies.
  Animator* findNearest(const Vector3& point) const;

  void addAnimator(Animator* a);
  void removeAnimator(Animator* a);

  void playBossBGM(uint32_t count, bool last);
  // Opens the battle music of the bosses waiting in their tiles ahead.
  void prepareBossBgm();
  void backToDungeonBgm();
  void playWinBgm();
  void changeBGM(Bgm track);

 private:
  void activateItem(MapElement::Item& item);
  static void build(MapElement::Item& item);
  // The waiting placement nearest to the current tile, or null.
  MapElement::Item* nearestWaiting();
};

}  // namespace qel
