/*
 * Runs two kinds of scene tasks. A quit timer fades the scene out when its countdown runs out. A
 * resurrection waits, then rebuilds a knocked-out fighter at the first item's fighter with full
 * life and a spell of invincibility.
 */
#include "qel/state/timers.h"

#include "qel/core/scenekeys.h"
#include "qel/state/scenefighters.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"

namespace qel {

QuitTimer* QuitTimer::of(wux::system::Scene& scene) {
  return wux::system::SceneUnique<QuitTimer, scenekey::QUIT_TIMER>::get(scene);
}

void QuitTimer::initialize(wux::system::Scene& s) { scene = &s; }

void QuitTimer::enter(double seconds) {
  // Only the first call counts: a later one neither adds a second task nor changes the time left.
  if (entered) return;
  scene->tasks.add(wux::base::curry(&QuitTimer::execute, this), 0);
  entered = true;
  time = seconds;
}

int32_t QuitTimer::execute(int32_t) {
  time -= scene->gameLoop->deltaTime();
  // Not a number counts as run out, like zero.
  if (!(time > 0.0)) {
    scene->fadeOut();
    return -1;
  }
  return 0;
}

void addQuitTimer(wux::system::Scene& scene, double seconds) {
  QuitTimer::of(scene)->enter(seconds);
}

namespace {

struct Resurrection {
  SceneFighters* fighters = nullptr;
  uint32_t item = 0;
  float seconds = RESURRECTION_SECONDS;
};

int32_t resurrect(Resurrection* r, int32_t) {
  ScenePlayers& players = *r->fighters->players;
  if (r->seconds > 0.0f) {
    r->seconds = static_cast<float>(r->seconds - players.scene->gameLoop->deltaTime());
    return 0;
  }
  // Nothing is done when the item is gone or its fighter is back in the scene; the task ends
  // either way.
  if (r->item >= players.items.size() || players.items.empty()) return -1;
  Animator* fighter = players.items[r->item].animator;
  if (fighter == nullptr || fighter->useCount != 0) return -1;
  if (Animator* leader = players.items[0].animator) fighter->position = leader->position;
  fighter->life.fill();
  Animator* fresh = r->fighters->reload(r->item, nullptr);
  fresh->regist.invincibility = RESURRECTION_INVINCIBILITY;
  return -1;
}

}  // namespace

void addRessurectionTimer(wux::system::Scene& scene, int32_t i) {
  // This runs before the check on i, so a negative i still makes the scene's fighters, with a
  // limit of 8, if none exist yet.
  SceneFighters* fighters = SceneFighters::of(scene, 8);
  if (i < 0) return;
  auto r = std::make_shared<Resurrection>();
  r->fighters = fighters;
  r->item = static_cast<uint32_t>(i);
  // The shared record lives as long as the task holds it.
  scene.tasks.add(wux::base::curry(resurrect, r), 0);
}

}  // namespace qel
