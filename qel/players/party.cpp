/*
 * Builds or reuses the fighter for one scene player item. buildFighter first asks the
 * BuiltFighters cache for a free fighter built from the same item, character, input mode, cook
 * bonus and equipment. On a miss it creates one through FighterParts and wires in input, cursor,
 * talker, auto-potion or partner AI, life bar and remote sink. Either way the fighter is entered
 * (or placed at the leader online), the previous animator is terminated and the item slot is
 * updated. useFighterParts installs a builder that keeps the parts and one cache for the scene.
 * onKnockedOut and autoPotion are the handlers wired into each fighter.
 */
#include "qel/players/party.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "qel/core/bgm.h"
#include "qel/core/combinators.h"
#include "qel/core/pool.h"
#include "qel/state/equipment.h"
#include "qel/state/sceneresult.h"
#include "qel/state/timers.h"

namespace qel {

// Carries the saved life fraction onto a new maximum, never below 1. For example, 30/60 onto 200
// gives 100, and 1/1000 onto 100 gives 0, which is raised to 1. A value above record.max is capped
// at max, and a record with max 0 gives max (or 1).
uint32_t carriedLife(const Capacity& record, uint32_t max) {
  if (record.max == 0) return std::max<uint32_t>(max, 1);
  // The multiplication is done in 64 bits so that max × value cannot wrap.
  const uint64_t life = uint64_t{max} * record.value / record.max;
  return life == 0 ? 1 : static_cast<uint32_t>(std::min<uint64_t>(life, max == 0 ? 1 : max));
}

namespace {

// Items match on base and the two skill codes only.
bool sameItem(const Equipment& a, const Equipment& b) {
  return a.base == b.base && a.freeSkillCode == b.freeSkillCode &&
         a.attackSkillCode == b.attackSkillCode;
}

bool sameRate(const Fraction& a, const Fraction& b) {
  return a.numerator == b.numerator && a.denominator == b.denominator;
}

}  // namespace

bool BuiltFighters::Entry::builtFrom(uint32_t i, const Player& member) const {
  // The rates are compared by numerator and denominator, so 1/2 and 2/4 count as different.
  if (item != i || character != member.name || inputDriven != bool(member.inputBinder) ||
      !sameRate(cookBonus.lifeRate, member.cookBonus.lifeRate) ||
      !sameRate(cookBonus.attackRate, member.cookBonus.attackRate))
    return false;
  // Runs over the entry's stored equipment list, indexing the member's list in step with it.
  for (size_t k = 0; k < equipment.size(); ++k)
    if (!sameItem(equipment[k], member.equipment[k])) return false;
  return true;
}

Animator* BuiltFighters::find(uint32_t i, const Player& member) const {
  // Only fighters for which isFree() holds can be reused. The first match wins.
  for (const Entry& e : entries)
    if (e.fighter->isFree() && e.builtFrom(i, member)) return e.fighter;
  return nullptr;
}

void BuiltFighters::add(uint32_t i, const Player& member, Animator* fighter) {
  // Entries are appended and never removed, so one item can gather several fighters.
  entries.push_back(
      Entry{i, member.name, member.equipment, member.cookBonus, bool(member.inputBinder), fighter});
}

namespace {

// Enters a fighter at the starter, else where the one it replaces stood.
void enterFighter(Animator* fighter, Animator* old, Animator::Starter* starter) {
  if (starter != nullptr) {
    fighter->enter(starter);
    return;
  }
  // Reached only with a previous animator, since buildFighter refuses a first build without a
  // starter.
  Animator::Starter s;
  s.position = old->position;
  s.orientation = old->orientation;
  s.group = old->group;
  fighter->enter(&s);
}

}  // namespace

Animator* buildFighter(const FighterParts& parts, SceneFighters& fighters, uint32_t i,
                       Animator::Starter* starter) {
  return buildFighter(parts, nullptr, fighters, i, starter);
}

Animator* buildFighter(const FighterParts& parts, BuiltFighters* built, SceneFighters& fighters,
                       uint32_t i, Animator::Starter* starter) {
  ScenePlayers& players = *fighters.players;
  if (i >= players.items.size())
    throw std::logic_error("buildFighter: no item " + std::to_string(i));
  Animator* old = players.items[i].animator;
  // A first build of an item needs a starter, because there is nothing to stand in for.
  if (old == nullptr && starter == nullptr)
    throw std::logic_error("buildFighter: first build of item " + std::to_string(i) +
                           " without a starter");
  const std::shared_ptr<SaveData> save = players.items[i].saveData;
  const std::shared_ptr<Player> member = players.items[i].player;
  // The old animator's life is saved into the member record before either path, so both carry it
  // over.
  if (old != nullptr) member->life = old->life;

  // A fighter built before from the same character, equipment and bonus
  // for this item, out of the scene now, comes back with the cursor, talk
  // trigger, life bar and pools it was built with: nothing is made again.
  if (built != nullptr) {
    if (Animator* again = built->find(i, *member)) {
      // Life is rescaled to the reused fighter's own maximum.
      again->life.value = carriedLife(member->life, again->life.max);
      // Online, only item 0 is entered. Any other item is moved to the leader's position, and only
      // when a leader exists.
      if (!fighters.online || i == 0) {
        enterFighter(again, old, starter);
      } else if (Animator* leader = players.items[0].animator) {
        again->position = leader->position;
      }
      // The old animator is ended after the replacement is in place.
      if (old != nullptr && old != again) old->terminate();
      players.items[i].animator = again;
      if (fighters.online && fighters.reloadHook) fighters.reloadHook();
      return again;
    }
  }

  // A fighter rebuilt while the scene runs stands in at once; what its
  // pools hold is made over the next frames (FillLater), so that no frame
  // carries a whole build. The scene's first build makes them at once.
  std::optional<FillLater> fillLater;
  if (old != nullptr) fillLater.emplace(*players.scene);
  SceneFighters* f = &fighters;
  // Captures a pointer to fighters, so the SceneFighters must outlive every fighter it builds.
  Animator::Event knockedOut = [f, i](Animator* a) { onKnockedOut(f, i, a); };
  Animator* fighter =
      parts.createPlayer(f, member->name, member->equipment, member->cookBonus, knockedOut);

  if (member->inputBinder) {
    if (old == nullptr) {
      // The slot briefly holds the new fighter, so the binder's getter sees it during binding. It
      // is then cleared until the fighter is stored at the end. The getter reads the slot on every
      // call, so it follows later rebuilds.
      players.items[i].animator = fighter;
      member->inputBinder(FighterGetter([f, i]() { return f->players->items[i].animator; }));
      players.items[i].animator = nullptr;
    } else {
      // A rebuilt fighter takes over the old one's input rather than binding again.
      fighter->input = old->input;
    }
    if (parts.createCursor) parts.createCursor(fighter);
    if (parts.createTalker) parts.createTalker(fighter);
    if (save && parts.potionEffect) {
      Animator::CollisionHandler potion =
          wux::base::curry(&autoPotion, save, parts.potionEffect(fighter));
      // The potion handler runs after any existing collision handler.
      fighter->collision.handler = fighter->collision.handler
                                       ? cons(fighter->collision.handler, std::move(potion))
                                       : std::move(potion);
    }
  } else if (parts.partnerAI) {
    std::shared_ptr<SceneEnemies> enemies = fighters.enemies;
    // The AI gets the type of the first equipment item, a getter for the leader (item 0), and
    // nearest-enemy lookups through a shared copy of the enemies.
    Animator::Updater ai = parts.partnerAI(
        fighter, static_cast<int32_t>(member->equipment[0].type()),
        FighterGetter([f]() { return f->players->items[0].animator; }),
        FighterParts::NearestEnemy([enemies](Vector3 p) { return enemies->findNearest(p); }));
    fighter->updater = pack(fighter->updater, std::move(ai));
  }

  // A zero maximum is set to 1 before the life is carried over.
  if (fighter->life.max == 0) fighter->life.set(1);
  fighter->life.value = carriedLife(member->life, fighter->life.max);
  if (parts.createLifeBar) parts.createLifeBar(member->name, static_cast<int32_t>(i), fighter);
  if (fighters.stateSink) {
    fighter->remote = std::make_shared<Animator::RemoteController>();
    fighter->remote->send = fighters.stateSink;
  }

  if (!fighters.online || i == 0) {
    enterFighter(fighter, old, starter);
  } else if (Animator* leader = players.items[0].animator) {
    fighter->position = leader->position;
  }
  // Terminated only after the new fighter has been entered or placed.
  if (old != nullptr) old->terminate();
  players.items[i].animator = fighter;
  if (built != nullptr) built->add(i, *member, fighter);
  if (fighters.online && fighters.reloadHook) fighters.reloadHook();
  return fighter;
}

void useFighterParts(SceneFighters& fighters, FighterParts parts) {
  auto kept = std::make_shared<FighterParts>(std::move(parts));
  auto built = std::make_shared<BuiltFighters>();
  fighters.builder = [kept, built](SceneFighters& f, uint32_t i, Animator::Starter* s) {
    return buildFighter(*kept, built.get(), f, i, s);
  };
}

void onKnockedOut(SceneFighters* fighters, uint32_t i, Animator*) {
  wux::system::Scene& scene = *fighters->players->scene;
  // A partner starts a resurrection timer. Only the leader's knock-out ends the scene.
  if (i != 0) {
    addRessurectionTimer(scene, static_cast<int32_t>(i));
    return;
  }
  ActionSceneResult* result = ActionSceneResult::of(scene);
  // A location already set means a result is decided, so a later knock-out changes nothing.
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
  // A reference, so every potion used is taken from the save data.
  uint32_t& count = save->potions[static_cast<size_t>(Potions::koukyuuKizugusuri)];
  const uint32_t heal =
      static_cast<uint32_t>(POTIONS[static_cast<size_t>(Potions::koukyuuKizugusuri)].heal);
  bool used = false;
  // In 64 bits: twice a large life must not wrap below the maximum.
  auto wants = [&]() {
    const uint64_t life = fighter->life.value, max = fighter->life.max;
    return 2 * life <= max || life + heal <= max;
  };
  // Potions are drunk while life is at most half the maximum or a full heal still fits. With max
  // 100, heal 30 and life 40, two are used (40 to 70 to 100).
  while (count != 0 && wants()) {
    fighter->life.add(static_cast<int32_t>(heal));
    --count;
    used = true;
  }
  // The effect is spawned once per collision, however many potions were drunk.
  if (used && spawner)
    fighter->execute(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), spawner);
}

}  // namespace qel
