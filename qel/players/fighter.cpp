/*
 * Builds one player fighter in two phases. buildPlayerTables fills a shared PlayerBuild from the
 * equipment and hooks: the weapon key and records, the entries, the attack chains, the status,
 * then the hooks' trail, event and motion rows. createPlayer adds the input record and packs the
 * renderer. It then gathers the non-empty updater factories, creates the animator and sets its
 * dagger owner, companion, collision handler and status. The PlayerBuild stays alive through the
 * keeping wrapper, and the status is applied both when the first updater binds and after creation.
 */
#include "qel/players/fighter.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "qel/renderers/shadow.h"
#include "qel/renderers/skinnedmesh.h"
#include "qel/updaters/component.h"
#include "qel/updaters/components.h"
#include "qel/updaters/movement.h"
#include "wux/video/armaturefile.h"

namespace qel {

namespace {

using wux::base::curry;

// Keeps the fighter's records as long as its updater: the animator holds
// raw pointers to them (its input), the tables shared ones.
int32_t keepRecords(std::shared_ptr<PlayerBuild>& /*records*/, Animator::Updater& inner,
                    int32_t state, Animator* a, Animator::Context* c) {
  // The records argument is never read; holding it in the curried updater keeps the PlayerBuild
  // alive until that updater is dropped.
  return inner(state, a, c);
}

// Each updater the wrapped factory makes carries its own copy of records: the outer curry holds
// one copy for the factory, and each call curries another into keepRecords beside factory(a).
Animator::UpdaterFactory keeping(std::shared_ptr<PlayerBuild> records,
                                 Animator::UpdaterFactory factory) {
  return curry(
      [](std::shared_ptr<PlayerBuild>& records, Animator::UpdaterFactory& factory,
         Animator* a) -> Animator::Updater { return curry(&keepRecords, records, factory(a)); },
      std::move(records), std::move(factory));
}

std::string bodyPath(std::string_view character) {
  std::string p = "$LIB/player/";
  p += character;
  p += "/body.wuxm";
  return p;
}

// The fighter's life, attack and skills, taken as its first updater binds:
// the pools its later updaters make at their binding read them (a shot's
// damage, a special move's skill).
struct FighterStatus {
  uint32_t life = 1;
  int32_t attack = 0;
  std::vector<std::string> skills;
};

void applyStatus(const FighterStatus& s, Animator* fighter) {
  fighter->life.set(s.life);
  fighter->attack.damage = s.attack;
  fighter->skills = s.skills;
}

Animator::Updater bindWithStatus(std::shared_ptr<FighterStatus>& s,
                                 Animator::UpdaterFactory& first, Animator* fighter) {
  // The status goes onto the fighter before the wrapped character-controller factory binds, so
  // that binding already sees life, attack and skills.
  applyStatus(*s, fighter);
  return first(fighter);
}

}  // namespace

const std::vector<GuardSource>& guardWindows() {
  // A function-local static, built once on the first call, so the returned reference stays valid
  // for callers that keep it.
  static const std::vector<GuardSource> WINDOWS = {
      {"counter0", -1.0f, 1.0f / 3.0f},
      {"onehandsword_l1", -1.0f, 0.2f},
      {"onehandsword_l2", -1.0f, 0.2f},
      {"onehandsword_l3", -1.0f, 0.2f},
      {"killerdagger_l1", -1.0f, 6.0f / 23.0f},
      {"killerdagger_l2", -1.0f, 0.24f},
      {"kaopan", 0.375f, 0.575f},
  };
  return WINDOWS;
}

void toSafeOnCollision(float k, Animator* fighter, Animator::CollisionContext /*context*/) {
  // The context is ignored; every collision overwrites the invincibility with k rather than adding
  // to it.
  fighter->regist.invincibility = k;
}

std::shared_ptr<PlayerBuild> buildPlayerTables(const PlayerHooks& hooks, SceneFighters* fighters,
                                               std::string_view character,
                                               std::span<const Equipment> equipment,
                                               CookBonus cookBonus) {
  // The empty check comes first, so equipment[0] is never read from an empty span.
  if (equipment.empty() || !equipment[0].isWeapon())
    throw std::invalid_argument("createPlayer: the first item of " + std::string(character) +
                                " is not a weapon");
  auto b = std::make_shared<PlayerBuild>();
  b->fighters = fighters;
  // Without fighters the scene stays null; createPlayer dereferences b->scene when it creates the
  // animator.
  b->scene = fighters != nullptr ? fighters->players->scene : nullptr;
  b->character = character;

  // 1. The one armature of every player animation.
  b->armature = wux::video::ArmatureFile::opCall(wux::file::Path(PLAYER_ARMATURE));

  // 2. Weapon, per-fighter records and entries.
  b->type = static_cast<int32_t>(equipment[0].type());
  b->key = equipment[0].mesh();
  // unique is set only when the item's base has a unique record, and then equals the mesh key;
  // otherwise it stays empty.
  if (equipment[0].base->unique != nullptr) b->unique = b->key;
  b->weaponPath = equipment[0].path();
  b->weapons = &hooks.weapons;
  b->target = std::make_shared<Vector3*>(nullptr);
  b->entries = playerEntries(b->type, b->key);
  b->attackFraction = std::make_shared<Fraction>(Fraction{1, 1});
  b->chains.type = b->type;
  b->chains.key = b->key;
  // The chain source gets its type, key and entries here, and the unique hooks below add their
  // predicates before step 3 reads it.
  b->chains.entries = b->entries;
  if (b->type == static_cast<int32_t>(Equipment::Type::dagger)) {
    b->dagger = std::make_shared<DaggerState>();
    // The killer dagger hook runs only for that key under the dagger type, after the dagger state
    // exists.
    if (b->key == "killerdagger" && hooks.killerDagger) hooks.killerDagger(*b);
  }
  if ((b->key == "gersk" || b->key == "krando") && hooks.charger) hooks.charger(*b);
  if (b->key == "sotobaff" && hooks.tablets) hooks.tablets(*b);
  if (b->type == static_cast<int32_t>(Equipment::Type::twinblade) && b->key == "tirmo") {
    b->combo = std::make_shared<ComboCounter>();
    b->combo->initialize(8, 8.0f);
    // The chains judge combos through the shared counter, so the counter lives as long as the
    // chains that hold it.
    b->chains.combo = curry(&ComboCounter::judge, b->combo);
  }

  // 3. The attack chains.
  b->transitions = attackChains(b->chains);

  // 4. Status.
  b->status = CharacterStatus::of(equipment, cookBonus);

  // 5.-7. Trails (with the motion rows of their pass), events, motions.
  if (hooks.trails) hooks.trails(*b);
  if (hooks.events) hooks.events(*b);
  if (hooks.motions) hooks.motions(*b);
  return b;
}

Animator* createPlayer(const PlayerHooks& hooks, SceneFighters* fighters,
                       std::string_view character, std::span<const Equipment> equipment,
                       CookBonus cookBonus, Animator::Event onKnockedOut) {
  std::shared_ptr<PlayerBuild> b =
      buildPlayerTables(hooks, fighters, character, equipment, cookBonus);

  // 8. The input record a device or the partner AI drives.
  b->input = std::make_shared<Input>();

  // 9. Renderer: body (with the weapon unless a doll), shadow, trails.
  std::vector<std::string> paths = {bodyPath(character)};
  if (b->type != static_cast<int32_t>(Equipment::Type::doll)) paths.push_back(b->weaponPath);
  Animator::UpdaterFactory body = loadMesh(b->armature, std::move(paths));
  if (b->bodyExtra) body = pack(std::move(body), b->bodyExtra);
  // The trails are moved out of the build here, so b->trails is empty from this point on.
  Animator::UpdaterFactory renderer =
      pack(std::move(body), shadow(PLAYER_SHADOW), updaters(std::move(b->trails)));

  // 10. The nine updaters.
  Animator::UpdaterFactory voice;
  // Without a voice hook this factory stays empty and is dropped in the filter below.
  if (hooks.voice) voice = hooks.voice(character);
  auto status = std::make_shared<FighterStatus>();
  // Life is clamped to at least 1 before the unsigned cast: a status life of 0 or -5 gives 1, so
  // no fighter starts at zero or wraps to a huge value.
  status->life = static_cast<uint32_t>(std::max(b->status.life, 1));
  status->attack = b->status.attack;
  status->skills = b->status.skills;
  if (b->type == static_cast<int32_t>(Equipment::Type::onehandsword) && b->key == "krando")
    status->skills.push_back("krando");
  const Animator::UpdaterFactory list[] = {
      curry(&bindWithStatus, status, characterController(PLAYER_WIDTH, PLAYER_HEIGHT)),
      toComponent<KnockbackTransition, 2>("knockback", -1.0f / 30.0f),
      toComponent<KOTransition, 3>("ko", -1.0f / 30.0f, std::move(onKnockedOut)),
      voice,
      transitions(std::move(b->transitions)),
      updaters(std::move(b->motions)),
      guard(guardWindows()),
      keeping(b, unsafe()),
      events(std::move(b->events)),
  };
  // Empty factories are skipped, so a missing voice leaves no gap in what Animator::create
  // receives.
  std::vector<Animator::UpdaterFactory> used;
  for (const auto& f : list)
    if (f) used.push_back(f);

  // 11. The fighter, standing.
  Animator* fighter =
      Animator::create(*b->scene, b->input.get(), nullptr, b->entries.stand, std::move(renderer),
                       std::span<const Animator::UpdaterFactory>(used));
  if (b->dagger) b->dagger->owner = fighter;

  // 12. The companion of "tirmo".
  if (character == "tirmo" && hooks.companion) hooks.companion(fighter);

  // 13.-15. Safety after hits, life, attack and skills.
  const float safe = b->type == static_cast<int32_t>(Equipment::Type::onehandsword)
                         ? ONEHANDSWORD_SAFE_SECONDS
                         : SAFE_SECONDS;
  fighter->collision.handler = curry(&toSafeOnCollision, safe);
  // Applied a second time once the animator exists, so the fighter ends with these values whatever
  // its updaters set while binding.
  applyStatus(*status, fighter);
  return fighter;
}

Delegate<Animator*(SceneFighters*, std::string_view, std::span<const Equipment>, CookBonus,
                   Animator::Event)>
playerBuilder() {
  return [](SceneFighters* f, std::string_view character, std::span<const Equipment> equipment,
            CookBonus bonus, Animator::Event onKnockedOut) {
    // playerHooks() is read on every call, not once when the builder is made.
    return createPlayer(playerHooks(), f, character, equipment, bonus, std::move(onKnockedOut));
  };
}

}  // namespace qel
