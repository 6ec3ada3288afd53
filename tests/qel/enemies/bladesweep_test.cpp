// The enemies' blade trails on the generated armatures, without physics:
// each trail row's ribbon, sampled as the game samples it, sweeps across
// the line straight ahead of the enemy, and where it crosses that line the
// blade lies across a player's body standing there, touching the enemy or
// at the stand-off where an enemy's approach stops (see the fight test
// beside this one for the same bodies in the physics world).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "qel/core/units.h"
#include "qel/enemies/enemytable.h"
#include "qel/enemies/trailrows.h"
#include "qel/players/fighter.h"
#include "wux/file/cache.h"
#include "wux/file/path.h"
#include "wux/physics/charactercontroller.h"
#include "wux/video/armaturefile.h"
#include "wux/video/trajectory.h"

namespace {

using wux::math::Vector3;

// A player straight ahead: touching the enemy's body, and one 0.4 further
// (for an enemy of the usual width that is where its run toward a player
// stops, 1 unit centre to centre; every enemy's AI strikes from up to 2).
constexpr float GAPS[] = {0.0f, 0.4f};

class BladeSweep : public testing::Test {
 protected:
  void SetUp() override {
    wux::file::Path::initialize(std::string(QEL_PROGRAM_DIR) + "/qel-datagen");
  }
  void TearDown() override { wux::file::Cache::instance().clear(); }
};

TEST_F(BladeSweep, EveryTrailRowNamesAKindOfTheEnemyTable) {
  for (const qel::EnemyTrailRow& row : qel::ENEMY_TRAILS)
    EXPECT_TRUE(qel::isEnemyKind(row.kind)) << row.kind;
}

TEST_F(BladeSweep, EveryTrailCrossesThePlayerStraightAheadInItsWindow) {
  const float playerRadius = qel::PLAYER_WIDTH / 2.0f;
  for (const auto& [kind, item] : qel::ENEMY_TABLE) {
    for (const qel::EnemyTrailRow& row : qel::enemyTrailsOf(kind)) {
      std::ostringstream name;
      name << kind << " " << row.animation << " frames " << row.from << "-" << row.to << " "
           << row.bone;
      SCOPED_TRACE(name.str());
      auto armature = wux::video::ArmatureFile::opCall(
          wux::file::Path("$LIB/enemy/" + std::string(kind) + "/armature.wuxa"));
      auto list = armature->animationList();
      ASSERT_TRUE(list->contains(row.animation));
      wux::video::TrajectoryPosition position{Vector3(row.p1[0], row.p1[1], row.p1[2]),
                                              Vector3(row.p2[0], row.p2[1], row.p2[2]),
                                              armature->boneTree(), std::string(row.bone)};
      wux::video::TrajectoryTime time{float(qel::f2t(row.from)), float(qel::f2t(row.to)),
                                      list->animations[list->indexOf(row.animation)]};
      const wux::video::TrajectoryVertices ribbon(position, time, int(row.samples));
      const auto& v = ribbon.vertices;

      // Where the blade crosses x = 0 between two samples, by the sweep of
      // its midpoint: the blade there, interpolated between the samples.
      struct Crossing {
        Vector3 base, tip;
      };
      std::vector<Crossing> crossings;
      for (size_t i = 0; i + 3 < v.size(); i += 2) {
        const float x0 = (v[i].position.x + v[i + 1].position.x) / 2.0f;
        const float x1 = (v[i + 2].position.x + v[i + 3].position.x) / 2.0f;
        if (x0 * x1 > 0.0f) continue;
        const float f = x0 == x1 ? 0.0f : x0 / (x0 - x1);
        crossings.push_back({v[i].position + (v[i + 2].position - v[i].position) * f,
                             v[i + 1].position + (v[i + 3].position - v[i + 1].position) * f});
      }
      if (crossings.empty()) {
        // Where the blade is at the window's start, middle and end.
        std::ostringstream at;
        for (size_t i : {size_t(0), v.size() / 4 * 2, v.size() - 2})
          at << " (" << v[i].position.x << ", " << v[i].position.y << ", " << v[i].position.z
             << ")-(" << v[i + 1].position.x << ", " << v[i + 1].position.y << ", "
             << v[i + 1].position.z << ")";
        ADD_FAILURE() << "the blade never crosses straight ahead; it lies at" << at.str();
        continue;
      }

      // The player's body in the enemy's space: the character controller's
      // capsule about the player's centre, half the player's height above
      // the enemy's ground (half the enemy's height below its centre), its
      // feet kept clear of the ground.
      const float enemyRadius = item.radius / 2.0f;
      const float centre = -item.height / 2.0f + qel::PLAYER_HEIGHT / 2.0f;
      const float reachUp =
          (qel::PLAYER_HEIGHT - wux::physics::CharacterController::CLEARANCE) / 2.0f;
      for (float gap : GAPS) {
        const float ahead = enemyRadius + playerRadius + gap;
        bool across = false;
        for (const Crossing& c : crossings) {
          const float near = std::min(c.base.y, c.tip.y), far = std::max(c.base.y, c.tip.y);
          const float low = std::min(c.base.z, c.tip.z), high = std::max(c.base.z, c.tip.z);
          across |= near < ahead + playerRadius && far > ahead - playerRadius &&
                    low < centre + reachUp && high > centre - reachUp;
        }
        EXPECT_TRUE(across) << "gap " << gap << ": no crossing lies across the body at " << ahead
                            << " ahead; the blade crosses at" << [&] {
                                 std::ostringstream s;
                                 for (const Crossing& c : crossings)
                                   s << " (" << c.base.y << ", " << c.base.z << ")-(" << c.tip.y
                                     << ", " << c.tip.z << ")";
                                 return s.str();
                               }();
      }
    }
  }
}

}  // namespace
