/*
 * Builds an enemy Animator from an EnemySource. EnemySource::create looks up the kind's table item
 * and loads its armature. It then fills the transition, updater, trail and event tables in a fixed
 * order, partly through the per-kind add functions. Those tables go to Animator::create together
 * with the renderer, the character controller and the ko and knock-back components. The
 * replaceable makers come from one EnemyParts record held in a function-local static; each lookup
 * reads whatever useEnemyParts last stored, and an empty billboard, smoke or striker slot falls
 * back to the game's own. Message windows are built when their spawner or event is made and queued
 * each time it fires.
 */
#include "qel/enemies/enemybuilder.h"
#include "qel/enemies/enemymeshes.h"

#include <cmath>
#include <utility>

#include "qel/core/input.h"
#include "qel/core/transitions.h"
#include "qel/core/units.h"
#include "qel/players/effects.h"
#include "qel/players/striker.h"
#include "qel/renderers/meshes.h"
#include "qel/renderers/nametag.h"
#include "qel/renderers/shadow.h"
#include "qel/renderers/skinnedmesh.h"
#include "qel/starters/messagequeue.h"
#include "qel/state/scenefighters.h"
#include "qel/updaters/component.h"
#include "qel/updaters/components.h"
#include "qel/updaters/movement.h"
#include "qel/updaters/reaction.h"
#include "qel/updaters/sceneobjects.h"
#include "wux/base/curry.h"
#include "wux/file/path.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/armaturefile.h"
#include "wux/video/basicmesh.h"
#include "wux/video/meshsource.h"
#include "wux/video/texture.h"

