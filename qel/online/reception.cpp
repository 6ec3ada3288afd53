/*
 * Receives and applies what the relay server sends for one scene. RemoteUpdater::execute fills the
 * Remote's MailBuffer from the socket, then hands each complete mail to Mail::initialize, which
 * either decodes it or rejects it. Each accepted mail goes through onReceiveMail to one handler
 * per MailType. The handlers keep the peer records in Remote current, creating a record on a
 * peer's first mail through getItem, and build or end avatars and mirrored enemies through the
 * RemoteHooks. They also queue received states into each record's shared RemoteStates buffer,
 * which the mirror's controller drains. State and damage bodies are fixed binary layouts; every
 * other kind of body is parsed as a text tree, and a parse exception or an out-of-range field
 * drops the mail.
 */
#include "qel/online/reception.h"

#include <bit>
#include <cmath>
#include <exception>

#include "qel/starters/messagequeue.h"
#include "qel/state/characters.h"
#include "qel/state/equipment.h"
#include "qel/state/locations.h"
#include "qel/state/scenefighters.h"
#include "wux/system/scene.h"
#include "wux/text/tree.h"

namespace qel {

namespace {

// Fallbacks for fields a playerInfo or enemyCreate body leaves out; an unknown character name also
// becomes DEFAULT_CHARACTER.
constexpr std::string_view DEFAULT_CHARACTER = "brakkel";
constexpr std::string_view DEFAULT_HANDLE = "unknown";
constexpr std::string_view DEFAULT_ENEMY = "water_fairy";
// MAX_ENEMY_ID is the largest uint16_t, so an accepted id narrows to the 16-bit enemy ids without
// wrapping.
constexpr int64_t MAX_ENEMY_ID = 65535;
constexpr int64_t MAX_RANK = 255;

// True only when no component is infinite or NaN; used to reject peer positions, directions and
// knockbacks before they reach an animator.
bool isFinite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The item of a slot: a known key of the slot's kind (a weapon in slot 0, a
// ring in slot 1), else the slot's default.
std::string_view equipmentOrDefault(std::string_view key, size_t slot) {
  // A key that names no equipment, or equipment of the other slot, falls back, so a weapon sent as
  // the ring yields the default ring.
  const Equipment::Base* base = findEquipment(key);
  if (base != nullptr && Equipment(base).slotindex() == slot) return key;
  return DEFAULT_EQUIPMENT[slot];
}

// The value of `key` as an integer in [min, max]; `fallback` when the key is
// missing; false when it is present but not such a number.
bool integerField(const wux::text::Tree& tree, std::string_view key, int64_t min, int64_t max,
                  int64_t fallback, int64_t& out) {
  out = fallback;
  if (!tree.has(key)) return true;
  int64_t value = 0;
  // tryGet fails on a non-integer; e.g. rank 300 against max 255 returns false with out still at
  // the fallback.
  if (!tree.tryGet(key, value) || value < min || value > max) return false;
  out = value;
  return true;
}

// An id of the session's one-bit server ids: anything else is no peer.
bool isPeerId(uint32_t from) { return std::has_single_bit(from); }

// Only the handle is escaped; before and after are fixed markup passed through unchanged.
std::string message(std::string_view before, std::string_view handle, std::string_view after) {
  std::string text(before);
  text += escapeMarkup(handle);
  text += after;
  return text;
}

}  // namespace

// The hook is asked first, then every boss of every location; an empty flag never matches a boss,
// though the hook may still accept it.
bool isKnownEnemyFlag(std::string_view flag, const RemoteHooks& hooks) {
  if (hooks.isFlagItem && hooks.isFlagItem(flag)) return true;
  for (const auto& [key, location] : locations())
    for (const Location::NamedEnemy* boss : location.bosses)
      if (boss != nullptr && !boss->flag.empty() && boss->flag == flag) return true;
  return false;
}

// from and type are copied first so drop can clear type; every rejection path then reports the
// same way, with type 0 and false.
bool Mail::initialize(const MailHeader& header, std::span<const uint8_t> body,
                      const RemoteHooks& hooks) {
  from = header.from;
  type = header.type;
  id = 0;
  auto drop = [this] {
    type = 0;
    return false;
  };
  // e.g. a from of 0 or 3 is dropped before the body is read.
  if (!isPeerId(from)) return drop();
  switch (MailType(header.type)) {
    case MailType::quit:
    // Quit and enemy clear carry nothing to decode.
    case MailType::enemyClear: return true;
    case MailType::playerState:
    case MailType::enemyState:
      // Only the first SIZE bytes are read: a longer body is accepted, a shorter one dropped.
      if (body.size() < RemoteState::SIZE) return drop();
      // The mail id comes from the decoded state; the builders check its position and front for
      // finiteness later.
      state = decode(body.first<RemoteState::SIZE>());
      id = state.remoteId;
      return true;
    case MailType::damage:
      if (body.size() < RemoteDamage::SIZE) return drop();
      damage = RemoteDamage::decode(body.first<RemoteDamage::SIZE>());
      // The target must fit the 16-bit enemy ids, and knockback and freeze time must be finite
      // because onDamage writes them straight into an enemy.
      if (damage.targetId < 0 || damage.targetId > MAX_ENEMY_ID) return drop();
      if (!isFinite(damage.knockback) || !std::isfinite(damage.freezeTime)) return drop();
      id = damage.targetId;
      return true;
    case MailType::playerInfo:
    case MailType::enemyCreate:
    case MailType::enemySleep:
    // These kinds carry a text tree, parsed below; any other type is dropped.
    case MailType::bgm: break;
    default: return drop();
  }
  // Parsing and lookups may throw; any std::exception becomes a drop.
  try {
    wux::text::Tree tree = wux::text::Tree::fromText(textOfBody(body));
    switch (MailType(header.type)) {
      case MailType::playerInfo: {
        // Handle and location are kept as sent; the handle is escaped only when it is shown.
        std::string_view name = tree.get("name", DEFAULT_CHARACTER.data());
        character = findCharacter(name) ? name : DEFAULT_CHARACTER;
        handle = tree.get("name_player", DEFAULT_HANDLE.data());
        location = tree.get("location", "");
        const wux::text::Tree& items = tree.at("equipments");
        for (size_t slot = 0; slot < equipments.size(); ++slot)
          equipments[slot] = equipmentOrDefault(items.get(slot == 0 ? "0" : "1", ""), slot);
        return true;
      }
      case MailType::enemyCreate: {
        int64_t enemyId = 0, rank = 0;
        // A missing id or rank becomes 0; a non-integer or out-of-range one drops the mail, e.g.
        // id.enemy 70000.
        if (!integerField(tree, "id.enemy", 0, MAX_ENEMY_ID, 0, enemyId)) return drop();
        if (!integerField(tree, "rank", 0, MAX_RANK, 0, rank)) return drop();
        // Both narrowings keep the value, because the range checks above bound it.
        id = int32_t(enemyId);
        enemy.id = uint16_t(enemyId);
        enemy.rank = uint32_t(rank);
        enemy.name = tree.get("name", DEFAULT_ENEMY.data());
        // With no isEnemyKind hook, every name passes.
        if (hooks.isEnemyKind && !hooks.isEnemyKind(enemy.name)) return drop();
        std::string_view flag = tree.get("flag", "");
        // An unknown flag is cleared instead of dropping the whole mail.
        enemy.flag = isKnownEnemyFlag(flag, hooks) ? flag : "";
        return true;
      }
      case MailType::enemySleep: {
        int64_t enemyId = 0;
        if (!integerField(tree, "id.enemy", 0, MAX_ENEMY_ID, 0, enemyId)) return drop();
        id = int32_t(enemyId);
        return true;
      }
      case MailType::bgm: {
        int64_t track = 0;
        // The track must index BGM_PATH; e.g. with 10 paths the range is 0 to 9. A missing field
        // gives track 0.
        if (!integerField(tree, "bgm", 0, int64_t(BGM_PATH.size()) - 1, 0, track)) return drop();
        bgm = Bgm(track);
        return true;
      }
      default: return drop();
    }
  } catch (const std::exception&) {
    return drop();
  }
}

// Reads until the buffer is full or nothing waits, then processes every complete mail in order;
// lock presents the next header and body and unlock releases them.
int32_t RemoteUpdater::execute(int32_t) {
  MailBuffer& buffer = remote->buffer;
  // Loops because one receive may return only part of what is waiting.
  while (buffer.size < MAIL_BUFFER_SIZE) {
    std::span<uint8_t> got = remote->readFromSocket(buffer.freeSpace());
    if (got.empty()) break;
    buffer.commit(got.size());
  }
  MailHeader header;
  std::span<const uint8_t> body;
  while (buffer.lock(header, body)) {
    Mail mail;
    // A mail that fails to decode is skipped but still unlocked, so the next one can be read.
    if (mail.initialize(header, body, remote->hooks)) onReceiveMail(mail);
    buffer.unlock();
  }
  if (buffer.hasOversizedMail()) {
    // Nothing behind a mail that can never complete could be read.
    remote->closeConnection("the relay server sent a mail longer than 65536 bytes");
    buffer.size = 0;
  }
  return 0;
}

void RemoteUpdater::onReceiveMail(const Mail& mail) {
  switch (MailType(mail.type)) {
    case MailType::quit: onQuit(mail); break;
    case MailType::playerInfo: onPlayerInfo(mail); break;
    case MailType::damage: onDamage(mail); break;
    case MailType::playerState: onPlayerState(mail); break;
    case MailType::enemyCreate: {
      // The record for the id is made or reused and its source replaced; nothing is built until an
      // enemyState arrives.
      Remote::EnemyItem* item = remote->getEnemyItem(uint16_t(mail.id));
      item->source = mail.enemy;
      item->source.id = uint16_t(mail.id);
      break;
    }
    case MailType::enemyState: onEnemyState(mail); break;
    case MailType::enemySleep: onEnemySleep(mail); break;
    case MailType::enemyClear: onEnemyClear(); break;
    case MailType::bgm: onBgm(mail); break;
    default: break;
  }
}

// The message is shown before removeItem, because removal frees the record the handle is read
// from; a quit from an unseen peer creates a record, then removes it.
void RemoteUpdater::onQuit(const Mail& mail) {
  Remote::Item* item = remote->getItem(mail.from);
  terminateRemotePlayer(*item);
  showRemoteMessage(message("(", item->handle, ")がゲームをやめたよ"));
  remote->removeItem(item);
}

void RemoteUpdater::onPlayerInfo(const Mail& mail) {
  Remote::Item* item = remote->getItem(mail.from);
  // Any current avatar ends; the next player state in this location builds one with the new
  // character and equipment.
  terminateRemotePlayer(*item);
  item->location = mail.location;
  item->character = mail.character;
  item->handle = mail.handle;
  item->equipments = mail.equipments;
  // No message without fighters or when the peer comes to this scene's location; a location
  // missing from the table is shown as its escaped raw name.
  if (fighters == nullptr || location == item->location) return;
  const Location* where = findLocation(item->location);
  std::string place = where ? std::string(where->display) : escapeMarkup(item->location);
  showRemoteMessage(message("(", item->handle, ")は<" + place + ">に向かったよ"));
}

void RemoteUpdater::onDamage(const Mail& mail) {
  // Only the first live mirrored enemy with the target id is hit; enemies at life 0 are skipped so
  // a defeated one takes nothing more.
  if (fighters == nullptr || !fighters->enemies) return;
  // Called to register a new sender.
  remote->getItem(mail.from);
  for (const SceneEnemies::ActiveEnemy& active : fighters->enemies->activeEnemies) {
    Animator* enemy = active.animator;
    if (enemy == nullptr || enemy->life.value == 0 || !enemy->remote ||
        enemy->remote->id != mail.damage.targetId)
      continue;
    // In 64 bits: the amount may be INT32_MIN, whose negation has no int32.
    int64_t life = int64_t(enemy->life.value) - int64_t(mail.damage.amount);
    // e.g. life 30 and amount 50 give -20, clamped to 0 and knocked out; a negative amount heals,
    // capped at life.max.
    life = std::clamp<int64_t>(life, 0, enemy->life.max);
    enemy->life.value = uint32_t(life);
    enemy->velocity = mail.damage.knockback;
    enemy->collision.freeze = mail.damage.freezeTime;
    enemy->collision.result = life > 0 ? CollisionResult::hit : CollisionResult::knockedOut;
    if (Animator* avatar = findRemotePlayer(*remote->getItem(mail.from)))
      enemy->collision.other = avatar;
    return;
  }
}

// An avatar is built only when none exists, the scene has fighters, the state is alive and the
// peer is in this scene's location; states are queued only once an avatar exists.
void RemoteUpdater::onPlayerState(const Mail& mail) {
  Remote::Item* item = remote->getItem(mail.from);
  Animator* avatar = findRemotePlayer(*item);
  if (avatar == nullptr && fighters != nullptr && mail.state.life > 0 && !location.empty() &&
      item->location == location)
    avatar = buildRemotePlayer(*item, mail.state);
  if (avatar != nullptr) item->states->addState(mail.state);
}

// The host is the record with id 1; without it no enemies are mirrored and no host music is
// played.
bool RemoteUpdater::inHostLocation() {
  Remote::Item* host = remote->host();
  return host != nullptr && fighters != nullptr && !location.empty() && host->location == location;
}

// Unlike players, enemies are mirrored only while the host is in this scene's location.
void RemoteUpdater::onEnemyState(const Mail& mail) {
  remote->getItem(mail.from);
  if (!inHostLocation()) return;
  // Only enemies whose creation arrived: a record without a kind builds nothing.
  if (size_t(mail.id) >= remote->enemies.size() || !remote->enemies[size_t(mail.id)]) return;
  Remote::EnemyItem& item = *remote->enemies[size_t(mail.id)];
  if (item.source.name.empty()) return;
  Animator* enemy = findRemoteEnemy(item);
  if (enemy == nullptr && mail.state.life > 0) enemy = buildRemoteEnemy(item, mail.state);
  // states stays null until a mirror has been built for the record.
  if (enemy != nullptr && item.states) item.states->addState(mail.state);
}

// Queues a last state with life -1 after those already waiting and ends buffering, so the mirror
// reads it even with fewer than REFILL states queued.
void RemoteUpdater::onEnemySleep(const Mail& mail) {
  remote->getItem(mail.from);
  if (size_t(mail.id) >= remote->enemies.size() || !remote->enemies[size_t(mail.id)]) return;
  Remote::EnemyItem& item = *remote->enemies[size_t(mail.id)];
  if (findRemoteEnemy(item) == nullptr || !item.states) return;
  RemoteState last;
  last.life = -1;
  item.states->addState(last);
  item.states->buffering = false;
}

// Ends every active enemy, local or mirrored, then drops all enemy records; findRemoteEnemy skips
// terminated ones, so a later create with the same id builds a fresh mirror.
void RemoteUpdater::onEnemyClear() {
  if (fighters != nullptr && fighters->enemies)
    for (const SceneEnemies::ActiveEnemy& active : fighters->enemies->activeEnemies)
      if (active.animator != nullptr) active.animator->terminate();
  remote->clearEnemyItems();
}

// The music is stored even outside the host's location, so building the host's avatar later plays
// it.
void RemoteUpdater::onBgm(const Mail& mail) {
  remote->getItem(mail.from);
  remote->hostBgm = mail.bgm;
  if (inHostLocation()) remote->playHostBGM();
}

// item.avatar is returned only while it is still among the scene's remote players, which the
// removal event updates.
Animator* RemoteUpdater::findRemotePlayer(Remote::Item& item) {
  if (fighters == nullptr || item.avatar == nullptr) return nullptr;
  for (Animator* a : fighters->players->remotePlayers)
    if (a == item.avatar) return a;
  return nullptr;
}

// Always clears the record's avatar; returns whether one was found and terminated.
bool RemoteUpdater::terminateRemotePlayer(Remote::Item& item) {
  Animator* avatar = findRemotePlayer(item);
  item.avatar = nullptr;
  if (avatar == nullptr) return false;
  avatar->terminate();
  return true;
}

Animator* RemoteUpdater::findRemoteEnemy(Remote::EnemyItem& item) {
  if (fighters == nullptr || !fighters->enemies) return nullptr;
  for (const SceneEnemies::ActiveEnemy& active : fighters->enemies->activeEnemies) {
    Animator* enemy = active.animator;
    // One that is leaving (an enemy clear) is not this record's any more.
    if (enemy != nullptr && !enemy->terminated && enemy->remote &&
        enemy->remote->id == item.source.id)
      return enemy;
  }
  return nullptr;
}

// Nothing is shown without fighters or a createMessageFrame hook; every timer length of the frame
// becomes MESSAGE_TIME, and the frame stands at y -1.
void RemoteUpdater::showRemoteMessage(std::string_view text) {
  if (fighters == nullptr || !remote->hooks.createMessageFrame) return;
  wux::system::Scene& scene = *fighters->players->scene;
  Animator* frame = remote->hooks.createMessageFrame(scene, text);
  if (frame == nullptr) return;
  for (double& length : frame->timer.lengths) length = MESSAGE_TIME;
  Animator::Starter starter;
  starter.position = Vector3(0.0f, -1.0f, 0.0f);
  starter.group = CollisionGroup::neutral;
  runMessageAnimator(frame, &starter);
}

// Sends location, the first local player's name, the handle and both equipment keys; a missing
// player or empty slot sends the same defaults Mail::initialize falls back to.
void RemoteUpdater::onReload() {
  if (fighters == nullptr || fighters->players->items.empty()) return;
  const Player* player = fighters->players->items.front().player.get();
  wux::text::Tree equipments;
  for (size_t slot = 0; slot < 2; ++slot) {
    const Equipment* item = player ? &player->equipment[slot] : nullptr;
    std::string_view key = item && item->base ? item->mesh() : DEFAULT_EQUIPMENT[slot];
    equipments.set(slot == 0 ? "0" : "1", key);
  }
  wux::text::Tree tree;
  tree.set("location", location);
  tree.set("name", player ? std::string_view(player->name) : DEFAULT_CHARACTER);
  tree.set("name_player", remote->handle);
  tree.set("equipments", std::move(equipments));
  remote->send(MailType::playerInfo, tree.toString());
}

Animator* RemoteUpdater::buildRemotePlayer(Remote::Item& item, const RemoteState& state) {
  const RemoteHooks& hooks = remote->hooks;
  // A non-finite position or front would set the starting pose, so such a state builds nothing.
  if (!hooks.createRemotePlayer || !isFinite(state.position) || !isFinite(state.front))
    return nullptr;
  Animator* avatar =
      hooks.createRemotePlayer(fighters, item.character, item.equipments[0], item.equipments[1]);
  if (avatar == nullptr) return nullptr;
  // A buffer of its own: an avatar that is still leaving keeps the old one.
  item.states = std::make_shared<RemoteStates>();
  auto controller = std::make_shared<Animator::RemoteController>();
  controller->id = uint16_t(item.id);
  // The lambda holds the shared buffer, which keeps it alive even after the record is removed.
  controller->receive = [states = item.states](bool& more) { return states->getRemoteState(more); };
  avatar->remote = std::move(controller);
  ScenePlayers* players = fighters->players.get();
  // The avatar joins the scene's remote players on entry and leaves them on removal, the list
  // findRemotePlayer checks.
  avatar->addEvent([players](Animator* a) { players->addRemotePlayer(a); },
                   [players](Animator* a) { players->removeRemotePlayer(a); });
  if (hooks.createRemotePlayerName) hooks.createRemotePlayerName(item.handle, avatar);
  Animator::Starter starter;
  starter.position = state.position;
  starter.orientation.lookat(state.front);
  starter.group = CollisionGroup::players;
  avatar->enter(&starter);
  item.avatar = avatar;
  showRemoteMessage(message("(", item.handle, ")と合流したよ"));
  // Joining the host's avatar starts the host's music.
  if (&item == remote->host()) remote->playHostBGM();
  return avatar;
}

// Unlike a player, the enemy gets its position directly and restarts rather than entering; the
// state's front is not used.
Animator* RemoteUpdater::buildRemoteEnemy(Remote::EnemyItem& item, const RemoteState& state) {
  const RemoteHooks& hooks = remote->hooks;
  if (!hooks.createEnemy || !isFinite(state.position)) return nullptr;
  Animator* enemy = hooks.createEnemy(item.source, fighters);
  if (enemy == nullptr) return nullptr;
  item.states = std::make_shared<RemoteStates>();
  auto controller = std::make_shared<Animator::RemoteController>();
  controller->id = item.source.id;
  controller->receive = [states = item.states](bool& more) { return states->getRemoteState(more); };
  enemy->remote = std::move(controller);
  enemy->position = state.position;
  enemy->group = CollisionGroup::enemies;
  SceneEnemies* enemies = fighters->enemies.get();
  enemy->addEvent([enemies](Animator* a) { enemies->addAnimator(a); },
                  [enemies](Animator* a) { enemies->removeAnimator(a); });
  enemy->restart();
  return enemy;
}

}  // namespace qel
