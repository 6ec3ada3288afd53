/*
 * Keeps the scene's fighter records and runs the per-frame step that ties players to enemies. add
 * pushes one item per party member and builds it through reload, which checks the item and hands
 * it to the installed builder. enter sets the enemies' tile from the players' centre and registers
 * execute as a scene task. Each frame, execute recomputes the centre; while the scene drives its
 * enemies, it also moves them to that centre and spends a slice of time on prepare.
 */
#include "qel/state/scenefighters.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "qel/core/collisiondispatcher.h"
#include "qel/core/scenekeys.h"
#include "wux/system/scene.h"

namespace qel {

std::shared_ptr<ScenePlayers> ScenePlayers::create(wux::system::Scene& scene) {
  auto p = std::make_shared<ScenePlayers>();
  p->scene = &scene;
  return p;
}

void ScenePlayers::execute() {
  Vector3 sum(0.0f, 0.0f, 0.0f);
  uint32_t n = 0;
  for (const Item& item : items) {
    if (item.animator == nullptr || !item.player || !item.player->inputBinder) continue;
    sum = sum + item.animator->position;
    ++n;
  }
  // Example: two driven fighters at x = 0 and x = 10 give a centre x of 5.
  if (n != 0) sum = sum * static_cast<float>(1.0 / n);
  center = sum;
}

std::span<Animator* const> ScenePlayers::animators() {
  const size_t need = items.size() + remotePlayers.size();
  // Sized for the worst case, every item and avatar in the scene; fighters with useCount 0 are
  // left out, so the span's length n may be shorter than the cache.
  if (animatorCache.size() < need) animatorCache.resize(need);
  size_t n = 0;
  for (const Item& item : items)
    if (item.animator != nullptr && item.animator->useCount != 0)
      animatorCache[n++] = item.animator;
  for (Animator* a : remotePlayers)
    if (a->useCount != 0) animatorCache[n++] = a;
  return std::span<Animator* const>(animatorCache.data(), n);
}

void ScenePlayers::addRemotePlayer(Animator* a) { remotePlayers.push_back(a); }

void ScenePlayers::removeRemotePlayer(Animator* a) { std::erase(remotePlayers, a); }

void ScenePlayers::syncLife() {
  for (Item& item : items)
    if (item.animator != nullptr && item.player) item.player->life = item.animator->life;
}

int32_t ScenePlayers::indexOf(const Input* input) const {
  // Without this check, a null input would match the first fighter that has no input.
  if (input == nullptr) return -1;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].animator != nullptr && items[i].animator->input == input)
      return static_cast<int32_t>(i);
  return -1;
}

std::shared_ptr<SaveData> ScenePlayers::savedata(const Input* input) const {
  const int32_t i = indexOf(input);
  if (i < 0) return nullptr;
  return items[static_cast<size_t>(i)].saveData;
}

bool ScenePlayers::contains(std::string_view name) const {
  return std::any_of(items.begin(), items.end(),
                     [name](const Item& item) { return item.player && item.player->name == name; });
}

SceneFighters* SceneFighters::of(wux::system::Scene& scene, uint32_t maxActive) {
  return wux::system::SceneUnique<SceneFighters, scenekey::FIGHTERS>::get(scene, maxActive);
}

void SceneFighters::initialize(wux::system::Scene& scene, uint32_t maxActive) {
  players = ScenePlayers::create(scene);
  enemies = std::make_shared<SceneEnemies>(maxActive);
  // The numbers of the fight's hits, made with it rather than at its first hit.
  damageViewerPool(scene);
}

void SceneFighters::add(std::shared_ptr<SaveData> save, Vector2 start, bool mainOnly) {
  if (!save) throw std::logic_error("SceneFighters::add: no save data");
  // Each member is checked as it comes, so a save without a partner throws after the main
  // character is already added and built.
  const size_t members = mainOnly ? 1 : 2;
  for (size_t k = 0; k < members; ++k) {
    if (!save->players[k]) throw std::logic_error("SceneFighters::add: save data without a member");
    Animator::Starter starter;
    starter.position = Vector3(start.x, start.y, 1.0f);
    starter.group = FIGHTER_GROUP;
    players->items.push_back(ScenePlayers::Item{nullptr, save, save->players[k]});
    // The item goes in with no animator, so reload needs the starter; it gets the new item's
    // index.
    reload(static_cast<uint32_t>(players->items.size() - 1), &starter);
  }
}

Animator* SceneFighters::reload(uint32_t i, Animator::Starter* starter) {
  if (i >= players->items.size())
    throw std::logic_error("SceneFighters::reload: no item " + std::to_string(i));
  // The checks run in this order, so an index outside items is reported before a missing starter
  // or builder.
  if (players->items[i].animator == nullptr && starter == nullptr)
    throw std::logic_error("SceneFighters::reload: first build of item " + std::to_string(i) +
                           " without a starter");
  if (!builder) throw std::logic_error("SceneFighters::reload: no fighter builder");
  return builder(*this, i, starter);
}

SceneFighters* SceneFighters::enter() {
  players->execute();
  // Sets the enemies' tile to the party's before the first frame, so that frame sees no move and
  // wakes nothing; otherwise the start tile would count as a move from tile (0, 0).
  enemies->current = enemies->convert(players->center);
  players->scene->tasks.add(wux::base::curry(&SceneFighters::execute, this), 100);
  return this;
}

int32_t SceneFighters::execute(int32_t) {
  players->execute();
  if (enemies->drivesEnemies) {
    enemies->execute(players->center);
    // Runs after the enemies' execute, so the time slice builds nearest to the tile just entered.
    enemies->prepare(PREPARE_SECONDS);
  }
  // Returning 0 keeps the task running each frame; the tasks here return -1 when they are done.
  return 0;
}

void SceneFighters::add(float x, float y, EnemyFactory factory, bool boss) {
  // Binds this object into a factory with no arguments, the form SceneEnemies keeps, so the object
  // must outlive the placements it builds.
  SceneEnemies::Factory bound = [factory = std::move(factory), self = this]() {
    return factory(self);
  };
  enemies->add(x, y, std::move(bound), boss);
}

}  // namespace qel
