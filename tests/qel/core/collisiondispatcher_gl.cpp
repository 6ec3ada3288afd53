// The collision rule between real animators whose ghost spheres overlap in
// a real Bullet world: each case steps the world once and the rule runs from
// the step's contact report. Also the damage numbers' ring and task.
#include "qel/core/collisiondispatcher.h"
#include "qel/core/scenekeys.h"
#include "qel/core/wiring.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "qel/core/animator.h"
#include "tests/qel/core/animator_fixture.h"
#include "wux/physics/collisionobject.h"
#include "wux/physics/shape.h"
#include "wux/physics/world.h"
#include "wux/video/context.h"

// Cases name only the fields they change; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace qeltest;
using qel::Animator;
using qel::CollisionType;
using Group = qel::CollisionGroup;
using Result = qel::CollisionResult;

// Looks up the scene's damage viewer pool by its key. The checks treat its presence as whether any
// damage number was started in this scene.
bool hasDamageViewers(const wux::system::Scene& scene) {
  return wux::system::SceneUnique<qel::DamageViewerPool, qel::scenekey::DAMAGE_VIEWER>::find(
             scene) != nullptr;
}
using wux::physics::CollisionObject;
using wux::physics::SphereShape;
using wux::system::Scene;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// The online session as the rule sees it.
struct SessionDouble {
  // One attack message as the rule hands it to the session.
  struct Sent {
    int32_t damage;
    Vector3 impulse;
    float freeze;
    int32_t id;
  };
  void attack(int32_t damage, Vector3 impulse, float freeze, int32_t id) {
    sent.push_back({damage, impulse, freeze, id});
  }
  bool isHost = false;
  std::vector<Sent> sent;
};

// The context is stored by value, so later changes to the animators cannot alter what a handler
// was given.
struct HandlerCall {
  Animator* self;
  Animator::CollisionContext context;
};

class CollideTest : public AnimatorTest {
 protected:
  void TearDown() override {
    objects.clear();
    qel::wire({});
  }

  void freshScene() {
    // The collision objects entered the old scene's world, so they are destroyed before that scene
    // is replaced.
    objects.clear();
    // A new scene per case means no animator, contact or damage viewer carries over from the
    // previous case.
    scene = std::make_unique<Scene>(*loop);
  }

  // An animator with a ghost sphere at p, in group and of collision type.
  Animator* placed(Vector3 p, uint16_t group, CollisionType type, Animator* parent = nullptr,
                   float radius = 0.5f) {
    Animator* a = make(standTable(), {}, parent);
    a->group = group;
    a->collision.type = type;
    a->position = p;
    // The object carries the animator's collision container, which the rule gets back from each
    // contact report to reach the animator.
    auto object = std::make_unique<CollisionObject>(std::make_shared<SphereShape>(radius),
                                                    a->collisionContainer(), p);
    object->setPosition(p);
    // The mask 0xFFFF lets the object touch every group, so all filtering is left to the rule.
    object->enter(*a->world(), group, 0xFFFF);
    objects.push_back(std::move(object));
    return a;
  }

  // One step of the scene's world: one substep, one report per touching pair.
  void step() {
    // The world is the scene's single World under its key. One update of 0.02 s produces the
    // contact reports.
    wux::system::SceneUnique<wux::physics::World, qel::scenekey::WORLD>::find(*scene)->update(
        0.02f);
  }

  // receive clears more and returns no state, so the controller delivers nothing.
  static void makeRemote(Animator* a, uint16_t id) {
    a->remote = std::make_shared<Animator::RemoteController>();
    a->remote->id = id;
    a->remote->receive = [](bool& more) -> Animator::RemoteState* {
      more = false;
      return nullptr;
    };
  }

  std::vector<std::unique_ptr<CollisionObject>> objects;
};

enum Online { OFFLINE, GUEST, HOST };

