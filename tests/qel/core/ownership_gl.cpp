// Everything built for a scene goes with it: a scene full of pooled,
// parented, synced animators with events, transitions and physics testers
// is built, run and dropped 20 times; memory in use must come back to the
// same figure each time (and LeakSanitizer checks the end of the program).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qel/core/animator.h"
#include "tests/qel/core/animator_fixture.h"
#include "tests/support/heap_bytes.h"
#include "wux/physics/shape.h"

namespace {

using namespace qeltest;
using qel::Animator;

// A typical scene: a player-like animator with per-animation updaters,
// transitions, timed spawns from a pool, a synced child and a tester.
void buildAndRun(wux::system::Scene& scene, int frames,
                 std::weak_ptr<qel::AnimatorRegistry>& registry) {
  auto make = [&](UpdaterFactory renderer, std::vector<UpdaterFactory> updaters, Animator* parent) {
    return Animator::create(scene, nullptr, parent, "stand", std::move(renderer),
                            std::span<const UpdaterFactory>(updaters));
  };
  auto shotPool = [&scene, make](Animator*) -> Animator::Spawner {
    return qel::pool([&scene, make]() {
      return make(table({{"stand", 0.2}}), {qel::terminator(std::string("stand"))}, nullptr);
    });
  };
  auto walk = [](Animator*) -> Updater {
    return [](int32_t s, Animator* a, Context* c) {
      a->position.x += float(c->dt);
      return s + 1;
    };
  };
  auto always = Animator::Predicate([](int32_t* s, Animator*, Context*) { return ++*s % 7 == 0; });
  Animator* player = make(table({{"stand", 0.5}, {"run", 0.5}}),
                          {qel::updaters({qel::updaterSource({"run"}, walk)}),
                           qel::transitions({qel::TransitionSource{{"stand"}, {0, "run"}, always},
                                             qel::TransitionSource{{"run"}, {0, "stand"}, always}}),
                           qel::events({qel::EventSource{
                               "stand", 2.0, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, shotPool}})},
                          nullptr);
  Animator* shadow = make(table({{"stand", 1.0}}), {}, nullptr);
  shadow->sync(player);
  auto test = player->contactTester(std::make_shared<wux::physics::SphereShape>(0.5f), false);
  player->addEvent([test](Animator*) { test(); }, nullptr);
  player->enter(Vector3(0.0f, 0.0f, 0.0f));
  for (int i = 0; i < frames; ++i) {
    scene.tasks.execute();
    scene.secondTasks.execute();
  }
  registry = scene.findUnique<qel::AnimatorRegistry>("animators");
}

TEST_F(AnimatorTest, BuildingAndDroppingASceneTwentyTimesLeavesNothingBehind) {
  scene.reset();
  std::vector<size_t> after;
  after.reserve(20);  // so that recording the figures allocates nothing
  for (int round = 0; round < 20; ++round) {
    std::weak_ptr<qel::AnimatorRegistry> registry;
    {
      wux::system::Scene s(*loop);
      buildAndRun(s, 60, registry);
      ASSERT_FALSE(registry.expired());
      EXPECT_GE(registry.lock()->animators.size(), 3u) << "the pool made shots";
    }
    EXPECT_TRUE(registry.expired()) << "the scene released its animators";
    after.push_back(qeltest::heapBytesInUse());
  }
  // The first round warms up process-wide buffers; from then on every drop
  // returns to the same figure.
  for (int round = 2; round < 20; ++round)
    EXPECT_EQ(after[size_t(round)], after[1]) << "round " << round;
}

}  // namespace