namespace qel {

using wux::base::curry;

namespace {

// A function-local static exists from its first use, whatever order static initializers run in. It
// stays empty until useEnemyParts fills it.
EnemyParts& installedParts() {
  static EnemyParts parts;
  return parts;
}

// Keeps what an enemy's raw pointers name (its Input, shared records)
// alive with its updater; does nothing per frame.
int32_t keepAlive(std::shared_ptr<void>&, int32_t state, Animator*, Animator::Context*) {
  return state;
}
Animator::UpdaterFactory keep(std::shared_ptr<void> p) {
  return pass(Animator::Updater(curry(&keepAlive, std::move(p))));
}

// Starts no entity, which is why it returns nullptr. It only asks the enemies record to play the
// win music, and does nothing when there is no such record.
Animator* playWinBgm(SceneFighters* fighters, Animator::Starter*) {
  if (fighters->enemies) fighters->enemies->playWinBgm();
  return nullptr;
}

// Adds "gembrol_ed" to every distinct save of the scene's players.
Animator* appendFlag(SceneFighters* fighters, Animator::Starter*) {
  // Without players, nothing is flagged.
  if (!fighters->players) return nullptr;
  const SaveData* previous = nullptr;
  for (auto& item : fighters->players->items) {
    // Items with no save are skipped. previous holds the save just flagged, so two neighbouring
    // items sharing one SaveData add the flag once.
    if (!item.saveData || item.saveData.get() == previous) continue;
    previous = item.saveData.get();
    item.saveData->flags.add("gembrol_ed");
  }
  return nullptr;
}

// Sets the flag for every local player: a boss's progress flag.
Animator* storeProgressFlag(std::string& flag, ScenePlayers* players, Animator::Starter*) {
  if (players) storeFlag(std::span<ScenePlayers::Item>(players->items), flag);
  return nullptr;
}

// There are three outcomes. A flag with an installed flagDrop hands the whole decision to
// flagDrop. A flag without one stores the flag, packed after a drop when an icon exists. Without a
// flag there is a drop only if an icon exists, and an empty factory means no drop at all.
SpawnerFactory dropOf(const EnemySource& source, const EnemySourceItem& item,
                      SceneFighters* fighters) {
  const EnemyParts& parts = enemyParts();
  // The rank is clamped before the narrowing cast, so 3,000,000,000 becomes 2147483647 instead of
  // turning negative.
  const int32_t rank = static_cast<int32_t>(std::min<uint32_t>(source.rank, INT32_MAX));
  ScenePlayers* players = fighters->players.get();
  if (!source.flag.empty()) {
    if (parts.flagDrop) return parts.flagDrop(source.flag, rank, players);
    SpawnerFactory setFlag =
        pass(Animator::Spawner(curry(&storeProgressFlag, source.flag, players)));
    if (!parts.dropIcon) return setFlag;
    return pack(drop(rank, true, parts.dropIcon), setFlag);
  }
  if (!parts.dropIcon) return {};
  return drop(rank, item.boss || item.strong, parts.dropIcon);
}

struct MessageTexts {
  wux::system::Scene* scene = nullptr;
  std::vector<std::string> texts;
  std::vector<Animator*> frames;
};

// Made with the enemy, so that its arrival or fall shows the windows
// without building them in that frame: the windows, and room for them in
// the scene's message queue.
void makeMessages(MessageTexts* m) {
  const auto& maker = enemyParts().messageFrame;
  // Returns early when there is no maker or no texts. It also returns when windows exist already,
  // so a second call keeps the first windows.
  if (!maker || !m->frames.empty() || m->texts.empty()) return;
  for (const std::string& text : m->texts) {
    Animator* frame = maker(*m->scene, text);
    // Each of the window's timer lengths is set to 3.0.
    for (double& length : frame->timer.lengths) length = 3.0;
    m->frames.push_back(frame);
  }
  auto& queue = MessageAnimators::opCall(*m->scene)->queue;
  // Capacity grows by the window count now, so that queuing them later does not have to allocate.
  queue.reserve(queue.capacity() + m->frames.size());
}

void queueMessages(MessageTexts* m) {
  // Without a maker nothing is queued. The makeMessages call builds the windows only if they were
  // not built at creation, for example when the maker was installed afterwards.
  if (!enemyParts().messageFrame) return;
  makeMessages(m);
  Animator::Starter starter;
  // One starter serves every window: position (0, −1, 0), neutral group.
  starter.position = Vector3(0.0f, -1.0f, 0.0f);
  starter.group = CollisionGroup::neutral;
  for (Animator* frame : m->frames) runMessageAnimator(frame, &starter);
}

Animator* showTextsSpawn(std::shared_ptr<MessageTexts>& m, Animator::Starter*) {
  queueMessages(m.get());
  return nullptr;
}
void showTextsEvent(std::shared_ptr<MessageTexts>& m, Animator*) { queueMessages(m.get()); }

// The billboard maker is read once and given both to the effect spawner and to the viewer.
Animator::HandlerFactory hitViewer(SpawnerFactory (*effect)(BillboardMaker)) {
  const BillboardMaker maker = billboardMaker();
  return createCollisionEffectViewer(effect(maker), maker);
}

// Names the animations the AI updater runs in. Four kinds share a list with "attack"; hendrel,
// giga_dammerl and gembrol have their own lists. Any other kind uses its item's first two attacks,
// so item.attacks needs at least two entries.
std::vector<std::string> aiAnimations(const std::string& name, const EnemySourceItem& item) {
  if (name == "usagi" || name == "fire_fairy" || name == "maid_fairy" || name == "maid_subleader")
    return {"stand", item.move, "attack", "attack1"};
  if (name == "hendrel")
    return {"stand",     item.move,   "attack0_start", "attack0_straight",
            "attack0_l", "attack0_r", "attack0_end",   "attack1"};
  if (name == "giga_dammerl")
    return {"stand",       item.move, "attack0", "attack1", "attack2_start", "attack2_run",
            "attack2_end", "attack3", "attack4", "attack5", "attack6"};
  if (name == "gembrol")
    return {"stand", item.move, "attack0", "attack1", "attack2", "attack3", "attack4"};
  return {"stand", item.move, item.attacks[0], item.attacks[1]};
}

}  // namespace

MeshList enemyMeshes(const EnemySource& source, const std::string& folder, const std::string& part,
                     wux::video::GraphicContext& context) {
  MeshList meshes;
  // Each mesh part gets one of three materials: a copy of its material with the source's texture,
  // giga_dammerl's four cycling textures, or the part exactly as loaded.
  for (auto& p : meshFileParts(folder + part + ".wuxm", context)) {
    if (!source.texture.empty()) {
      // Copies the part's material so that setting the texture leaves the loaded part's own
      // material as it was.
      auto material = std::make_shared<wux::video::Material>(*p->material());
      material->texture = wux::video::Texture::Cached(wux::file::Path(source.texture));
      // The lambda holds the shared material, which keeps it alive as long as the mesh.
      meshes.push_back(std::make_shared<wux::video::BasicMesh>(
          p->displayList(), [material]() { return material.get(); }));
    } else if (source.name == "giga_dammerl") {
      auto cycling = std::make_shared<GigaDammerlMaterial>();
      for (int32_t i = 0; i < 4; ++i) {
        cycling->materials[i] = *p->material();
        cycling->materials[i].texture = wux::video::Texture::Cached(
            wux::file::Path(folder + "giga_dammerl" + std::to_string(i) + ".png"));
      }
      meshes.push_back(std::make_shared<wux::video::BasicMesh>(
          p->displayList(), [cycling]() { return cycling->get(); }));
    } else {
      meshes.push_back(std::make_shared<wux::video::BasicMesh>(p));
    }
  }
  return meshes;
}

SpawnerFactory enemySmoke() { return smoke(smokeMaker(), std::nullopt); }

BillboardMaker billboardMaker() {
  const auto& parts = enemyParts();
  // An empty installed slot falls back to the game's own maker. The smoke and striker makers below
  // do the same.
  return parts.billboard ? parts.billboard : skinnedBillboardMaker();
}
SmokeMaker smokeMaker() {
  const auto& parts = enemyParts();
  return parts.smoke ? parts.smoke : puffMaker();
}
StrikerMaker strikerMaker() {
  const auto& parts = enemyParts();
  return parts.striker ? parts.striker : StrikerMaker(&createStriker);
}

Animator::UpdaterFactory knockbackSmoke() {
  return smokeGenerator(wux::audio::Sound(wux::file::Path("$LIB/se/knockback.wav")), enemySmoke());
}

// Replaces the whole record, so a slot left empty in parts clears the one installed before.
void useEnemyParts(EnemyParts parts) { installedParts() = std::move(parts); }
const EnemyParts& enemyParts() { return installedParts(); }

std::vector<AttackStart> attackStarts(std::string_view kind) {
  // For these two kinds an entry can carry a draw. {"attack0", 0, 1, 2} needs button 0 and a
  // 1-in-2 draw, while an entry with of = 0 needs only its button. For example, gembrol's button 0
  // lists attack0 at 1 in 3, then attack2 at 1 in 2, then attack1 with no draw.
  if (kind == "giga_dammerl")
    return {{"attack0", 0, 1, 2}, {"attack5", 0},       {"attack2_start", 1, 1, 5},
            {"attack3", 1, 1, 4}, {"attack4", 1, 1, 3}, {"attack6", 1, 1, 2},
            {"attack1", 1}};
  if (kind == "gembrol")
    return {{"attack0", 0, 1, 3}, {"attack2", 0, 1, 2}, {"attack1", 0},
            {"attack2", 1, 1, 3}, {"attack3", 1, 1, 2}, {"attack4", 1}};
  const EnemySourceItem& item = enemyKind(kind);
  return {{item.attacks[0], 0}, {item.attacks[1], 1}};
}

void addAttackStarts(EnemyBuild& b) {
  const std::vector<std::string> from{"stand", b.item->move};
  for (const AttackStart& start : attackStarts(b.source->name)) {
    Predicate p = isButtonPushed(start.button);
    // The random draw is joined to the button test only when of > 0.
    if (start.of > 0) p = andTransition({p, randomTransition(start.chance, start.of)});
    // Each start leaves from stand or from the move animation.
    b.tables.transitions.push_back({from, {-8, start.attack}, p});
  }
}

Animator::HandlerFactory lightHit() { return hitViewer(&hit1Effect); }
Animator::HandlerFactory heavyHit() { return hitViewer(&hit2Effect); }

double GigaDammerlMaterial::time() const { return wux::system::GameLoop::instance().currentTime(); }

wux::video::Material* GigaDammerlMaterial::get() {
  // The index steps every 0.125 s and wraps over the four materials through & 3. For example, 0.4
  // s gives floor(3.2) = 3, and 0.5 s gives 4 & 3 = 0.
  return &materials[static_cast<int64_t>(std::floor(time() / 0.125)) & 3];
}

// The windows are built now if a maker is installed. The shared record travels with the spawner,
// which queues the same windows each time it fires; showAppearTexts below does the same as an
// event.
SpawnerFactory showTexts(wux::system::Scene* scene, std::vector<std::string> texts) {
  auto m = std::make_shared<MessageTexts>();
  m->scene = scene;
  m->texts = std::move(texts);
  makeMessages(m.get());
  return pass(Animator::Spawner(curry(&showTextsSpawn, m)));
}

Animator::Event showAppearTexts(wux::system::Scene* scene, std::vector<std::string> texts) {
  auto m = std::make_shared<MessageTexts>();
  m->scene = scene;
  m->texts = std::move(texts);
  makeMessages(m.get());
  return curry(&showTextsEvent, m);
}

Animator* EnemySource::create(SceneFighters* fighters) const {
  const EnemySourceItem& item = enemyKind(name);
  const int32_t armour = enemyArmour(rank, item, name);
  // fighters->players is dereferenced here, so the scene's players must exist before building.
  wux::system::Scene& scene = *fighters->players->scene;
  const EnemyParts& parts = enemyParts();

  EnemyBuild b;
  b.source = this;
  b.item = &item;
  b.fighters = fighters;
  b.folder = "$LIB/enemy/" + name + "/";
  b.armature = wux::video::ArmatureFile::opCall(wux::file::Path(b.folder + "armature.wuxa"));

  // Transitions.
  auto& transitions = b.tables.transitions;
  // A kind with no move animation gets no stand/move rows.
  if (!item.move.empty()) {
    transitions.push_back({{"stand"}, {-8, item.move}, moves()});
    transitions.push_back({{item.move}, {-8, "stand"}, stops()});
  }
  // Attack starts come before the per-kind chains and the knock-back row, and the transition list
  // keeps that order.
  addAttackStarts(b);
  addAttackChains(b);
  transitions.push_back({{"knockback"}, {-8, "stand"}, animationEnds()});

  // Updaters.
  auto& updaters = b.tables.updaters;
  // The AI row is added offline, or online when this side drives the enemies or there is no
  // enemies record. The flag passed to ai is true only offline.
  const bool drivesEnemies = fighters->enemies == nullptr || fighters->enemies->drivesEnemies;
  if (!fighters->online || drivesEnemies) {
    PlayerList players = [p = fighters->players]() { return p->animators(); };
    updaters.push_back({aiAnimations(name, item), item.ai(players, !fighters->online)});
  }
  updaters.push_back({{"stand", item.move}, run(item.speed)});
  updaters.push_back({{"knockback", "ko"}, knockbackSmoke()});
  updaters.push_back({{"knockback"}, knockbackMotion()});
  updaters.push_back({{"ko"}, koMotion(f2t(item.koFrame))});
  {
    std::vector<SpawnerFactory> follow;
    follow.push_back(outEffect(billboardMaker()));
    // A drop joins the ko terminator only when dropOf returns a non-empty factory. The out effect
    // is always packed first.
    if (SpawnerFactory d = dropOf(*this, item, fighters)) follow.push_back(d);
    updaters.push_back(
        {{"ko"},
         terminator(follow.empty() ? SpawnerFactory()
                                   : pack(std::span<const SpawnerFactory>(follow)))});
  }
  if (item.stride > 0.0f) updaters.push_back({{item.move}, runAnimation(item.stride)});
  addAttackMotions(b);
  addBikeRows(b);

  // Weapon trails.
  addWeaponTrails(b);

  // Events.
  addEventTimeline(b);
  auto& events = b.tables.events;
  // Bosses drop at knock-back when an icon exists, passing false where dropOf passes true for flag
  // drops. They start the win music at ko time 0.0, and gembrol also flags the saves at ko time
  // 1.0.
  if (item.boss) {
    if (parts.dropIcon)
      events.push_back(
          {"knockback",
           0.0,
           Vector3(0.0f, 0.0f, 0.0f),
           {0.0f, 1.0f, 0.0f},
           drop(static_cast<int32_t>(std::min<uint32_t>(rank, INT32_MAX)), false, parts.dropIcon)});
    events.push_back(
        {"ko",
         0.0,
         Vector3(0.0f, 0.0f, 0.0f),
         {0.0f, 1.0f, 0.0f},
         pass(Animator::Spawner(curry(&playWinBgm, fighters)))});
    if (name == "gembrol")
      events.push_back({"ko",
                        1.0,
                        Vector3(0.0f, 0.0f, 0.0f),
                        {0.0f, 1.0f, 0.0f},
                        pass(Animator::Spawner(curry(&appendFlag, fighters)))});
  }
  // Fall texts are queued at ko time 0.0; their windows are built here, at creation.
  if (!koTexts.empty())
    events.push_back(
        {"ko", 0.0, Vector3(0.0f, 0.0f, 0.0f), {0.0f, 1.0f, 0.0f}, showTexts(&scene, koTexts)});

  // Meshes and renderer.
  wux::video::GraphicContext& context = scene.gameLoop->graphicContext();
  // The mesh file is named after item.part, or after the kind when part is empty.
  MeshList meshes = enemyMeshes(*this, b.folder, item.part.empty() ? name : item.part, context);
  std::vector<Animator::UpdaterFactory> drawn{loadMesh(b.armature, std::move(meshes)),
                                              shadow(item.radius * 0.5f)};
  // The trails' renderer is added only when some kind row filled the trails table.
  if (!b.tables.trails.empty()) drawn.push_back(qel::updaters(std::move(b.tables.trails)));
  Animator::UpdaterFactory renderer =
      cull(item.height / 2.0f, pack(std::span<const Animator::UpdaterFactory>(drawn)));

  // The enemy.
  auto input = std::make_shared<Input>();
  // Super armour is used when armour > 0, plain knock-back otherwise. Both go to "knockback" with
  // the same −1/30 value.
  Animator::UpdaterFactory reaction =
      armour > 0
          ? toComponent<SuperArmorTransition, 3>(std::string("knockback"), -1.0f / 30.0f, armour)
          : toComponent<KnockbackTransition, 2>(std::string("knockback"), -1.0f / 30.0f);
  // The reactions run after the transitions, so that theirs is the frame's
  // last word on the animation: an attack or stand/move row true in the
  // frame of a hit would otherwise replace the knock-back, and the armour,
  // having counted that flinch, would absorb the hit on the next frame.
  Animator* enemy = Animator::create(
      scene, input.get(), "stand", renderer, characterController(item.radius, item.height),
      qel::transitions(std::move(transitions)),
      toComponent<KOTransition, 3>(std::string("ko"), -1.0f / 30.0f, Animator::Event()), reaction,
      qel::updaters(std::move(updaters)), qel::events(std::move(events)), keep(input));
  // Life starts full, at the rank's maximum.
  const uint32_t life = enemyMaxLife(rank, item, name);
  enemy->life.max = life;
  enemy->life.value = life;
  enemy->attack.damage = enemyAttack(rank);
  // Arrival texts are added as an event of the enemy itself. Their windows were already built by
  // showAppearTexts.
  if (!appearTexts.empty()) enemy->addEvent(showAppearTexts(&scene, appearTexts), {});
  // The enemy starts lifted by half its height.
  enemy->position.z = item.height * 0.5f;
  return enemy;
}

}  // namespace qel