// The defaults describe an ordinary hit. Damage 5 at rate 1/1 on life 32 leaves 27. The owner's
// life of 10 is unchanged. The push is knockback 2 × knockbackRate 1.5 = 3 along x, and the hit
// stop is 0.2.
struct Case {
  const char* name;
  Online online = OFFLINE;
  // The owner of the attack (far from everything).
  bool owner = true;
  uint16_t ownerGroup = Group::players;
  bool ownerRemote = false;
  std::vector<std::string> ownerSkills;
  // The attack.
  CollisionType attackType = CollisionType::attack;
  int32_t damage = 5;
  float angle = 0.0f;
  // The victim.
  CollisionType victimType = CollisionType::body;
  uint32_t victimLife = 32;
  uint16_t victimGroup = Group::enemies;
  bool victimRemote = false;
  // The victim's rate is the fraction of raw damage it takes.
  int32_t rateNumerator = 1;
  int32_t rateDenominator = 1;
  float knockbackRate = 1.5f;
  float invincibility = 0.0f;
  std::vector<std::string> victimSkills;
  // Expected; no result means nothing at all happened.
  int32_t result = Result::hit;
  uint32_t lifeAfter = 27;
  uint32_t ownerLifeAfter = 10;
  Vector3 velocity{3.0f, 0.0f, 0.0f};
  float hitStop = 0.2f;
  bool forwarded = false;
};

