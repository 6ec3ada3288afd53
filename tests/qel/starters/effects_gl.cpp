// Smoke, rings of effects and the collision effect handlers, with makers
// that build plain animators in place of the effect entities.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "qel/core/collisiondispatcher.h"
#include "qel/starters/effects.h"
#include "tests/qel/core/animator_fixture.h"

namespace {

using namespace qeltest;
using Starter = Animator::Starter;
using qel::SkinnedBillboardSource;

// Makers here build plain animators and record what they were asked for, so tests can inspect the
// effects' arguments.
class EffectsTest : public AnimatorTest {
 protected:
  qel::SmokeMaker smokeMaker() {
    // Checks that the puff is made in the fixture's scene and keeps it in puffs, in order.
    return [this](wux::system::Scene* s) {
      EXPECT_EQ(s, scene.get());
      Animator* a = make(standTable());
      puffs.push_back(a);
      return a;
    };
  }
  // Remembers which source each billboard was made from.
  qel::BillboardMaker billboardMaker() {
    // Keeps the mesh and sound of each source; the collision test later finds shown billboards by
    // useCount.
    return [this](SkinnedBillboardSource* source, wux::system::Scene*) {
      Animator* a = make(standTable());
      billboards.push_back({a, source->mesh, source->sound});
      return a;
    };
  }
  // A spawner factory that logs every pose it is called with.
  qel::SpawnerFactory recorder() {
    // The spawner records the starter's position and returns nullptr, so a wrapper returning
    // nullptr shows nothing was made by it.
    return [this](Animator*) -> qel::Spawner {
      return [this](Starter* s) -> Animator* {
        poses.push_back(s->position);
        return nullptr;
      };
    };
  }

  struct Made {
    Animator* animator;
    std::string mesh;
    std::string sound;
  };
  std::vector<Animator*> puffs;
  std::vector<Made> billboards;
  std::vector<Vector3> poses;
};

// circle(0.5, 8, …) puts copy i at angle i × π/4 in the x–y plane around the pose with z kept, for
// example i = 2 at (1, 2.5, 3). It returns nullptr and leaves the starter's position as it was.
TEST_F(EffectsTest, CircleSpawnsAroundThePoseAndPutsTheStarterBack) {
  Animator* o = make(standTable());
  Starter s;
  s.position = Vector3(1.0f, 2.0f, 3.0f);
  EXPECT_EQ(qel::circle(0.5f, 8, recorder())(o)(&s), nullptr);
  ASSERT_EQ(poses.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const double a = i * std::numbers::pi / 4.0;
    EXPECT_NEAR(poses[size_t(i)].x, 1.0 + 0.5 * std::cos(a), 1e-6);
    EXPECT_NEAR(poses[size_t(i)].y, 2.0 + 0.5 * std::sin(a), 1e-6);
    EXPECT_EQ(poses[size_t(i)].z, 3.0f);
  }
  EXPECT_EQ(poses[0], Vector3(1.5f, 2.0f, 3.0f)) << "the first copy on the +x side";
  EXPECT_EQ(s.position, Vector3(1.0f, 2.0f, 3.0f)) << "the caller's starter is restored";

  poses.clear();
  EXPECT_EQ(qel::circle(0.5f, 0, recorder())(o)(&s), nullptr);
  EXPECT_TRUE(poses.empty()) << "a count of 0 spawns nothing";
}

// smoke without a sound returns its puff, placed at the starter. runSmoke returns nullptr but
// still makes a puff. avoidSmoke adds a ring of eight puffs at distance 0.5, at indices 2 to 9.
TEST_F(EffectsTest, SmokeReturnsThePuffOnlyWithoutASound) {
  Animator* o = make(standTable());
  Starter s;
  s.position = Vector3(0.0f, 1.0f, 0.0f);
  Animator* puff = qel::smoke(smokeMaker(), std::nullopt)(o)(&s);
  ASSERT_EQ(puffs.size(), 1u);
  EXPECT_EQ(puff, puffs[0]);
  EXPECT_EQ(puff->position, s.position);
  EXPECT_EQ(qel::runSmoke(smokeMaker())(o)(&s), nullptr);
  EXPECT_EQ(puffs.size(), 2u);

  qel::Spawner ring = qel::avoidSmoke(smokeMaker())(o);
  EXPECT_EQ(ring(&s), nullptr);
  EXPECT_EQ(puffs.size(), 10u) << "eight puffs from one pool";
  for (size_t i = 2; i < 10; ++i)
    EXPECT_NEAR((puffs[i]->position - s.position).length(), 0.5f, 1e-6f);
}

// Each single result bit picks one mesh. Combined bits, picked, talk and none show nothing.
TEST_F(EffectsTest, CollisionEffectFollowsTheResultBit) {
  struct Case {
    int32_t result;
    const char* mesh;  // empty: nothing is shown
  };
  const Case cases[] = {
      {qel::CollisionResult::hit, "$LIB/action/hiteffect/body.wuxm"},
      {qel::CollisionResult::guarded, "$LIB/action/guardeffect/body.wuxm"},
      {qel::CollisionResult::knockedOut, "$LIB/action/hiteffect/hit2.wuxm"},
      {qel::CollisionResult::picked, ""},
      {qel::CollisionResult::talk, ""},
      {qel::CollisionResult::hit | qel::CollisionResult::knockedOut, ""},
      {qel::CollisionResult::none, ""},
  };
  Animator* striker = make(standTable());
  striker->group = qel::CollisionGroup::enemies;
  Animator::HandlerFactory viewer =
      qel::createCollisionEffectViewer(qel::hit1Effect(billboardMaker()), billboardMaker());
  // Billboards are made when the handler is built, so the count taken next must not change while
  // the handler runs.
  Animator::CollisionHandler handler = viewer(striker);
  // The billboards are made with the handler: showing one makes nothing.
  const size_t made = billboards.size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    Animator::CollisionContext context;
    context.result = c.result;
    context.contact = Vector3(3.0f, 4.0f, 1.0f);
    context.direction = Vector3(1.0f, 0.0f, 0.0f);
    handler(striker, context);
    EXPECT_EQ(billboards.size(), made);
    std::vector<Made> entered;
    for (const Made& m : billboards)
      if (m.animator->useCount > 0) entered.push_back(m);
    if (c.mesh[0] == 0) {
      EXPECT_TRUE(entered.empty());
      continue;
    }
    ASSERT_EQ(entered.size(), 1u);
    Animator* shown = entered[0].animator;
    EXPECT_EQ(entered[0].mesh, c.mesh);
    EXPECT_EQ(shown->position, context.contact);
    // The billboard faces along context.direction, here +x.
    EXPECT_NEAR(shown->orientation.front.x, 1.0f, 1e-6f) << "facing along the hit";
    EXPECT_EQ(shown->group, qel::CollisionGroup::enemies) << "in the striker's group";
    // Ending the billboard and running a frame makes sure no billboard is in use when the next
    // case starts.
    shown->terminate();
    frame();
  }
}

