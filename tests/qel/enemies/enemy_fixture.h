// Shared by the enemy tests: a window-backed scene over the generated data
// with a physics world on a ground plane, the scene's fighters, a dummy
// player standing in front of the enemies, a temporary HOME, and recording doubles of the
// parts the builder takes from the layers above (effects, drops, messages
// made and shown).
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "qel/core/bgm.h"
#include "qel/core/wiring.h"
#include "qel/enemies/enemybuilder.h"
#include "qel/enemies/enemytable.h"
#include "qel/state/scenefighters.h"
#include "qel/updaters/movement.h"
#include "tests/qel/core/animator_fixture.h"
#include "wux/base/curry.h"
#include "wux/file/cache.h"
#include "wux/file/path.h"
#include "wux/physics/rigidbody.h"
#include "wux/physics/shape.h"
#include "wux/physics/world.h"
#include "wux/video/camera.h"

namespace qeltest {

struct SilentMusic : qel::BgmPlayer {
  void play(std::string_view track) override { played.emplace_back(track); }
  void stop() override {}
  std::vector<std::string> played;
};

class EnemyTest : public AnimatorTest {
 protected:
  static int32_t stepWorld(wux::physics::World* world, int32_t) {
    world->update(static_cast<float>(loop->deltaTime()));
    return 0;
  }

  void SetUp() override {
    AnimatorTest::SetUp();
    loop->step = 1.0 / 60.0;
    // Saves go to a temporary HOME.
    if (const char* h = getenv("HOME")) savedHome = h;
    savedCwd = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "qel-enemies-XXXXXX").string();
    home = mkdtemp(pattern.data());
    setenv("HOME", home.c_str(), 1);
    wux::file::Path::resetRoots();
    wux::file::Path::initialize(std::string(QEL_PROGRAM_DIR) + "/qel-datagen");
    qel::currentBGM = qel::Bgm::none;
    qel::Wiring w;
    w.bgmPlayer = &music;
    qel::wire(w);
    world = std::make_shared<wux::physics::World>();
    scene->setUnique<wux::physics::World>("world", world);
    worldTask = wux::base::curry(&stepWorld, world.get());
    scene->tasks.add(worldTask, 100);
    ground = std::make_unique<wux::physics::RigidBody>(
        0.0f, nullptr, std::make_shared<wux::physics::StaticPlaneShape>(0.0f, 0.0f, 1.0f, 0.0f),
        wux::physics::CollisionObjectContainer{
            std::make_shared<qel::AnimatorCollisionContainer>(nullptr), 0},
        Vector3(0.0f, 0.0f, 0.0f));
    ground->enter(*world, 1, 0xFFFF);
    fighters = qel::SceneFighters::of(*scene, 8);
    qel::useEnemyParts(parts());
    // The camera sees the ground around the origin, where trails draw (and
    // so strike) and the AI acts.
    wux::video::Camera* camera = scene->camera();
    camera->position = Vector3(0.0f, -20.0f, 12.0f);
    Vector3 view(0.0f, 20.0f, -12.0f);
    view.normalize();
    camera->orientation()->lookat(view);
    camera->projection()->aspect = 4.0f / 3.0f;
    camera->projection()->far = 200.0f;
    camera->update();
  }
  void TearDown() override {
    qel::useEnemyParts({});
    qel::wire({});
    qel::currentBGM = qel::Bgm::none;
    scene.reset();
    ground.reset();
    world.reset();
    std::filesystem::current_path(savedCwd);
    setenv("HOME", savedHome.c_str(), 1);
    wux::file::Path::resetRoots();
    std::filesystem::remove_all(home);
  }

  // The doubles: each records what it was asked to make.
  qel::EnemyParts parts() {
    qel::EnemyParts p;
    p.dropIcon = [this](wux::system::Scene* s, const qel::DroppedItem&) -> Animator* {
      ++drops;
      Animator* icon = Animator::create(*s, nullptr, "stand", table({{"stand", 100.0}}));
      dropIcons.push_back(icon);
      return icon;
    };
    p.messageFrame = [this](wux::system::Scene& s, std::string_view text) -> Animator* {
      messages.emplace_back(text);
      Animator* frame = Animator::create(s, nullptr, "selectnone", table({{"selectnone", 1.0}}),
                                         qel::terminator(std::string("selectnone")));
      frame->addEvent([this, shows = std::string(text)](Animator*) { shown.push_back(shows); }, {});
      return frame;
    };
    return p;
  }