TEST_F(CollideTest, RuleResolvesContactsFromThePhysicsStep) {
  const float halfPi = std::numbers::pi_v<float> / 2.0f;
  const Vector3 unpushed(7.0f, 7.0f, 7.0f);
  // Worked cases: 10 × 1/3 truncates to 3, leaving 29, and is still a hit. 10 × 1/4 gives 2,
  // leaving 30, and guards. A knock-out pushes even at knockbackRate 0: 2 × 1 = 2. An angle of π/2
  // turns the push from (3,0,0) to (0,3,0). When there is no push, velocity keeps its preset
  // (7,7,7).
  const Case cases[] = {
      {.name = "ordinary hit"},
      {.name = "rate 1/3 is still a hit", .damage = 10, .rateDenominator = 3, .lifeAfter = 29},
      {.name = "rate 1/4 guards",
       .damage = 10,
       .rateDenominator = 4,
       .result = Result::guarded,
       .lifeAfter = 30},
      {.name = "a guard with krando heals a third of the raw damage",
       .damage = 10,
       .victimLife = 20,
       .rateDenominator = 4,
       .victimSkills = {"krando"},
       .result = Result::guarded,
       .lifeAfter = 22},
      {.name = "krando does nothing on a plain hit", .victimSkills = {"krando"}},
      {.name = "knock-out forces the push and a half-second stop",
       .damage = 12,
       .victimLife = 10,
       .knockbackRate = 0.0f,
       .result = Result::knockedOut,
       .lifeAfter = 0,
       .velocity = {2.0f, 0.0f, 0.0f},
       .hitStop = 0.5f},
      {.name = "drain2 heals half", .ownerSkills = {"drain2"}, .ownerLifeAfter = 13},
      {.name = "drain heals an eighth", .ownerSkills = {"drain"}, .ownerLifeAfter = 11},
      {.name = "drainkill heals an eighth",
       .ownerSkills = {"drainkill"},
       .damage = 1,
       .lifeAfter = 31,
       .ownerLifeAfter = 11},
      {.name = "drain2 wins over drain", .ownerSkills = {"drain", "drain2"}, .ownerLifeAfter = 13},
      {.name = "no drain from group 1", .ownerSkills = {"drain2"}, .victimGroup = Group::neutral},
      {.name = "no push at rate 0", .knockbackRate = 0.0f, .velocity = unpushed},
      {.name = "no push at a NaN rate", .knockbackRate = NaN, .velocity = unpushed},
      {.name = "the attack angle turns the push", .angle = halfPi, .velocity = {0.0f, 3.0f, 0.0f}},
      {.name = "a victim at life 0 is spared", .victimLife = 0, .result = Result::none},
      {.name = "an invincible victim is spared", .invincibility = 0.2f, .result = Result::none},
      {.name = "NaN invincibility protects nothing", .invincibility = NaN},
      {.name = "two bodies", .attackType = CollisionType::body, .result = Result::none},
      {.name = "two attacks", .victimType = CollisionType::attack, .result = Result::none},
      {.name = "peer's attack hits a local player",
       .online = GUEST,
       .ownerRemote = true,
       .victimGroup = Group::players},
      {.name = "peer's attack spares other groups",
       .online = GUEST,
       .ownerRemote = true,
       .result = Result::none},
      {.name = "peer's attack spares mirrors",
       .online = GUEST,
       .ownerRemote = true,
       .victimGroup = Group::players,
       .victimRemote = true,
       .result = Result::none},
      {.name = "guest's player hits a mirror and forwards it",
       .online = GUEST,
       .victimRemote = true,
       .forwarded = true},
      {.name = "guest's hit on a peer's avatar sends no damage mail",
       .online = GUEST,
       .victimGroup = Group::players,
       .victimRemote = true,
       .rateNumerator = 0,
       .result = Result::guarded,
       .lifeAfter = 32},
      {.name = "only players' attacks hit mirrors",
       .online = GUEST,
       .ownerGroup = Group::enemies,
       .victimRemote = true,
       .result = Result::none},
      {.name = "an attack without owner is not filtered",
       .online = GUEST,
       .owner = false,
       .victimRemote = true,
       .forwarded = true},
      {.name = "the host forwards nothing", .online = HOST, .victimRemote = true},
      {.name = "offline nothing is filtered",
       .ownerGroup = Group::enemies,
       .ownerRemote = true,
       .victimRemote = true},
      {.name = "pick contact",
       .attackType = CollisionType::pick,
       .result = Result::picked,
       .lifeAfter = 32,
       .velocity = unpushed,
       .hitStop = 0.0f},
      {.name = "talk contact",
       .attackType = CollisionType::talk,
       .result = Result::talk,
       .lifeAfter = 32,
       .velocity = unpushed,
       .hitStop = 0.0f},
  };
  // In every case the owner sits far away at (10,10,0), so it touches nothing. The attack sits at
  // the origin and the victim at x 0.8, so only that pair overlaps.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    freshScene();
    SessionDouble session;
    session.isHost = k.online == HOST;
    // Offline wiring leaves the session out entirely. Online cases differ only in whether the
    // double acts as host.
    if (k.online == OFFLINE)
      qel::wire({});
    else
      qel::wire({.session = qel::collisionSession(&session)});

    Animator* owner = nullptr;
    if (k.owner) {
      owner = placed(Vector3(10.0f, 10.0f, 0.0f), k.ownerGroup, CollisionType::body);
      owner->life.value = 10;
      owner->skills = k.ownerSkills;
      if (k.ownerRemote) makeRemote(owner, 3);
    }
    // The attack is the owner's child; with no owner it has no parent.
    Animator* attack = placed(Vector3(0.0f, 0.0f, 0.0f), Group::triggers, k.attackType, owner);
    attack->attack.damage = k.damage;
    // Freeze 0.2 and knockback 2 are the sources of the default hit stop and the push length.
    attack->attack.freeze = 0.2f;
    attack->attack.knockback = 2.0f;
    attack->attack.angle = k.angle;
    Animator* victim = placed(Vector3(0.8f, 0.0f, 0.0f), k.victimGroup, k.victimType);
    victim->life.value = k.victimLife;
    victim->regist.rate.set(k.rateNumerator, k.rateDenominator);
    victim->regist.knockbackRate = k.knockbackRate;
    victim->regist.invincibility = k.invincibility;
    victim->skills = k.victimSkills;
    // The preset velocity shows whether a push happened, since a push replaces it rather than
    // adding to it.
    victim->velocity = unpushed;
    // 7 is the id a forwarded message must carry.
    if (k.victimRemote) makeRemote(victim, 7);
    std::vector<HandlerCall> calls;
    auto record = [&calls](Animator* self, Animator::CollisionContext c) {
      calls.push_back({self, c});
    };
    attack->collision.handler = record;
    victim->collision.handler = record;

    step();

    // Only an attack contact with a result calls handlers and shows a number; pick and talk set a
    // result but do neither.
    const bool landed = k.result != Result::none && k.attackType == CollisionType::attack;
    EXPECT_EQ(attack->collision.result, k.result);
    EXPECT_EQ(victim->collision.result, k.result);
    // A spared contact leaves everything untouched: no partner, a NaN contact point, no black list
    // entry, no number, no call and no message.
    if (k.result == Result::none) {
      EXPECT_EQ(victim->life.value, k.victimLife);
      EXPECT_EQ(victim->velocity, unpushed);
      EXPECT_EQ(attack->collision.freeze, 0.0f);
      EXPECT_EQ(victim->collision.freeze, 0.0f);
      EXPECT_EQ(attack->collision.other, nullptr);
      EXPECT_EQ(victim->collision.other, nullptr);
      EXPECT_TRUE(std::isnan(victim->collision.contact.x));
      EXPECT_EQ(attack->collision.blackList.count, 0u) << "a spared victim is not listed";
      EXPECT_FALSE(hasDamageViewers(*scene)) << "no number shown";
      EXPECT_TRUE(calls.empty());
      EXPECT_TRUE(session.sent.empty());
      continue;
    }

    EXPECT_EQ(victim->life.value, k.lifeAfter);
    if (owner) {
      EXPECT_EQ(owner->life.value, k.ownerLifeAfter);
    }
    EXPECT_NEAR(victim->velocity.x, k.velocity.x, 1e-4f);
    EXPECT_NEAR(victim->velocity.y, k.velocity.y, 1e-4f);
    EXPECT_NEAR(victim->velocity.z, k.velocity.z, 1e-4f);
    // The attacker and owner get the stop as a positive freeze, the victim as a negative one.
    EXPECT_EQ(attack->collision.freeze, k.hitStop);
    EXPECT_EQ(victim->collision.freeze, -k.hitStop);
    if (owner) {
      EXPECT_EQ(owner->collision.freeze, k.hitStop);
    }
    if (k.result == Result::knockedOut) {
      EXPECT_EQ(victim->regist.knockbackRate, 1.0f);
    }
    EXPECT_EQ(attack->collision.other, victim);
    EXPECT_EQ(victim->collision.other, attack);
    // The spheres span -0.5 to 0.5 and 0.3 to 1.3, so they overlap from 0.3 to 0.5, with the
    // contact near x 0.4.
    EXPECT_NEAR(victim->collision.contact.x, 0.4f, 0.05f) << "between the two spheres";
    EXPECT_EQ(attack->collision.contact, victim->collision.contact);
    EXPECT_EQ(hasDamageViewers(*scene), landed);

    if (k.forwarded) {
      ASSERT_EQ(session.sent.size(), 1u);
      // The forwarded damage is the life lost, 32 - 27 = 5 by default. The forwarded freeze is the
      // victim's negative value.
      EXPECT_EQ(session.sent[0].damage, int32_t(k.victimLife - k.lifeAfter));
      EXPECT_EQ(session.sent[0].impulse, victim->velocity);
      EXPECT_EQ(session.sent[0].freeze, -k.hitStop);
      EXPECT_EQ(session.sent[0].id, 7);
    } else {
      EXPECT_TRUE(session.sent.empty());
    }

    if (!landed) {
      EXPECT_TRUE(calls.empty()) << "pick and talk contacts call no handler";
      continue;
    }
    // Exactly two calls, the attack's first. Both carry the victim's new velocity as the impulse,
    // the stop as a double, the shared contact point, and a unit direction in the xy plane.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].self, attack) << "the attack's handler first";
    EXPECT_EQ(calls[0].context.other, victim);
    EXPECT_EQ(calls[1].self, victim);
    EXPECT_EQ(calls[1].context.other, attack);
    for (const HandlerCall& c : calls) {
      EXPECT_EQ(c.context.result, k.result);
      EXPECT_EQ(c.context.impulse, victim->velocity);
      EXPECT_EQ(c.context.freeze, double(k.hitStop));
      EXPECT_EQ(c.context.contact, victim->collision.contact);
      EXPECT_EQ(c.context.direction.z, 0.0f);
      EXPECT_NEAR(c.context.direction.length(), 1.0f, 1e-5f);
    }
  }
}

