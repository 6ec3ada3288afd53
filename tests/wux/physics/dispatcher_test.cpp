// The collision dispatcher: handler lookup by class pair, argument order, and
// reports that must be ignored rather than crash.
#include "wux/physics/dispatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "physics_fixture.h"
#include "wux/physics/convexresult.h"

namespace wux::physics {
namespace {

using testing::Hit;
using testing::Other;
using testing::Thing;

struct Pair {
  int first;  // id of the Thing handed over first
  int second;
};
std::vector<Pair> pairs;

void onThingOther(Thing* t, Other* o, math::Vector3*) {
  pairs.push_back({t ? t->id : -1, o ? o->id : -1});
}

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override { pairs.clear(); }
  void report(CollisionObjectContainer& a, CollisionObjectContainer& b) {
    float p[3] = {1, 2, 3};
    convexCollision(&a, &b, p);
  }
};

TEST_F(DispatcherTest, SameClassHandlerReceivesThePairReversed) {
  testing::Recorder recorder;
  CollisionObjectContainer a = testing::container(1), b = testing::container(2);
  report(a, b);
  ASSERT_EQ(recorder.hits.size(), 1u);
  EXPECT_EQ(recorder.hits[0].a, 2);
  EXPECT_EQ(recorder.hits[0].b, 1);
  EXPECT_EQ(recorder.hits[0].point.y, 2.0f);
}

TEST_F(DispatcherTest, TwoClassHandlerAlwaysGetsItsFirstClassFirst) {
  CollisionDispatcher<Thing, Other> dispatcher;
  add(dispatcher, &onThingOther);
  CollisionObjectContainer thing{std::make_shared<Thing>(7), 0};
  CollisionObjectContainer other{std::make_shared<Other>(9), 1};
  CollisionObjectContainer thing2{std::make_shared<Thing>(8), 0};
  report(thing, other);
  report(other, thing);
  report(thing, thing2);  // nobody registered (Thing, Thing)
  report(other, other);
  ASSERT_EQ(pairs.size(), 2u);
  for (const Pair& p : pairs) {
    EXPECT_EQ(p.first, 7);
    EXPECT_EQ(p.second, 9);
  }
}

TEST_F(DispatcherTest, ReportsThatNameNothingUsableAreIgnored) {
  CollisionDispatcher<Thing, Other> dispatcher;
  add(dispatcher, &onThingOther);
  CollisionObjectContainer thing{std::make_shared<Thing>(7), 0};
  CollisionObjectContainer wrongClass{std::make_shared<Thing>(5), 1};  // says Other, holds a Thing
  CollisionObjectContainer badType{std::make_shared<Other>(9), 2};
  CollisionObjectContainer empty{nullptr, 1};
  float p[3] = {0, 0, 0};
  convexCollision(&thing, nullptr, p);
  convexCollision(nullptr, &thing, p);
  convexCollision(&thing, &badType, p);
  report(thing, empty);       // the handler gets null for the missing object
  report(wrongClass, thing);  // a failed cast gives null too
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].first, 7);
  EXPECT_EQ(pairs[0].second, -1);
  EXPECT_EQ(pairs[1].first, 7);
  EXPECT_EQ(pairs[1].second, -1);
}

TEST_F(DispatcherTest, NewestDispatcherTakesOverAndLeavesNothingBehind) {
  CollisionObjectContainer a = testing::container(1), b = testing::container(2);
  report(a, b);  // no dispatcher yet: ignored
  EXPECT_FALSE(dispatchCollisionContainer);
  {
    testing::Recorder first;
    {
      CollisionDispatcher<Thing> second;  // nothing registered
      report(a, b);
      EXPECT_TRUE(first.hits.empty());
    }
    // The newest one went away; the older one does not come back by itself.
    EXPECT_FALSE(dispatchCollisionContainer);
    report(a, b);
    EXPECT_TRUE(first.hits.empty());
  }
  EXPECT_FALSE(dispatchCollisionContainer);
}

}  // namespace
}  // namespace wux::physics
