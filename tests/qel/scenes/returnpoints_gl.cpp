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
#include "tests/qel/scenes/actionscene_fixture.h"
#include "tests/qel/scenes/place_names.h"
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

// Each frame the test's watch runs; a scene nothing ended by `frames` ends
// there with an empty next location.
class ReturnPoints : public scenetest::ActionSceneTest {
 protected:
  void SetUp() override {
    ActionSceneTest::SetUp();
    frames = 60;
  }
  // The arrival the camp's portal disc gives for the save's return point.
  Vector2 portalArrival() const {
    const qel::CampPlan plan = qel::campPlan(*save);
    EXPECT_FALSE(plan.shortcuts.empty());
    return plan.shortcuts.empty() ? Vector2(save->potal.x, save->potal.y)
                                  : plan.shortcuts.back().arrival;
  }
  // Puts the lead on the ground at (x, y).
  void putLead(float x, float y) {
    Animator* a = *lead;
    auto& hit = a->world()->rayTest(Vector3(x, y, 100.0f), Vector3(x, y, -100.0f),
                                    qel::CollisionGroup::neutral);
    a->position = Vector3(x, y, hit.hasHit() ? hit.hitPoint().z + 0.7f : a->position.z);
    if (a->motionSetter) a->motionSetter(a);
  }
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
    watch = [&](wux::system::Scene& scene, int32_t frame) {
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

INSTANTIATE_TEST_SUITE_P(LocationTable, PlaceReturnPoints, testing::ValuesIn(scenetest::placeNames()),
                         scenetest::placeTestName);

}  // namespace
