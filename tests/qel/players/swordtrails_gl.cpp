// Blade trails in a real physics world: the straight blade hits only what
// it covers in its first frame, its ends move by its row's rules, the
// crescent slides along its owner's facing; and the heal-on-hit handlers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "qel/players/swordtrails.h"
#include "tests/qel/players/weapon_fixture.h"

namespace {

using namespace qeltest;
using Type = qel::SwordPolylineComponent::Type;

class SwordTrailTest : public WeaponTest {
 protected:
  // Builds a blade animator from a fresh `SwordPolylineComponent` of the given type, owned by the
  // wielder. The component is kept in `component` so later checks can read its points and width;
  // each call replaces it, so it always refers to the last blade made.
  Animator* blade(Type type, Animator* wielder) {
    auto c = std::make_shared<qel::SwordPolylineComponent>();
    c->type = type;
    component = c;
    Animator* a =
        Animator::create(*scene, nullptr, wielder, "run", c->rendererFactory(), c->updaterFactory(),
                         qel::terminator(Animator::SpawnerFactory()));
    a->attack.freeze = 0.0f;
    return a;
  }
  std::shared_ptr<qel::SwordPolylineComponent> component;
};

TEST_F(SwordTrailTest, ABladeHitsWhatItCoversWhenMadeAndNothingThatArrivesLater) {
  // This target is 5 units ahead, inside the 7.5-unit front end of the blade, and it is placed
  // before the blade exists.
  Animator* early = target(Vector3(0.0f, 5.0f, 0.7f));
  frames(4);
  Animator* wielder = owner(8);
  Animator* a = blade(Type::slash, wielder);
  EXPECT_EQ(a->collision.type, qel::CollisionType::attack);
  Animator::Starter s = pose(Vector3(0.0f, 0.0f, 0.7f));
  a->enter(&s);
  frame();
  EXPECT_EQ(early->life.value, 992u) << "the owner's attack × 1/1";
  // This target is 3 units behind, within the back end's -7.5 reach, but it arrives after the
  // blade's first frame, so it must stay untouched.
  Animator* late = target(Vector3(0.0f, -3.0f, 0.7f));
  frames(3);
  EXPECT_EQ(early->life.value, 992u) << "once";
  EXPECT_EQ(late->life.value, 1000u);
  frames(10);
  EXPECT_EQ(a->useCount, 0);
}

TEST_F(SwordTrailTest, TheSlashBackEndRunsInInItsLastEightFramesAndTheFireDoublesItsReach) {
  Animator* wielder = owner(8);
  Animator* a = blade(Type::slash, wielder);
  Animator::Starter s = pose(Vector3(0.0f, 0.0f, 0.0f));
  a->enter(&s);
  // At 1/32 s a frame; the back end leaves -7.5 after 0.25 × 22/30 s.
  struct Row {
    double time;
    float backY;
  } rows[] = {{0.03125, -7.5f},
              {0.15625, -7.5f},
              {0.1875, -0.46875f},
              {0.21875, -3.984375f},
              {0.25, -7.5f}};
  int frame_ = 0;
  for (const Row& r : rows) {
    // Advances frames until the count reaches `round(time × 32)`, for example 0.21875 s gives 7
    // frames, so each row is checked at exactly its own frame.
    while (frame_ < int(r.time * 32.0 + 0.5)) {
      frame();
      ++frame_;
    }
    SCOPED_TRACE(r.time);
    EXPECT_NEAR(component->points[0].y, r.backY, 1e-4);
    EXPECT_NEAR(component->points[1].y, 7.5f, 1e-5);
  }
  EXPECT_NEAR(component->width, 0.0f, 1e-6) << "thinned to nothing at the end";
  frame();
  EXPECT_EQ(a->useCount, 0) << "a slash lasts 0.25 s";

  // The step changes to 1/30 s for the fire blade. Its front end reads 7.0 after 3 frames and 8.0
  // after 5, while the back end stays at 0.
  loop->step = 1.0 / 30.0;
  Animator* fire = blade(Type::fire, wielder);
  fire->enter(&s);
  frames(3);
  EXPECT_NEAR(component->points[0].y, 0.0f, 1e-6);
  EXPECT_NEAR(component->points[1].y, 7.0f, 1e-4) << "4 × (1 + 0.1 / (4/30))";
  frames(2);
  EXPECT_NEAR(component->points[1].y, 8.0f, 1e-5);
}

TEST_F(SwordTrailTest, ACrescentSlidesAlongItsOwnersFacingAndMirrorsWhenReversed) {
  Animator* wielder = owner(8);
  for (float facing : {1.0f, -1.0f}) {
    SCOPED_TRACE(facing);
    auto c = std::make_shared<qel::SwordPolylineComponent2>();
    Animator* a =
        Animator::create(*scene, nullptr, wielder, "run", c->rendererFactory(), c->updaterFactory(),
                         qel::terminator(Animator::SpawnerFactory()));
    Animator::Starter s = pose(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, facing, 0.0f));
    a->enter(&s);
    frame();
    // One frame of 1/32 s moving 4/32 units is a speed of 4 units a second along the owner's
    // facing.
    EXPECT_NEAR(a->position.y, 4.0f / 32.0f, 1e-5) << "forward along the owner's +y";
    // First point: (3 cos θ, 3 sin θ − 3) with θ = u π/2, u = 1/8.
    const double u = 0.125, theta = u * M_PI / 2.0;
    const float localX = float(3.0 * std::cos(theta));
    const float localY = float(3.0 * std::sin(theta)) - 3.0f;
    // Facing -y the right axis is -x; the mirrored local y keeps the world y.
    EXPECT_NEAR(c->points[0].x, facing * localX, 1e-4);
    EXPECT_NEAR(c->points[0].y - a->position.y, localY, 1e-4);
    frames(10);
    EXPECT_EQ(a->useCount, 0);
  }
}

TEST_F(SwordTrailTest, HealsTakeAShareOfTheDamageAndStopAtTheMaximum) {
  Animator* wielder = owner(8);
  auto killer = std::make_shared<qel::KillerHeal>();
  auto wind = std::make_shared<qel::WindHeal>();
  Animator::CollisionHandler k = killer->create(wielder);
  Animator::CollisionHandler w = wind->initialize(wielder);
  struct Case {
    int32_t damage;
    uint32_t killerHeal, windHeal;
  } cases[] = {{7, 1, 0}, {8, 2, 1}, {100, 25, 12}};
  for (const Case& c : cases) {
    Animator::CollisionContext hit;
    hit.damage = c.damage;
    wielder->life = qel::Capacity{100, 1000};
    k(nullptr, hit);
    EXPECT_EQ(wielder->life.value, 100u + c.killerHeal) << c.damage;
    wielder->life = qel::Capacity{100, 1000};
    w(nullptr, hit);
    EXPECT_EQ(wielder->life.value, 100u + c.windHeal) << c.damage;
  }
  // Starting at 999 of 1000, heals of 100 and 50 both stop at the maximum of 1000.
  wielder->life = qel::Capacity{999, 1000};
  Animator::CollisionContext big;
  big.damage = 400;
  k(nullptr, big);
  w(nullptr, big);
  EXPECT_EQ(wielder->life.value, 1000u);

  // The first binding of a killer heal wins; a wind heal takes the last.
  Animator* other = owner(1);
  // Binding both heals to a second owner shows that `KillerHeal` keeps its first owner while
  // `WindHeal` takes the new one.
  killer->create(other);
  wind->initialize(other);
  EXPECT_EQ(killer->owner, wielder);
  EXPECT_EQ(wind->owner, other);
}

}  // namespace