// 10 × 2/3 = 6.67 truncates to 6, so life goes 32 to 26, and the same 6 is shown by the first
// viewer.
TEST_F(CollideTest, DamageIsTheVictimsRateOfTheRawDamage) {
  // The context carries the reduced damage; the number shown is the same.
  qel::wire({});
  Animator* attack = placed(Vector3(0.0f, 0.0f, 0.0f), Group::triggers, CollisionType::attack);
  attack->attack.damage = 10;
  Animator* victim = placed(Vector3(0.8f, 0.0f, 0.0f), Group::enemies, CollisionType::body);
  victim->regist.rate.set(2, 3);
  int32_t seen = -1;
  victim->collision.handler = [&seen](Animator*, Animator::CollisionContext c) { seen = c.damage; };
  step();
  EXPECT_EQ(seen, 6);
  EXPECT_EQ(victim->life.value, 26u);
  EXPECT_EQ(qel::damageViewerPool(*scene).viewers[0].value, 6);
}

TEST_F(CollideTest, BlackListLandsOneContactPerVictimAndAtMostFour) {
  qel::wire({});
  // The attack has radius 1 at the origin. Five victims of radius 0.3 sit on the unit circle, 72°
  // apart, so every one overlaps it.
  Animator* attack =
      placed(Vector3(0.0f, 0.0f, 0.0f), Group::triggers, CollisionType::attack, nullptr, 1.0f);
  attack->attack.damage = 1;
  std::vector<Animator*> victims;
  for (int i = 0; i < 5; ++i) {
    const float angle = float(i) * 2.0f * std::numbers::pi_v<float> / 5.0f;
    victims.push_back(placed(Vector3(std::cos(angle), std::sin(angle), 0.0f), Group::enemies,
                             CollisionType::body, nullptr, 0.3f));
  }
  // Three steps report the same five contacts each time; the black list keeps any victim from
  // losing more than 1.
  for (int frame = 0; frame < 3; ++frame) step();

  int hit = 0;
  for (Animator* v : victims) {
    EXPECT_TRUE(v->life.value == 32u || v->life.value == 31u) << "one landed contact at most";
    hit += v->life.value == 31u ? 1 : 0;
  }
  EXPECT_EQ(hit, 4) << "a fifth victim is never hit";
  EXPECT_EQ(attack->collision.blackList.count, 4u);

  // A new entry of the attack clears its list: four more land.
  attack->collision.blackList.clear();
  step();
  uint32_t lost = 0;
  for (Animator* v : victims) lost += 32u - v->life.value;
  EXPECT_EQ(lost, 8u);
}

