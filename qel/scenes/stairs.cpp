/*
 * Builds stair triggers and the nollo_stage door. StairAnimator::create copies its record into a
 * shared one, whose move runs when a StairUpdater finds player 1 in the zone. The door opens once
 * the first save holds its flag and enters a prepared stair partway through its opening animation.
 */
#include "qel/scenes/stairs.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/transitions.h"
#include "qel/renderers/meshes.h"
#include "qel/renderers/skinnedmesh.h"
#include "qel/state/sceneresult.h"
#include "wux/file/path.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/armaturefile.h"

namespace qel {

namespace {

// Adapts the one shared StairUpdater to an updater factory for the animator it is bound to.
Animator::Updater bindStair(std::shared_ptr<StairUpdater> stair, Animator* a) {
  return stair->create(a);
}

// The counter, animator and context arguments are ignored; only the save's flags decide.
bool flagIsOn(SaveData* save, const std::string& key, int32_t*, Animator*, Animator::Context*) {
  return save->flags.contains(key);
}

}  // namespace

Animator* StairAnimator::create() const {
  if (players == nullptr || players->scene == nullptr || players->items.empty())
    throw std::logic_error("StairAnimator: no player to watch");
  // The copy outlives the caller's record, which in createNolloDoor is a local.
  auto record = std::make_shared<StairAnimator>(*this);
  auto stair = std::make_shared<StairUpdater>();
  // The first item's slot: a rebuilt fighter is watched from its first frame.
  stair->watched = &players->items.front().animator;
  stair->radius = radius;
  stair->shape = shape;
  // With fromOutside the stair starts disarmed, so player 1 must leave the zone once before it can
  // fire.
  stair->armed = !fromOutside;
  stair->event = wux::base::curry(&StairAnimator::move, record);
  Animator::UpdaterFactory trigger = wux::base::curry(&bindStair, stair);
  wux::system::Scene& scene = *players->scene;
  if (!mesh.empty()) {
    auto shown = loadFirstMesh(mesh, scene.gameLoop->graphicContext());
    trigger = pack(std::move(trigger), loadMesh(std::move(shown), {animation("stand", 1.0)}));
  }
  return Animator::create(scene, nullptr, "stand", std::move(trigger));
}

void StairAnimator::move() {
  wux::system::Scene& scene = *players->scene;
  ActionSceneResult* result = ActionSceneResult::of(scene);
  // The first stair wins: if two stairs fire in one frame, the second finds a location already set
  // and keeps the first one's target and position.
  if (!result->location.empty()) return;
  result->location = target;
  result->position = wux::math::Vector2(x, y);
  scene.fadeOut();
}

Animator::Predicate isFlagOn(std::shared_ptr<SaveData> save, std::string key) {
  if (!save) throw std::invalid_argument("isFlagOn: no save data");
  return wux::base::curry(&flagIsOn, std::move(save), std::move(key));
}

Animator* createNolloDoor(ScenePlayers* players) {
  StairAnimator way;
  way.players = players;
  way.radius = 2.0f;
  way.target = "dammerl_stage";
  way.x = 0.0f;
  way.y = -27.0f;
  // create() has already thrown when there is no first item, so items.front() below has one.
  Animator* stair = way.create();

  auto armature = wux::video::ArmatureFile::opCall(wux::file::Path(NOLLO_DOOR_ARMATURE));
  std::vector<TransitionSource> opening = {
      {{"close"}, {0, "open"}, isFlagOn(players->items.front().saveData, NOLLO_FLAG)},
      {{"open"}, {0, "open2"}, animationEnds()},
  };
  Animator::Spawner enterStair = wux::base::curry(&Animator::enterWithStarter, stair);
  // From NOLLO_DOOR_OPEN_FRAME of "open" the stair built above is entered at (0, −24, 0); until
  // then no trigger exists, so the way to dammerl_stage stays shut.
  std::vector<EventSource> way24 = {
      {"open", NOLLO_DOOR_OPEN_FRAME, Vector3(0.0f, -24.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f),
       pass(std::move(enterStair))},
  };
  return Animator::create(*players->scene, nullptr, "close",
                          loadMesh(armature, {std::string(NOLLO_DOOR_MESH)}),
                          transitions(std::move(opening)), events(std::move(way24)));
}

}  // namespace qel