  // A body the enemies chase, in the players' group.
  Animator* dummyPlayer(Vector3 at) {
    Animator* a = Animator::create(*scene, nullptr, "stand", table({{"stand", 1.0}}),
                                   qel::characterController(0.4f, 1.4f));
    qel::Animator::Starter s;
    s.position = at;
    s.group = qel::CollisionGroup::players;
    a->enter(&s);
    a->life = qel::Capacity{1000000, 1000000};
    fighters->players->addRemotePlayer(a);
    return a;
  }

  // The event rows the builder gives a kind (with its armature where the
  // rows follow its bones), built apart from any enemy.
  std::vector<qel::EventSource> timeline(const std::string& kind,
                                         std::shared_ptr<wux::video::Armature> armature = nullptr) {
    return timelineTables(kind, std::move(armature)).events;
  }
  // The same rows with the strike windows the builder notes beside them.
  qel::EnemyTables timelineTables(std::string_view kind,
                                  std::shared_ptr<wux::video::Armature> armature = nullptr) {
    timelineSource.name = kind;
    qel::EnemyBuild b;
    b.source = &timelineSource;
    b.item = &qel::enemyKind(kind);
    b.armature = std::move(armature);
    qel::addEventTimeline(b);
    return std::move(b.tables);
  }

  Animator* enemy(const std::string& name, uint32_t rank = 3) {
    qel::EnemySource source;
    source.name = name;
    source.rank = rank;
    return source.create(fighters);
  }
  Animator* enterEnemy(Animator* e, Vector3 at) {
    qel::Animator::Starter s;
    s.position = Vector3(at.x, at.y, e->position.z);
    s.group = qel::CollisionGroup::enemies;
    return e->enter(&s);
  }

  // One frame of the scene; the drawing queued by the renderers is dropped.
  void step() {
    frame();
    for (auto* q :
         {&scene->opaqueScreenMeshes, &scene->alphaScreenMeshes, &scene->opaqueFrontMeshes,
          &scene->opaqueMiddleLitMeshes, &scene->opaqueMiddleUnlitMeshes})
      q->clear();
    scene->alphaMeshes.clear();
    if (!tracking_) return;  // frames that count allocations track nothing
    std::vector<Animator*> now = inUse();
    for (Animator* a : now)
      if (std::find(wasInUse_.begin(), wasInUse_.end(), a) == wasInUse_.end()) entered_.push_back(a);
    wasInUse_ = std::move(now);
  }
  // The animators in use now.
  std::vector<Animator*> inUse() {
    std::vector<Animator*> list;
    for (const auto& a : qel::animatorRegistry(*scene).animators)
      if (a->useCount > 0) list.push_back(a.get());
    return list;
  }
  // Attacks, shots and effects take their animators from pools their
  // owner's binding made beforehand: what an action started is what entered
  // at a frame since a mark (the frames run through step(), which tracks
  // them from the first mark on), whether made for it or taken from a pool.
  // Listed in the order they entered.
  struct Mark {
    size_t entered = 0;
  };
  Mark mark() {
    tracking_ = true;
    wasInUse_ = inUse();
    return {entered_.size()};
  }
  std::vector<Animator*> startedSince(const Mark& m) const {
    std::vector<Animator*> out;
    for (size_t i = m.entered; i < entered_.size(); ++i) out.push_back(entered_[i]);
    return out;
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) step();
  }
  std::string animationOf(Animator* a) {
    for (const auto& [name, index] : a->timer.indices)
      if (index == a->timer.position.index) return name;
    return "";
  }

  SilentMusic music;
  std::shared_ptr<wux::physics::World> world;
  wux::base::Task worldTask;
  std::unique_ptr<wux::physics::RigidBody> ground;
  qel::SceneFighters* fighters = nullptr;
  std::string home, savedHome;
  std::filesystem::path savedCwd;
  int drops = 0;
  std::vector<Animator*> dropIcons;   // the icons made, in order
  std::vector<std::string> messages;  // each message window made
  std::vector<std::string> shown;     // each time one entered the screen
  qel::EnemySource timelineSource;    // the rows of timeline() may keep it

 private:
  bool tracking_ = false;  // since the first mark
  std::vector<Animator*> wasInUse_, entered_;
};

}  // namespace qeltest
