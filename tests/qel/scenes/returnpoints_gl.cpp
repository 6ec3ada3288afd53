// Arrivals at a return point (the camp's portal disc brings the party back to
// where the lead stood when a floor ended), built and run by startActionScene
// on the shared window: a return point that lies inside a stair's circle
// leaves the party standing there until the lead has stepped out, and then
// the stair takes it as any other; for every stair of every place of the
// location table.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "qel/scenes/actionscene.h"
#include "qel/scenes/client.h"
#include "qel/scenes/clientparts.h"
#include "qel/state/locations.h"
#include "tests/support/test_loop.h"
#include "tests/wux/file/temp_layout.h"
#include "wux/file/cache.h"
#include "wux/file/path.h"
#include "wux/physics/rayresult.h"
#include "wux/physics/world.h"
#include "wux/system/scene.h"
#include "wux/text/tree.h"

namespace {

using qel::ActionSceneResult;
using qel::Animator;
using qel::SaveData;
using wux::math::Vector2;
using wux::math::Vector3;

class ReturnPoints : public testing::Test {
 protected:
  void SetUp() override {
    layout.emplace();
    wux::file::Path::initialize(std::string(QEL_PROGRAM_DIR) + "/qel");
    loop = &qeltest::testLoop(640, 480);
    loop->step = 1.0 / 30.0;
    loop->quitRequested = false;
    qel::installClientParts();
    qel::isPreviousBase() = true;
    // Each frame the test's script runs; a scene nothing ended by `frames`
    // ends there with an empty next location.
    auto camera = qel::clientParts().setCameraAndMenu;
    qel::clientParts().setCameraAndMenu = [this, camera](qel::SceneFighters& fighters,
                                                         const qel::Location& loc) {
      camera(fighters, loc);
      wux::system::Scene* scene = fighters.players->scene;
      lead = &fighters.players->items.at(0).animator;
      scene->tasks.add(
          [this, scene](int32_t state) {
            if (script) script(*scene, state);
            if (state + 1 == frames) {
              scene->fadeOut();
              return -1;
            }
            return state + 1;
          },
          1000);
    };
  }
  void TearDown() override {
    qel::clientParts() = {};
    qel::isPreviousBase() = true;
    loop->quitRequested = false;
    wux::file::Cache::instance().clear();
    layout.reset();
  }
  // The arrival the camp's portal disc gives for the save's return point.
  Vector2 portalArrival() const {
    const qel::CampPlan plan = qel::campPlan(*save);
    EXPECT_FALSE(plan.shortcuts.empty());
    return plan.shortcuts.empty() ? Vector2(save->potal.x, save->potal.y)
                                  : plan.shortcuts.back().arrival;
  }
  std::optional<ActionSceneResult> play(const std::string& where, Vector2 at) {
    return qel::startActionScene(*loop, {save}, ActionSceneResult{where, at}, nullptr, nullptr);
  }
  // Puts the lead on the ground at (x, y).
  void putLead(float x, float y) {
    Animator* a = *lead;
    auto& hit = a->world()->rayTest(Vector3(x, y, 100.0f), Vector3(x, y, -100.0f),
                                    qel::CollisionGroup::neutral);
    a->position = Vector3(x, y, hit.hasHit() ? hit.hitPoint().z + 0.7f : a->position.z);
    if (a->motionSetter) a->motionSetter(a);
  }

  std::optional<qeltest::TempLayout> layout;
  qeltest::SteppedLoop* loop = nullptr;
  std::shared_ptr<SaveData> save = SaveData::create(0, wux::text::Tree());
  Animator** lead = nullptr;
  int frames = 60;
  wux::base::Delegate<void(wux::system::Scene&, int32_t)> script;
};

// The lead's centre stands 0.7 above the ground, and a stair measures in
// three dimensions: the circle on the ground inside which it takes the lead.
float groundRadius(const qel::Location::Stair& s) {
  return std::sqrt(std::max(0.0f, s.radius * s.radius - 0.49f));
}

class PlaceReturnPoints : public ReturnPoints, public testing::WithParamInterface<std::string> {};

TEST_P(PlaceReturnPoints, OnAStairsCircleThePartyStaysUntilTheLeadHasSteppedOff) {
  const std::string name = GetParam();
  const qel::Location& place = *qel::findLocation(name);
  // Every stair exists: the flags of the flagged ones (and the tavern news
  // already told).
  save->flags.set({"pembrik_z", "sakaba", "ending"});
  constexpr int OUT = 12, BACK = 18;
  for (const auto& stair : place.stairs) {
    SCOPED_TRACE("the stair to " + std::string(stair.destination));
    // Saved where the lead stood on the stair's mark, off its middle.
    const Vector2 saved(stair.x + 0.4f * groundRadius(stair), stair.y);
    save->potal = {name, saved.x, saved.y};
    const Vector2 arrival = portalArrival();
    ASSERT_FLOAT_EQ(arrival.x, saved.x);
    ASSERT_FLOAT_EQ(arrival.y, saved.y);
    int takenAt = -1;
    std::string takenTo;
    script = [&](wux::system::Scene& scene, int32_t frame) {
      const ActionSceneResult* result = ActionSceneResult::of(scene);
      if (takenAt < 0 && !result->location.empty()) {
        takenAt = frame;
        takenTo = result->location;
      }
      // Off the mark to the south, then back onto its middle.
      if (frame == OUT) putLead(stair.x, stair.y - groundRadius(stair) - 1.5f);
      if (frame == BACK) putLead(stair.x, stair.y);
    };
    frames = BACK + 40;
    const std::optional<ActionSceneResult> next = play(name, arrival);
    ASSERT_TRUE(next);
    EXPECT_GE(takenAt, BACK) << "the stair took the party at frame " << takenAt
                             << " of its arrival, to " << takenTo;
    EXPECT_EQ(next->location, stair.destination) << "the stair did not take the party";
    EXPECT_FLOAT_EQ(next->position.x, stair.arrivalX);
    EXPECT_FLOAT_EQ(next->position.y, stair.arrivalY);
  }
}

std::vector<std::string> places() {
  std::vector<std::string> names;
  for (const auto& loc : qel::locationSources()) names.emplace_back(loc.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(LocationTable, PlaceReturnPoints, testing::ValuesIn(places()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

}  // namespace
