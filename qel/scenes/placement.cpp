/*
 * Turns a dungeon floor's placement data into registered enemy placements. planDungeonEnemies
 * picks random points for the single enemies, cycles the fill enemies over the remaining points,
 * and then adds either a side-quest carrier or the named bosses with their event texts.
 * placeDungeonEnemies hands each plan entry to SceneFighters through one EnemyFactoryFilter.
 * Offline the filter yields a factory that builds the enemy directly. Online it numbers each
 * source and yields createOnlineEnemy, which gives the enemy a remote controller and, where the
 * scene drives the enemies, hooks the session's create, start, sleep and state mail onto it.
 */
#include "qel/scenes/placement.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "qel/core/random.h"
#include "qel/scenes/listbox.h"
#include "qel/starters/messagequeue.h"
#include "qel/state/subquest.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"

namespace qel {

namespace {

void warn(const Location& floor, const char* what) {
  // The name is printed with an explicit length from size() and data(), so it need not be
  // null-terminated.
  std::printf("qel.placement: %.*s: %s\n", int(floor.name.size()), floor.name.data(), what);
}

// Copies the views into owned strings, so the source and the entry task hold texts of their own.
std::vector<std::string> texts(const std::vector<std::string_view>& list) {
  return std::vector<std::string>(list.begin(), list.end());
}

Animator* createOffline(std::shared_ptr<EnemySource> source, SceneFighters* fighters) {
  return source->create(fighters);
}

// Lets curry bind a stored event by value; when called, it simply forwards the animator to that
// event.
void tell(const Animator::Event& e, Animator* a) { e(a); }

}  // namespace

std::shared_ptr<EnemyMail> enemyMailOf(Remote* remote) {
  // A null remote gives a null mail, which means offline play.
  if (remote == nullptr) return nullptr;
  auto mail = std::make_shared<EnemyMail>();
  // Each delegate is bound to the raw remote pointer, so the Remote must outlive the mail. Only
  // id, rank, name and flag go into the create mail.
  mail->create = [remote](const EnemySource& s) {
    remote->enemyCreate(RemoteEnemySource{s.id, s.rank, s.name, s.flag});
  };
  mail->start = wux::base::curry(&Remote::enemyStart, remote);
  mail->sleep = wux::base::curry(&Remote::enemySleep, remote);
  mail->sendState = wux::base::curry(&Remote::sendEnemyState, remote);
  return mail;
}

uint32_t EnemyRankFilter::get(int32_t level) const {
  if (secondGame) return SECOND_GAME_RANK;
  // Example: level 7 gives 7 and level −3 gives 0; in the second game any level gives 16.
  return level < 0 ? 0u : uint32_t(level);
}

SceneFighters::EnemyFactory EnemyFactoryFilter::get(std::shared_ptr<EnemySource> source) {
  // Offline, the source keeps whatever id it already has.
  if (!remote) return wux::base::curry(&createOffline, std::move(source));
  // Ids count up from 0 per filter, in the order get is called. Peers match enemies by these ids
  // only if every client places in the same order.
  source->id = nextId++;
  return wux::base::curry(&createOnlineEnemy, remote, std::move(source));
}

namespace {

// The host's enemy tells the peers it exists when it first enters, not
// when it is built: the placements are built ahead of their wake.
struct Announcement {
  std::shared_ptr<EnemyMail> remote;
  std::shared_ptr<EnemySource> source;
  bool sent = false;
};

void announceAndStart(std::shared_ptr<Announcement>& n, Animator* a) {
  // The create mail goes out only on the first call; the start mail goes out on every call.
  if (!n->sent) {
    n->sent = true;
    if (n->remote->create) n->remote->create(*n->source);
  }
  if (n->remote->start) n->remote->start(a);
}

}  // namespace

Animator* createOnlineEnemy(std::shared_ptr<EnemyMail> remote, std::shared_ptr<EnemySource> source,
                            SceneFighters* fighters) {
  Animator* a = source->create(fighters);
  auto controller = std::make_shared<Animator::RemoteController>();
  controller->id = source->id;
  // Only a scene that drives its enemies hooks the events and the state sender. Elsewhere the
  // controller carries only the id.
  if (fighters->enemies && fighters->enemies->drivesEnemies) {
    // No event is added when the mail has neither create nor start. The sleep event may be left
    // empty.
    if (remote->create || remote->start) {
      Animator::Event sleep;
      if (remote->sleep) sleep = wux::base::curry(&tell, remote->sleep);
      auto announcement = std::make_shared<Announcement>();
      announcement->remote = remote;
      announcement->source = source;
      a->addEvent(wux::base::curry(&announceAndStart, std::move(announcement)), std::move(sleep));
    }
    controller->send = remote->sendState;
  }
  a->remote = std::move(controller);
  return a;
}

void activateEvent(EnemySource& source, wux::system::Scene& scene, std::vector<std::string> appear,
                   std::vector<std::string> ko, std::vector<std::string> enter) {
  source.appearTexts = std::move(appear);
  source.koTexts = std::move(ko);
  // An empty entry list queues no task.
  if (!enter.empty()) EnterTextStarter::enter(scene, std::move(enter));
}

void EnterTextStarter::enter(wux::system::Scene& scene, std::vector<std::string> texts) {
  auto s = std::make_shared<EnterTextStarter>();
  s->scene = &scene;
  s->texts = std::move(texts);
  scene.tasks.add(wux::base::curry(&EnterTextStarter::execute, s), 0);
}

int32_t EnterTextStarter::execute(int32_t) {
  // Counts the one-second wait down by each frame's delta, about 60 frames at 60 fps. Returning 0
  // keeps the task alive, and the −1 after queuing removes it.
  wait -= scene->gameLoop->deltaTime();
  if (wait > 0.0) return 0;
  for (const std::string& text : texts) {
    Animator* message = createMessageFrame(*scene, text);
    for (double& length : message->timer.lengths) length = ENTRY_TEXT_LENGTH;
    Animator::Starter at;
    at.position = Vector3(0.0f, -1.0f, 0.0f);
    runMessageAnimator(message, &at);
  }
  return -1;
}

std::vector<EnemyPlacement> planDungeonEnemies(const Location& floor, const ScenePlayers& players) {
  // The plan needs the first player's save and the players' scene; without them it throws
  // std::logic_error.
  if (players.items.empty() || !players.items.front().saveData || players.scene == nullptr)
    throw std::logic_error("planDungeonEnemies: no party");
  const SaveData& first = *players.items.front().saveData;
  const EnemyRankFilter rank{first.flags.contains(SECOND_GAME_FLAG)};
  std::vector<EnemyPlacement> plan;
  auto sourceOf = [&](std::string_view kind, int32_t level) {
    auto source = std::make_shared<EnemySource>();
    source->rank = rank.get(level);
    source->name = std::string(kind);
    return source;
  };

  // A copy, so each single enemy can remove the point it takes.
  std::vector<wux::math::Vector2> points = floor.enemyPoints;
  for (const Location::Enemy& e : floor.fixedEnemies) {
    // With more single enemies than points, the rest are dropped after one warning.
    if (points.empty()) {
      warn(floor, "no enemy point left for a single enemy; skipped");
      break;
    }
    // Each single enemy removes its chosen point, so no two of them share a point.
    const uint32_t i = natural(uint32_t(points.size()));
    plan.push_back({points[i], false, sourceOf(e.kind, e.rank)});
    points.erase(points.begin() + i);
  }

  if (!points.empty() && floor.enemies.empty()) {
    warn(floor, "enemy points without fill enemies; skipped");
  } else {
    for (size_t i = 0; i < points.size(); ++i) {
      // The fill enemies cycle over the remaining points. Example: 5 points and 2 fill kinds give
      // kinds 0, 1, 0, 1, 0.
      const Location::Enemy& e = floor.enemies[i % floor.enemies.size()];
      auto source = sourceOf(e.kind, e.rank);
      if (source->name == CHIBI_GEMBROL && first.flags.contains(GEMBROL_FLAG))
        source->texture = CHIBI_GEMBROL_TEXTURE;
      plan.push_back({points[i], false, std::move(source)});
    }
  }

  const SubQuest* quest = SubQuest::find(first.subquest);
  // A carrier appears when the pending side quest targets this floor and the first save lacks its
  // item.
  const bool carrier =
      quest != nullptr && quest->location == floor.name && !first.flags.contains(quest->item);
  // The named enemies appear when the floor has any, except on SECOND_GAME_ONLY_FLOOR outside the
  // second game.
  const bool named = !floor.bosses.empty() && (floor.name != SECOND_GAME_ONLY_FLOOR ||
                                               first.flags.contains(SECOND_GAME_FLAG));
  if ((carrier || named) && floor.bossPositions.empty()) {
    warn(floor, "no boss point for its bosses; skipped");
    return plan;
  }
  // A carrier takes the first boss point and replaces the named enemies entirely.
  if (carrier) {
    auto source = sourceOf(quest->carrier, floor.level);
    source->flag = std::string(quest->item);
    plan.push_back({floor.bossPositions.front(), true, std::move(source)});
    return plan;
  }
  if (!named) return plan;
  // The named enemies cycle over the boss points. Example: 3 bosses on 2 points use points 0, 1,
  // 0.
  for (size_t k = 0; k < floor.bosses.size(); ++k) {
    const Location::NamedEnemy& n = *floor.bosses[k];
    auto source = sourceOf(n.kind, floor.level);
    // The flag, and with it the special texture, is set only while the first save lacks it.
    if (!first.flags.contains(n.flag)) source->flag = std::string(n.flag);
    if (!source->flag.empty()) source->texture = std::string(n.texture);
    // Only the first matching event is used. An event applies if its member is absent or in the
    // party. It also needs the boss to be unbeaten or unflagged, or to be a repeat event for an
    // already-beaten boss.
    for (const Location::NamedEnemy::Event& ev : n.events) {
      const bool present = ev.member.empty() || players.contains(ev.member);
      const bool pending = !source->flag.empty() || n.flag.empty();
      const bool rematch = ev.repeat && source->flag.empty() && !n.flag.empty();
      if (present && (pending || rematch)) {
        activateEvent(*source, *players.scene, texts(ev.appearTexts), texts(ev.koTexts),
                      texts(ev.entryTexts));
        break;
      }
    }
    plan.push_back({floor.bossPositions[k % floor.bossPositions.size()], true, std::move(source)});
  }
  return plan;
}

void placeDungeonEnemies(SceneFighters* fighters, const Location& floor,
                         std::shared_ptr<EnemyMail> remote) {
  if (fighters == nullptr || !fighters->players)
    throw std::logic_error("placeDungeonEnemies: no fighters");
  // One filter serves the whole plan, so online ids follow plan order.
  auto factories = std::make_shared<EnemyFactoryFilter>();
  factories->remote = std::move(remote);
  for (EnemyPlacement& p : planDungeonEnemies(floor, *fighters->players))
    fighters->add(p.point.x, p.point.y, factories->get(std::move(p.source)), p.boss);
}

}  // namespace qel
