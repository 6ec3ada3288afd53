// Pools made when they are bound: what their owner's firings can keep alive
// at once enters without a new animator being made, and only more than
// that grows them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qel/core/pool.h"
#include "tests/qel/core/animator_fixture.h"

namespace {

using namespace qeltest;

class PoolTest : public AnimatorTest {
 protected:
  // Pooled animators that live `life` seconds; counts what it made.
  Animator::Create maker(double life) {
    return [this, life]() {
      ++made;
      return make(table({{"stand", life}}), {qel::terminator(std::string("stand"))});
    };
  }
  // An owner whose timer stands at an event `at` seconds into its animation,
  // as a timed event binds its spawner.
  Animator* ownerAt(double at) {
    Animator* o = make(table({{"attack", 10.0}}));
    o->timer.position = Animator::Timer::Position{0, at};
    return o;
  }
  Animator* spawn(const Animator::Spawner& s) {
    Animator::Starter starter;
    return s(&starter);
  }

  int made = 0;
};

TEST_F(PoolTest, AnOwnerFiringAsOftenAsItCanMakesNothingAfterBinding) {
  struct Case {
    double eventTime;  // the owner fires at most this often
    double life;       // each pooled animator lives this long
    size_t perFiring;
    size_t victims;  // blows at once (ManyAtOnce)
  };
  const Case cases[] = {
      {0.0, 0.5, 1, 1},   // an event at the start: one firing
      {0.2, 0.5, 1, 1},   // firings 0.2 s apart: three alive
      {0.2, 0.5, 8, 1},   // a ring of eight puffs each time
      {0.5, 0.25, 1, 4},  // four victims hit at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.eventTime << " " << c.life << " " << c.perFiring
                                      << " " << c.victims);
    scene = std::make_unique<wux::system::Scene>(*loop);
    made = 0;
    Animator::Spawner s;
    {
      qel::ManyAtOnce blows(c.victims);
      s = qel::boundPool(*ownerAt(c.eventTime), maker(c.life), c.perFiring);
    }
    const int atBinding = made;
    // Fire every eventTime (once when 0) for twice the life, each firing
    // entering perFiring × victims animators in one frame.
    loop->step = 1.0 / 64.0;
    const double every = c.eventTime > 0.0 ? c.eventTime : 2.0 * c.life;
    double next = 0.0;
    for (double t = 0.0; t < 2.0 * c.life; t += loop->step) {
      if (t + 1e-9 >= next) {
        for (size_t k = 0; k < c.perFiring * c.victims; ++k) {
          ASSERT_NE(spawn(s), nullptr);
        }
        next += every;
      }
      frame();
    }
    EXPECT_EQ(made, atBinding) << "a firing made an animator";
    for (double t = 0.0; t < 2.0 * c.life; t += loop->step) frame();  // all have ended
    // More at once than the binding counted: the pool grows.
    for (int k = 0; k < atBinding + 1; ++k) spawn(s);
    EXPECT_EQ(made, atBinding + 1);
  }
}

TEST_F(PoolTest, ABlowRepeatedOnEachVictimKeepsEveryEffectItShows) {
  // A striker hitting 8 times a second shows effects living 0.25 s.
  Animator::Spawner s;
  {
    qel::ManyAtOnce blows(1, 8.0);
    s = qel::boundPool(*ownerAt(0.0), maker(0.25));
  }
  const int atBinding = made;
  loop->step = 1.0 / 64.0;
  for (int f = 0; f < 64; ++f) {
    if (f % 9 == 0) {
      ASSERT_NE(spawn(s), nullptr);
    }
    frame();
  }
  EXPECT_EQ(made, atBinding);
}

TEST_F(PoolTest, ASpawnerSharedByRowsIsReadiedForEachFurtherRow) {
  // Three rows fire the one spawner in the same frame of each run.
  Animator* owner = ownerAt(0.0);
  Animator::SpawnerFactory factory = [this](Animator* o) { return qel::boundPool(*o, maker(1.0)); };
  qel::SharedBinding bound = qel::bindForRows(factory, owner);
  bound.addFiring();
  bound.addFiring();
  const int atBinding = made;
  for (int row = 0; row < 3; ++row) ASSERT_NE(spawn(bound.spawner), nullptr);
  EXPECT_EQ(made, atBinding);
  spawn(bound.spawner);
  EXPECT_EQ(made, atBinding + 1);
}

}  // namespace