TEST_F(CollideTest, RuleIgnoresReportsWithoutAnimators) {
  qel::wire({});
  Animator* a = placed(Vector3(0.0f, 0.0f, 0.0f), Group::triggers, CollisionType::attack);
  // A container holding no animator, a null container and a null point are each ignored, leaving
  // the result at none.
  qel::AnimatorCollisionContainer container(a);
  qel::AnimatorCollisionContainer empty(nullptr);
  Vector3 p(0.0f, 0.0f, 0.0f);
  qel::collide(&container, &empty, &p);
  qel::collide(nullptr, &container, &p);
  qel::collide(&container, &container, nullptr);
  EXPECT_EQ(a->collision.result, Result::none);
}

// ---- damage numbers ----

struct DigitCall {
  uint32_t value;
  wux::math::Vector2 position;
  float size;
  wux::video::Color colour;
};

class DamageViewerTest : public AnimatorTest {
 protected:
  // The digit material is queued in the screen pass with alpha blending. The wired digit renderer
  // records each draw instead of drawing.
  void SetUp() override {
    AnimatorTest::SetUp();
    digitMaterial.queue = wux::video::QUEUE_SCREEN;
    digitMaterial.blendMode = wux::video::BLEND_ALPHA;
    qel::wire({.digitRenderer = [this](Scene&) {
      qel::DigitRenderer d;
      d.material = &digitMaterial;
      d.draw = [this](uint32_t v, wux::math::Vector2 p, float s, wux::video::Color c) {
        drawn.push_back({v, p, s, c});
      };
      return d;
    }});
  }
  void TearDown() override { qel::wire({}); }