// Each starter's first spawn makes one billboard, with the listed mesh and sound, and returns it.
// A second spawn while the first is still showing returns a different animator.
TEST_F(EffectsTest, BillboardStartersUseTheirOwnSourcesAndSounds) {
  struct Case {
    qel::SpawnerFactory (*starter)(qel::BillboardMaker);
    const char* mesh;
    const char* sound;
  };
  const Case cases[] = {
      {&qel::hit1Effect, "$LIB/action/hiteffect/body.wuxm", "$LIB/se/hit1.wav"},
      {&qel::hit2Effect, "$LIB/action/hiteffect/hit2.wuxm", "$LIB/se/hit2.wav"},
      {&qel::daggerHitEffect, "$LIB/action/hiteffect/body.wuxm", "$LIB/se/daggerhit.wav"},
      {&qel::hissatsuEffect, "$LIB/action/hissatsueffect/hissatsu.wuxm", "$LIB/se/hit2.wav"},
      {&qel::guardEffect, "$LIB/action/guardeffect/body.wuxm", "$LIB/se/guard.wav"},
      {&qel::outEffect, "$LIB/action/outeffect/body.wuxm", "$LIB/se/out.wav"},
      {&qel::pickEffect, "$LIB/action/pickeffect/body.wuxm", "$LIB/se/pick.wav"},
      {&qel::getEffect, "$LIB/action/pickeffect/body.wuxm", "$LIB/se/get.wav"},
      {&qel::volmitarLExplosionBillboard, "$LIB/player/volmitar/l/explosion/billboard.wuxm",
       "$LIB/player/volmitar/l/explosion/explosion.wav"},
  };
  Animator* o = make(standTable());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh);
    billboards.clear();
    Starter s;
    qel::Spawner spawn = c.starter(billboardMaker())(o);
    Animator* first = spawn(&s);
    ASSERT_EQ(billboards.size(), 1u);
    EXPECT_EQ(first, billboards[0].animator) << "the spawner returns the billboard";
    EXPECT_EQ(billboards[0].mesh, c.mesh);
    EXPECT_EQ(billboards[0].sound, c.sound);
    EXPECT_NE(spawn(&s), first) << "a second while the first shows comes from the same pool";
  }
  // An empty BillboardMaker is refused with std::invalid_argument.
  EXPECT_THROW(qel::hit1Effect(qel::BillboardMaker()), std::invalid_argument);
}

}  // namespace
