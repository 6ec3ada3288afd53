#include "qel/players/party.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "qel/core/bgm.h"
#include "qel/core/combinators.h"
#include "qel/state/equipment.h"
#include "qel/state/sceneresult.h"
#include "qel/state/timers.h"

namespace qel {

uint32_t carriedLife(const Capacity& record, uint32_t max) {
  if (record.max == 0) return std::max<uint32_t>(max, 1);
  const uint64_t life = uint64_t{max} * record.value / record.max;
  return life == 0 ? 1 : static_cast<uint32_t>(std::min<uint64_t>(life, max == 0 ? 1 : max));
}

Animator* buildFighter(const FighterParts& parts, SceneFighters& fighters, uint32_t i,
                       Animator::Starter* starter) {
  ScenePlayers& players = *fighters.players;
  if (i >= players.items.size())
    throw std::logic_error("buildFighter: no item " + std::to_string(i));
  Animator* old = players.items[i].animator;
  if (old == nullptr && starter == nullptr)
    throw std::logic_error("buildFighter: first build of item " + std::to_string(i) +
                           " without a starter");
  const std::shared_ptr<SaveData> save = players.items[i].saveData;
  const std::shared_ptr<Player> member = players.items[i].player;
  if (old != nullptr) member->life = old->life;

  SceneFighters* f = &fighters;
  Animator::Event knockedOut = [f, i](Animator* a) { onKnockedOut(f, i, a); };
  Animator* fighter =
      parts.createPlayer(f, member->name, member->equipment, member->cookBonus, knockedOut);

  if (member->inputBinder) {
    if (old == nullptr) {
      players.items[i].animator = fighter;
      member->inputBinder(FighterGetter([f, i]() { return f->players->items[i].animator; }));
      players.items[i].animator = nullptr;
    } else {
      fighter->input = old->input;
    }
    if (parts.createCursor) parts.createCursor(fighter);
    if (parts.createTalker) parts.createTalker(fighter);
    if (save && parts.potionEffect) {
      Animator::CollisionHandler potion =
          wux::base::curry(&autoPotion, save, parts.potionEffect(fighter));
      fighter->collision.handler = fighter->collision.handler
                                       ? cons(fighter->collision.handler, std::move(potion))
                                       : std::move(potion);
    }
  } else if (parts.partnerAI) {
    std::shared_ptr<SceneEnemies> enemies = fighters.enemies;
    Animator::Updater ai = parts.partnerAI(
        fighter, static_cast<int32_t>(member->equipment[0].type()),
        FighterGetter([f]() { return f->players->items[0].animator; }),
        FighterParts::NearestEnemy([enemies](Vector3 p) { return enemies->findNearest(p); }));
    fighter->updater = pack(fighter->updater, std::move(ai));
  }

  if (fighter->life.max == 0) fighter->life.set(1);
  fighter->life.value = carriedLife(member->life, fighter->life.max);
  if (parts.createLifeBar) parts.createLifeBar(member->name, static_cast<int32_t>(i), fighter);
  if (fighters.stateSink) {
    fighter->remote = std::make_shared<Animator::RemoteController>();
    fighter->remote->send = fighters.stateSink;
  }

  if (!fighters.online || i == 0) {
    if (starter != nullptr) {
      fighter->enter(starter);
    } else {
      Animator::Starter s;
      s.position = old->position;
      s.orientation = old->orientation;
      s.group = old->group;
      fighter->enter(&s);
    }
  } else if (Animator* leader = players.items[0].animator) {
    fighter->position = leader->position;
  }
  if (old != nullptr) old->terminate();
  players.items[i].animator = fighter;
  if (fighters.online && fighters.reloadHook) fighters.reloadHook();
  return fighter;
}

void useFighterParts(SceneFighters& fighters, FighterParts parts) {
  auto kept = std::make_shared<FighterParts>(std::move(parts));
  fighters.builder = [kept](SceneFighters& f, uint32_t i, Animator::Starter* s) {
    return buildFighter(*kept, f, i, s);
  };
}

void onKnockedOut(SceneFighters* fighters, uint32_t i, Animator*) {
  wux::system::Scene& scene = *fighters->players->scene;
  if (i != 0) {
    addRessurectionTimer(scene, static_cast<int32_t>(i));
    return;
  }
  ActionSceneResult* result = ActionSceneResult::of(scene);
  if (!result->location.empty()) return;
  result->location = "base";
  result->position = wux::math::Vector2(0.0f, 0.0f);
  playBGM(Bgm::lose);
  addQuitTimer(scene, LOSE_QUIT_SECONDS);
}

void autoPotion(SaveData* save, Animator::Spawner spawner, Animator* fighter,
                Animator::CollisionContext context) {
  // A knocked-out fighter is past saving: a potion would be spent for nothing.
  if ((context.result & CollisionResult::knockedOut) != 0 || fighter->life.value == 0) return;
  uint32_t& count = save->potions[static_cast<size_t>(Potions::koukyuuKizugusuri)];
  const uint32_t heal =
      static_cast<uint32_t>(POTIONS[static_cast<size_t>(Potions::koukyuuKizugusuri)].heal);
  bool used = false;
  // In 64 bits: twice a large life must not wrap below the maximum.
  auto wants = [&]() {
    const uint64_t life = fighter->life.value, max = fighter->life.max;
    return 2 * life <= max || life + heal <= max;
  };
  while (count != 0 && wants()) {
    fighter->life.add(static_cast<int32_t>(heal));
    --count;
    used = true;
  }
  if (used && spawner)
    fighter->execute(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), spawner);
}

}  // namespace qel