  // A frame as the game runs it: the task pass queues, then the screen pass
  // draws what was queued.
  size_t frameAndDraw() {
    frame();
    // Counts the alpha screen meshes queued by the task pass, then draws them (which calls the
    // recorder) and clears them so the next frame counts afresh.
    const size_t queued = scene->alphaScreenMeshes.size();
    scene->alphaScreenMeshes.draw();
    scene->alphaScreenMeshes.clear();
    return queued;
  }

  wux::video::Material digitMaterial;
  std::vector<DigitCall> drawn;
};

TEST_F(DamageViewerTest, NumberRisesForOneSecondThenItsTaskEnds) {
  // At 0.25 s per frame the one-second life lasts four frames.
  loop->step = 0.25;
  const Vector3 at(1.0f, 2.0f, 0.5f);
  qel::runDamageViewer(*scene, &at, 42);
  qel::DamageViewer& v = qel::damageViewerPool(*scene).viewers[0];
  EXPECT_TRUE(v.isRunning());

  const wux::video::Camera* camera = scene->camera();
  ASSERT_NE(camera, nullptr);
  // Four drawn frames count the second down; the fifth finds it stopped,
  // queues one last drawing and ends.
  const size_t queued[] = {1, 1, 1, 1, 1, 0};
  for (size_t f = 0; f < std::size(queued); ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(frameAndDraw(), queued[f]);
  }
  ASSERT_EQ(drawn.size(), 5u);
  for (size_t f = 0; f < drawn.size(); ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(drawn[f].value, 42u);
    EXPECT_EQ(drawn[f].size, 0.0625f);
    EXPECT_EQ(drawn[f].colour, wux::video::WHITE);
    // Each drawing is already risen by one step: drawing f sits 0.25 × (f + 1) above the point.
    const Vector3 risen(at.x, at.y, at.z + 0.25f * float(f + 1));
    EXPECT_EQ(drawn[f].position, camera->toScreenPosition(risen));
  }
  EXPECT_EQ(v.position, at) << "the rise is not kept in the position";
  EXPECT_FALSE(v.isRunning());
}

// The pool is a ring of eight viewers. The ninth number takes slot 0 (value 9, x 9), slot 1 keeps
// 2, and next moves on to 1.
TEST_F(DamageViewerTest, NinthNumberReusesTheFirstViewer) {
  for (int i = 1; i <= 9; ++i) {
    const Vector3 p(float(i), 0.0f, 0.0f);
    qel::runDamageViewer(*scene, &p, i);
  }
  qel::DamageViewerPool& pool = qel::damageViewerPool(*scene);
  EXPECT_EQ(pool.viewers[0].value, 9);
  EXPECT_EQ(pool.viewers[0].position.x, 9.0f);
  EXPECT_EQ(pool.viewers[1].value, 2);
  EXPECT_EQ(pool.next, 1u);
  EXPECT_EQ(frameAndDraw(), 8u) << "eight viewers, eight tasks, one drawing each";
}

