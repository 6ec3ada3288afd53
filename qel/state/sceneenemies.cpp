/*
 * Files enemy placements in a grid of tiles and moves them between their tile and the active list
 * as the players' centre crosses tiles. add files a factory in the tile under its position. On
 * each change of tile, execute calls remove to send far enemies back to their tiles, then calls
 * activateEnemy on the three tiles ahead on each axis that moved. prepare builds the waiting
 * placements across frames, then reserves room. The music methods share two counts: bossCount
 * holds the registered bosses not yet won (playWinBgm lowers it), activeBossCount those awake, and
 * every music change here goes through changeBGM.
 */
#include "qel/state/sceneenemies.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "wux/system/scene.h"
#include "wux/video/camera.h"

namespace qel {

// A placement starts as a factory with no animator; prepare builds it, or its first wake does.
void SceneEnemies::MapElement::add(float x, float y, Factory factory, bool boss) {
  Item item;
  item.position = Vector2(x, y);
  item.factory = std::move(factory);
  (boss ? bosses : ordinary).push_back(std::move(item));
}

// An enemy handed back alive keeps its animator and has no factory, so waking it only restarts it.
void SceneEnemies::MapElement::add(Animator* enemy, bool boss) {
  Item item;
  item.animator = enemy;
  (boss ? bosses : ordinary).push_back(std::move(item));
}

// Any new placement clears prepared, so the next prepare builds it and reserves room again; a boss
// also raises the count of bosses left to win.
void SceneEnemies::add(float x, float y, Factory factory, bool boss) {
  enemyMap(convert(x, y)).add(x, y, std::move(factory), boss);
  prepared = false;
  if (boss) ++bossCount;
}

namespace {

// Truncation toward zero; a value the cast cannot hold keeps the fallback
// (the cast of NaN or of an out-of-range double is undefined).
int32_t toTile(float c, int32_t fallback) {
  // Moves the world's centre to 0 and divides by the tile size: x = 0 gives (0 + 232) / 16 = 14.5,
  // tile 14; x = -232 gives tile 0.
  const double t =
      (static_cast<double>(c) + SceneEnemies::WORLD_SIZE / 2) / SceneEnemies::TILE_SIZE;
  // The negated test also sends NaN to the fallback, since every comparison with NaN is false.
  if (!(t > -2147483649.0 && t < 2147483648.0)) return fallback;
  return static_cast<int32_t>(t);
}

}  // namespace

SceneEnemies::Position SceneEnemies::convert(float x, float y) const {
  return Position{toTile(x, current.x), toTile(y, current.y)};
}

SceneEnemies::MapElement& SceneEnemies::enemyMap(int32_t x, int32_t y) {
  // Placements and wakes outside the grid land on its edge tiles: a tile x of 31 becomes 29, and
  // -4 becomes 0.
  x = std::clamp(x, 0, TILE_COUNT - 1);
  y = std::clamp(y, 0, TILE_COUNT - 1);
  return map[x][y];
}

// A square of 5 × 5 tiles around b: with b at (14, 14), a at (16, 12) is within it and (17, 14) is
// not.
bool SceneEnemies::contains(Position a, Position b) {
  // In 64 bits: tile coordinates are not clamped and may lie far apart.
  return std::llabs(int64_t{a.x} - b.x) <= 2 && std::llabs(int64_t{a.y} - b.y) <= 2;
}

void SceneEnemies::execute(const Vector3& center) {
  // While the centre stays in its tile nothing else runs, so this is the whole per-frame cost
  // then.
  const Position p = convert(center);
  const int64_t dx = int64_t{p.x} - current.x;
  const int64_t dy = int64_t{p.y} - current.y;
  if (dx == 0 && dy == 0) return;
  current = p;
  // Enemies go back before new tiles wake, so they free room under maxActive first.
  remove(p);
  // Only the row or column next to the new tile, on the side moved towards, wakes: going from (14,
  // 14) to (15, 14) wakes (16, 13), (16, 14) and (16, 15). A diagonal step wakes both, and the
  // corner tile is woken twice, the second time finding only what the limit left.
  if (dx != 0) {
    const int32_t s = dx > 0 ? 1 : -1;
    activateEnemy(p.x + s, p.y);
    activateEnemy(p.x + s, p.y - 1);
    activateEnemy(p.x + s, p.y + 1);
  }
  if (dy != 0) {
    const int32_t s = dy > 0 ? 1 : -1;
    activateEnemy(p.x, p.y + s);
    activateEnemy(p.x - 1, p.y + s);
    activateEnemy(p.x + 1, p.y + s);
  }
}

void SceneEnemies::remove(Position p) {
  // A knocked-out enemy is left to end its fall, which ends it: what its
  // knock-out brings (a boss's win music, a flag) comes at the fall's end.
  for (const ActiveEnemy& e : activeEnemies)
    if (e.animator->life.value != 0 && !contains(convert(e.animator->position), p))
      e.animator->terminate();
  // Compacts in place. Fighters still in the scene stay and knocked-out ones are dropped. The
  // rest, out of the scene with life left, go back as handed-back items to the tile they stand on,
  // and each such boss lowers the count of bosses awake.
  size_t kept = 0;
  for (size_t k = 0; k < activeEnemies.size(); ++k) {
    const ActiveEnemy e = activeEnemies[k];
    if (e.animator->useCount != 0) {
      activeEnemies[kept++] = e;
      continue;
    }
    if (e.animator->life.value == 0) continue;
    enemyMap(convert(e.animator->position)).add(e.animator, e.boss);
    if (e.boss) backToDungeonBgm();
  }
  activeEnemies.resize(kept);
}

void SceneEnemies::build(MapElement::Item& item) {
  // Only x and y are set; z is left as the factory made it.
  item.animator = item.factory();
  item.animator->position.x = item.position.x;
  item.animator->position.y = item.position.y;
  item.animator->group = CollisionGroup::enemies;
}

void SceneEnemies::activateItem(MapElement::Item& item) {
  // A placement woken before prepare reached it is built here, in the frame of its wake.
  if (item.animator == nullptr) build(item);
  item.animator->restart();
}

SceneEnemies::MapElement::Item* SceneEnemies::nearestWaiting() {
  MapElement::Item* best = nullptr;
  int64_t bestDistance = 0;
  // Scans all 900 tiles on each call; d is the Chebyshev distance in tiles. A tile must be
  // strictly nearer to replace the best, so on a tie the first tile in x-then-y order wins.
  for (int32_t x = 0; x < TILE_COUNT; ++x)
    for (int32_t y = 0; y < TILE_COUNT; ++y) {
      const int64_t d =
          std::max(std::llabs(int64_t{x} - current.x), std::llabs(int64_t{y} - current.y));
      if (best != nullptr && d >= bestDistance) continue;
      // Bosses first within a tile: theirs are the largest builds.
      MapElement::Item* found = nullptr;
      for (auto* list : {&map[x][y].bosses, &map[x][y].ordinary})
        for (MapElement::Item& item : *list)
          if (item.animator == nullptr && found == nullptr) found = &item;
      if (found != nullptr) {
        best = found;
        bestDistance = d;
      }
    }
  return best;
}

bool SceneEnemies::prepare(double seconds) {
  if (prepared) return false;
  const auto start = std::chrono::steady_clock::now();
  const auto until = start + std::chrono::duration<double>(seconds);
  // The clock is read after each build, so each call builds at least one placement when any waits,
  // and it returns true as soon as the time is spent.
  while (MapElement::Item* item = nearestWaiting()) {
    build(*item);
    if (std::chrono::steady_clock::now() >= until) return true;
  }
  size_t placements = activeEnemies.size();
  for (const auto& row : map)
    for (const MapElement& tile : row) placements += tile.ordinary.size() + tile.bosses.size();
  activeEnemies.reserve(placements);
  // An enemy left behind goes back to sleep on the tile it stands on,
  // rarely its own: each tile keeps room for what can be awake at once.
  for (auto& row : map)
    for (MapElement& tile : row) {
      tile.ordinary.reserve(tile.ordinary.size() + maxActive);
      // A negative bossCount reserves nothing rather than wrapping into a huge size.
      tile.bosses.reserve(tile.bosses.size() + size_t(std::max(bossCount, 0)));
    }
  prepared = true;
  // Runs once all are built, so every waiting boss has an animator whose timer can be read.
  prepareBossBgm();
  return false;
}

void SceneEnemies::prepareBossBgm() {
  bool boss = false, last = false;
  for (const auto& row : map)
    for (const MapElement& tile : row) {
      // Only a tile's first boss decides: a timer with an "attack6" entry selects the last boss's
      // music, the same test activateEnemy makes.
      if (tile.bosses.empty() || tile.bosses.front().animator == nullptr) continue;
      (tile.bosses.front().animator->timer.indexOf("attack6") >= 0 ? last : boss) = true;
    }
  if (boss) prepareBGM(Bgm::boss);
  if (last) prepareBGM(Bgm::lastboss);
}

void SceneEnemies::activateEnemy(int32_t x, int32_t y) {
  MapElement& e = enemyMap(x, y);
  // Signed: more active entries than the limit must not wrap into a large count.
  const int64_t room = int64_t{maxActive} - static_cast<int64_t>(activeEnemies.size());
  // Example: with maxActive 8, 6 active and 5 waiting here, the first 2 wake and 3 stay in the
  // tile; with 9 active (bosses exceed the limit) room is -1 and none wakes.
  const int64_t n = std::min(static_cast<int64_t>(e.ordinary.size()), room);
  if (n > 0) {
    for (int64_t k = 0; k < n; ++k) {
      activateItem(e.ordinary[k]);
      activeEnemies.push_back(ActiveEnemy{e.ordinary[k].animator, false});
    }
    e.ordinary.erase(e.ordinary.begin(), e.ordinary.begin() + n);
  }
  // Every boss of the tile wakes whatever the limit, and the music is chosen from the first one.
  if (!e.bosses.empty()) {
    for (MapElement::Item& item : e.bosses) {
      activateItem(item);
      activeEnemies.push_back(ActiveEnemy{item.animator, true});
    }
    const bool last = e.bosses.front().animator->timer.indexOf("attack6") >= 0;
    playBossBGM(static_cast<uint32_t>(e.bosses.size()), last);
    e.bosses.clear();
  }
}

Animator* SceneEnemies::findNearest(const Vector3& point) const {
  Animator* best = nullptr;
  double bestDistance = 0.0;
  for (const ActiveEnemy& e : activeEnemies) {
    Animator* a = e.animator;
    if (a->useCount == 0 || a->life.value == 0) continue;
    const wux::video::Camera* camera = a->scene ? a->scene->camera() : nullptr;
    // Enemies the camera's isInFrame test rejects are skipped, however near they are.
    if (camera == nullptr || !camera->isInFrame(a->position, 0.5f)) continue;
    const double dx = double{a->position.x} - point.x;
    const double dy = double{a->position.y} - point.y;
    const double dz = double{a->position.z} - point.z;
    // The squared distance orders the same as the distance and needs no root; the strict < keeps
    // the earlier of two equals.
    const double d = dx * dx + dy * dy + dz * dz;
    if (best == nullptr || d < bestDistance) {
      best = a;
      bestDistance = d;
    }
  }
  return best;
}

// It is added as a non-boss, so its leaving never touches the boss music.
void SceneEnemies::addAnimator(Animator* a) { activeEnemies.push_back(ActiveEnemy{a, false}); }

void SceneEnemies::removeAnimator(Animator* a) {
  // Erases every entry of a, should it appear more than once.
  std::erase_if(activeEnemies, [a](const ActiveEnemy& e) { return e.animator == a; });
}

void SceneEnemies::playBossBGM(uint32_t count, bool last) {
  // Counts every boss of a tile at once; backToDungeonBgm and playWinBgm each take one back.
  activeBossCount += static_cast<int32_t>(count);
  changeBGM(last ? Bgm::lastboss : Bgm::boss);
}

void SceneEnemies::backToDungeonBgm() {
  // Only the last boss leaving the scene brings the dungeon music back; with two awake, the first
  // to leave changes nothing.
  if (--activeBossCount != 0) return;
  changeBGM(Bgm::dungeon);
  // The boss may come back: its music is ready again.
  if (drivesEnemies && prepared) prepareBossBgm();
}

void SceneEnemies::playWinBgm() {
  if (!drivesEnemies) return;
  --bossCount;
  // Example: with two bosses registered and both awake, the first win leaves bossCount 1 and
  // activeBossCount 1, so the music stays; the second makes bossCount 0 and plays the win music.
  --activeBossCount;
  if (bossCount == 0)
    changeBGM(Bgm::win);
  else if (activeBossCount == 0)
    changeBGM(Bgm::dungeon);
}

void SceneEnemies::changeBGM(Bgm track) {
  playBGM(track);
  // The sink, when set, hears each change after it is played.
  if (musicSink) musicSink(track);
}

}  // namespace qel