TEST_F(DamageViewerTest, NumberEnteredAgainBeforeItsTaskEndsKeepsOneTask) {
  // After the drawing that runs the time out, the task has not yet seen it
  // stopped; entering then must restart it without a second task.
  loop->step = 0.5;
  const Vector3 at(0.0f, 0.0f, 0.0f);
  qel::runDamageViewer(*scene, &at, 1);
  EXPECT_EQ(frameAndDraw(), 1u);
  EXPECT_EQ(frameAndDraw(), 1u);
  qel::DamageViewer& v = qel::damageViewerPool(*scene).viewers[0];
  ASSERT_FALSE(v.isRunning());
  // enter restarts the stopped viewer, whose task is still in the list, with a new value.
  v.enter(&at, 2);
  // One drawing per frame for three frames, then the task ends; a second task would show as 2.
  const size_t expected[] = {1, 1, 1, 0};
  for (size_t f = 0; f < std::size(expected); ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(frameAndDraw(), expected[f]) << "drawn once per frame";
  }
}

TEST_F(DamageViewerTest, NumberIsDrawnInTheScreenPassOfARealFrame) {
  // The digits stand in as a white square of the digit size around the
  // point; the frame is the scene's own, read back from the back buffer.
  wux::video::GraphicContext& gc = loop->graphicContext();
  qel::wire({.digitRenderer = [&](Scene&) {
    qel::DigitRenderer d;
    d.material = &digitMaterial;
    d.draw = [&](uint32_t, wux::math::Vector2 p, float size, wux::video::Color) {
      gc.pushMatrix();
      gc.set(&digitMaterial, &wux::math::IDENTITY_MATRIX);
      glBegin(GL_QUADS);
      glVertex2f(p.x - size, p.y - size);
      glVertex2f(p.x + size, p.y - size);
      glVertex2f(p.x + size, p.y + size);
      glVertex2f(p.x - size, p.y + size);
      glEnd();
      gc.popMatrix();
    };
    return d;
  }});
  scene->fade = 0.0f;  // no opening transition: the whole window
  loop->step = 0.25;
  const Vector3 at(0.0f, 10.0f, 0.0f);  // straight ahead of the default camera
  qel::runDamageViewer(*scene, &at, 5);

  // 10 units ahead, a rise of h is h / (10 tan 22.5°) screen units up; the
  // window is 320 × 240, one screen unit 120 pixels.
  auto row = [](float rise) {
    // 10 tan 22.5° ≈ 4.14, so a rise of 0.25 moves the point 120 × 0.25 / 4.14 ≈ 7.2 pixels above
    // row 120.
    return int(120.0f + 120.0f * rise / (10.0f * std::tan(0.3926991f)));
  };
  auto white = [](int x, int y) {
    wux::video::Color c;
    glFinish();
    // Reads one RGBA pixel of the finished frame. GL counts rows up from the bottom, as row does.
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &c);
    return c.r > 200 && c.g > 200 && c.b > 200;
  };
  for (int f = 1; f <= 3; ++f) {
    SCOPED_TRACE(f);
    // execute runs a whole frame, task pass and screen pass included, into the back buffer.
    scene->execute();
    const int y = row(0.25f * float(f));
    EXPECT_TRUE(white(160, y)) << "at the risen point";
    // 12 pixels below lies outside the 7.5-pixel half size; 60 pixels to the side lies outside as
    // well.
    EXPECT_FALSE(white(160, y - 12)) << "below it";
    EXPECT_FALSE(white(100, y)) << "beside it";
  }
}

// With no digit renderer wired, each frame still counts the number down. Three 0.5 s frames stop
// the viewer and end its task without recording any drawing.
TEST_F(DamageViewerTest, WithoutDigitRendererNumbersRunUnseen) {
  qel::wire({});
  auto other = std::make_unique<Scene>(*loop);
  loop->step = 0.5;
  const Vector3 at(0.0f, 0.0f, 0.0f);
  qel::runDamageViewer(*other, &at, 3);
  for (int f = 0; f < 3; ++f) {
    other->tasks.execute();
    other->opaqueScreenMeshes.draw();
    other->opaqueScreenMeshes.clear();
  }
  EXPECT_FALSE(qel::damageViewerPool(*other).viewers[0].isRunning());
  EXPECT_EQ(other->tasks.length(), 0u) << "the task ended";
  EXPECT_TRUE(drawn.empty());
}

}  // namespace
