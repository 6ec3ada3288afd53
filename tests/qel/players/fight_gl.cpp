// A scripted fight on the generated data under Xvfb: a fighter of each
// weapon class, built by the game's builder with the game's hooks, runs its
// left chain (button held frame by frame) among dummy targets standing in
// reach, and a doll fighter runs its charged and plain left attacks and its
// right attack at a dummy ahead; the targets count the hits their
// collision handlers receive, and one screenshot per class is saved in the
// build folder for review.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/input.h"
#include "qel/core/wiring.h"
#include "qel/players/attackchains.h"
#include "qel/players/fighter.h"
#include "qel/players/udrel.h"
#include "qel/state/equipment.h"
#include "qel/updaters/movement.h"
#include "tests/qel/players/fighter_fixture.h"
#include "tests/support/png_writer.h"
#include "wux/physics/rigidbody.h"
#include "wux/physics/shape.h"
#include "wux/physics/world.h"
#include "wux/video/armature.h"
#include "wux/video/trajectory.h"

namespace {

using qel::Animator;
using qel::Vector3;

constexpr int WIDTH = 320, HEIGHT = 240;

class FightTest : public qeltest::FighterSceneTest {
 protected:
  void SetUp() override {
    FighterSceneTest::SetUp();
    qel::wire({});  // the collision rule
    wux::video::Camera* camera = scene->camera();
    camera->position = Vector3(0.0f, -5.0f, 1.6f);
    Vector3 view(0.0f, 1.0f, -0.2f);
    view.normalize();
    camera->orientation()->lookat(view);
  }
  void TearDown() override { qel::wire({}); }

  // One drawn frame of the scene.
  void drawnFrame() { scene->execute(0); }

  void save(const std::string& name) {
    std::vector<uint8_t> px(size_t(WIDTH) * HEIGHT * 4, 0);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    qeltest::writeRgbaPng(std::string(QEL_TEST_BINARY_DIR) + "/fight_" + name + ".png", WIDTH,
                          HEIGHT, px);
  }
};

// A physics world with a ground plane, stepped in the scene.
struct Ground {
  explicit Ground(wux::system::Scene& scene)
      : world(std::make_shared<wux::physics::World>()),
        plane(0.0f, nullptr,
              std::make_shared<wux::physics::StaticPlaneShape>(0.0f, 0.0f, 1.0f, 0.0f),
              wux::physics::CollisionObjectContainer{
                  std::make_shared<qel::AnimatorCollisionContainer>(nullptr), 0},
              Vector3(0.0f, 0.0f, 0.0f)) {
    scene.setUnique<wux::physics::World>("world", world);
    plane.enter(*world, qel::CollisionGroup::neutral, 0xFFFF);
    wux::base::Task step = [w = world.get()](int32_t) -> int32_t {
      w->update(float(1.0 / 30.0));
      return 0;
    };
    scene.tasks.add(step, 100);
  }
  std::shared_ptr<wux::physics::World> world;
  wux::physics::RigidBody plane;
};

struct Target {
  int hits = 0;
};

void counted(Target* t, Animator*, Animator::CollisionContext c) {
  if (c.result != qel::CollisionResult::none) ++t->hits;
}

TEST_F(FightTest, EveryClassRunsItsLeftChainAmongDummies) {
  struct Case {
    const char* weapon;
    int held;  // frames the left button is held
  } cases[] = {
      {"ironsword", 40},    {"irontwinblade", 50}, {"irongreatsword", 60}, {"deathscythe", 60},
      {"krando", 70},       {"gersk", 70},         {"sotobaff", 30},       {"woodbow", 40},
      {"ironvolmitar", 80}, {"steeldagger", 40},
  };
  Ground ground(*scene);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weapon);
    const qel::Equipment items[] = {qel::Equipment(c.weapon), qel::Equipment("woodring")};
    Animator* fighter = qel::createPlayer(qel::playerHooks(), fighters, "dalvek", items,
                                          qel::CookBonus{}, Animator::Event());
    Target target;
    // Dummies all around: the generated armature's blades sweep wherever
    // its made-up bones carry them.
    std::vector<Animator*> dummies;
    for (int k = 0; k < 8; ++k) {
      Animator* dummy = Animator::create(*scene, nullptr, "stand", qeltest::standTable(),
                                         qel::characterController(0.4f, 1.4f));
      dummy->life.set(1000000);
      dummy->collision.handler = wux::base::curry(&counted, &target);
      Animator::Starter d;
      const float angle = float(k) * 0.785398f;
      d.position = Vector3(0.75f * std::cos(angle), 0.75f * std::sin(angle), 0.05f);
      d.group = qel::CollisionGroup::enemies;
      dummy->enter(&d);
      dummies.push_back(dummy);
    }
    Animator::Starter s;
    s.position = Vector3(0.0f, 0.0f, 0.05f);
    s.group = qel::CollisionGroup::players;
    fighter->enter(&s);
    // The cursor straight above: the fighter turns nowhere.
    fighter->input->cursor = Vector3(0.0f, 0.0f, 0.7f);

    for (int f = 0; f < c.held + 40; ++f) {
      fighter->input->buttons[qel::Input::attack] = f < c.held;
      for (Animator* d : dummies) d->life.fill();
      drawnFrame();
      if (f == 12) save(c.weapon);
    }
    EXPECT_GT(target.hits, 0);
    RecordProperty(std::string("hits_") + c.weapon, target.hits);
    fighter->terminate();
    for (Animator* d : dummies) d->terminate();
    drawnFrame();
  }
}

// The bodies a strike must reach straight ahead: a player's (the smallest)
// and the first floor's enemy's, touching the fighter or half a step beyond.
struct Reach {
  const char* body;
  float radius;
  float gap;  // between the two bodies
};
constexpr Reach REACHES[] = {
    {"player", qel::PLAYER_WIDTH / 2.0f, 0.0f},
    {"player", qel::PLAYER_WIDTH / 2.0f, 0.5f},
    {"enemy", 0.4f, 0.0f},
    {"enemy", 0.4f, 0.5f},
};

std::string nameOf(const Animator* a) {
  for (const auto& [name, index] : a->timer.indices)
    if (index == a->timer.position.index) return name;
  return "";
}

// A fighter built by the game's builder with the game's hooks, whose
// trails' rows are kept and whose strikers tell which animation they struck
// in; a dummy straight ahead counts the hits of each animation.
class StrikeTest : public FightTest {
 protected:
  Animator* build(std::string_view weapon) {
    qel::PlayerHooks hooks = qel::playerHooks();
    hooks.trails = [this, inner = hooks.trails](qel::PlayerBuild& b) {
      inner(b);
      rows = b.trailRows;
      armature = b.armature;
    };
    hooks.weapons.striker = [this, real = hooks.weapons.striker](qel::StrikerSource* s,
                                                                 Animator::CollisionHandler h) {
      Animator* striker = real(s, h);
      striker->addEvent([this, s](Animator* a) { struckIn[a] = nameOf(s->owner); }, {});
      return striker;
    };
    const qel::Equipment items[] = {qel::Equipment(weapon), qel::Equipment("woodring")};
    fighter =
        qel::createPlayer(hooks, fighters, "brakkel", items, qel::CookBonus{}, Animator::Event());
    Animator::Starter s;
    s.position = Vector3(0.0f, 0.0f, 0.05f);
    s.group = qel::CollisionGroup::players;
    fighter->enter(&s);
    // The cursor just above the fighter: it stands where it is.
    fighter->input->cursor = fighter->position + Vector3(0.0f, 0.0f, 0.7f);
    return fighter;
  }
  // A dummy of that body straight ahead; knock-back off, so that it stays
  // where the next strike finds it.
  Animator* target(const Reach& r, int life = 1000000) {
    dummy = Animator::create(*scene, nullptr, "stand", qeltest::standTable(),
                             qel::characterController(2.0f * r.radius, 1.4f));
    dummy->life.set(life);
    dummy->regist.knockbackRate = 0.0f;
    dummy->collision.handler = [this](Animator*, Animator::CollisionContext c) {
      if (c.result == qel::CollisionResult::none || c.other == nullptr) return;
      auto it = struckIn.find(c.other);
      ++hits[it == struckIn.end() ? "" : it->second];
    };
    Animator::Starter d;
    d.position = Vector3(0.0f, qel::PLAYER_WIDTH / 2.0f + r.radius + r.gap, 0.05f);
    d.group = qel::CollisionGroup::enemies;
    dummy->enter(&d);
    return dummy;
  }
  void clear() {
    if (fighter != nullptr) fighter->terminate();
    if (dummy != nullptr) dummy->terminate();
    fighter = dummy = nullptr;
    hits.clear();
    drawnFrame();
  }

  Animator* fighter = nullptr;
  Animator* dummy = nullptr;
  std::vector<qel::TrailRow> rows;
  std::shared_ptr<wux::video::Armature> armature;
  std::map<const Animator*, std::string> struckIn;
  std::map<std::string, int> hits;  // by the animation struck in
};

// The first weapon of every class and every unique weapon, from the table.
std::vector<std::string> everyWeapon() {
  std::vector<std::string> keys;
  std::set<qel::Equipment::Type> classes;
  for (const qel::Equipment::Base& b : qel::EQUIPMENTS)
    if (b.type != qel::Equipment::Type::ring && b.unique == nullptr &&
        classes.insert(b.type).second)
      keys.emplace_back(b.key);
  for (const qel::Equipment::Base* b : qel::uniqueEquipments())
    if (b->type != qel::Equipment::Type::ring) keys.emplace_back(b->key);
  return keys;
}

// The animations of a fighter's trails, in the order of their rows.
std::vector<std::string> struckAnimations(const std::vector<qel::TrailRow>& rows) {
  std::vector<std::string> names;
  for (const qel::TrailRow& r : rows)
    if (std::find(names.begin(), names.end(), r.animation) == names.end())
      names.push_back(r.animation);
  return names;
}

// A sword's chain, the button held, hits what stands straight ahead with
// every strike, against the fighter or a step away, small or large: the
// blade sweeps in front of the fighter, not only through bodies pressed
// into its own (an enemy busy with another player, which never comes close,
// could not be hit).
TEST_F(StrikeTest, ASwordsChainHitsATargetStraightAhead) {
  Ground ground(*scene);
  for (const Reach& r : REACHES) {
    SCOPED_TRACE(std::string(r.body) + " " + std::to_string(r.gap) + " beyond touching");
    build("woodsword");
    target(r);
    // Held through the chain (each hit's hit-stop holds the fighter too).
    for (int f = 0; f < 80; ++f) {
      fighter->input->buttons[qel::Input::attack] = f < 40;
      drawnFrame();
    }
    for (const char* strike : {"strike0", "strike1", "strike2"}) EXPECT_GT(hits[strike], 0) << strike;
    clear();
  }
}

// Every strike of every weapon whose trails strike (each class and unique
// weapon of the table; the left chains, the sword's counter, the charged
// greatsword, the tirmo special, the sotobaff punches and kick) hits a
// body straight ahead, touching the fighter or half a step beyond it. One
// test a weapon, so that the weapons run side by side.
class EveryStrikeOf : public StrikeTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(EveryStrikeOf, TheWeaponHitsABodyStraightAhead) {
  Ground ground(*scene);
  const std::string& weapon = GetParam();
  build(weapon);
  const std::vector<std::string> animations = struckAnimations(rows);
  clear();
  for (const std::string& animation : animations)
    for (const Reach& r : REACHES) {
      SCOPED_TRACE(weapon + " " + animation + " at a " + r.body + " " + std::to_string(r.gap) +
                   " beyond touching");
      build(weapon);
      target(r);
      drawnFrame();
      fighter->timer.update({fighter->animationIndex(animation), 0.0});
      const int frames = int(fighter->timer.length(fighter->timer.position.index) * 30.0) + 4;
      for (int f = 0; f < frames; ++f) drawnFrame();
      EXPECT_GT(hits[animation], 0);
      clear();
    }
}

INSTANTIATE_TEST_SUITE_P(Weapons, EveryStrikeOf, ::testing::ValuesIn(everyWeapon()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// How a player fights with a weapon whose left attack leaves the space next
// to the fighter alone: the dolls' left shots converge on a point 4 units
// ahead (the one the left dolls face as they fly out) and pass through a
// first-floor enemy's body only from about 3 units out, and the wind blades
// cut a ring of radius 2 around the fighter, where they leave from, reaching
// such a body from about 1.3 units out. Such a fighter takes the right
// attack at close range and its left attack at the range where its shots
// land.
struct Stance {
  float range = 0.0f;  // where the left attack lands; 0: next to the fighter
  // The right attack's cursor: on the enemy while the target cursor comes
  // up (it marks the enemy), then 4 units back toward the fighter, where
  // the right doll flies to shoot at the mark; a doll at the mark itself
  // has no line to shoot along.
  bool markThenStepBack = false;
};

Stance stanceOf(const qel::Equipment& e) {
  const std::string left = qel::playerEntries(int32_t(e.type()), e.mesh()).left;
  if (left == "doll_l") return {4.0f, true};
  if (left == "udrel_l0") return {float(qel::UDREL_L_WIND_R), false};
  return {};
}

// Every weapon lands hits on a first-floor enemy (life 32) touching the
// fighter, the button mashed, knock-back off: the weapons whose trails
// strike fell it with their left chain, the others hit it with their left
// shots, or, when their left attack leaves the fighter's side alone, with
// the right attack, and then hit it with the left one at its range.
TEST_F(StrikeTest, EveryWeaponFellsAFirstFloorEnemyFromTouching) {
  Ground ground(*scene);
  struct Felling {
    int hits;
    bool felled;
  };
  // Mashes one button for up to 30 s (let go for two frames a second, so
  // that a held shot flies and a chain starts again), the cursor on the
  // dummy. The hits and seconds it took are printed for review.
  auto mash = [&](qel::Input::Button button, float gap, const char* how, const std::string& weapon,
                  bool markThenStepBack = false) {
    build(weapon);
    target(Reach{"enemy", 0.4f, gap}, 32);
    int f = 0;
    for (; f < 900 && dummy->life.value > 0; ++f) {
      fighter->input->cursor = dummy->position;
      if (markThenStepBack && f % 30 >= 4) fighter->input->cursor.y -= 4.0f;
      fighter->input->buttons[button] = f % 30 < 28;
      drawnFrame();
    }
    Felling r{0, dummy->life.value <= 0};
    for (const auto& [animation, n] : hits) r.hits += n;
    std::printf("%-16s %-19s %3d hits, %5.1f s\n", weapon.c_str(), how, r.hits, double(f) / 30.0);
    RecordProperty("seconds_" + weapon + "_" + how, std::to_string(double(f) / 30.0));
    clear();
    return r;
  };
  for (const std::string& weapon : everyWeapon()) {
    SCOPED_TRACE(weapon);
    const Stance stance = stanceOf(qel::Equipment(weapon));
    if (stance.range > 0.0f) {
      EXPECT_GT(
          mash(qel::Input::special, 0.0f, "right_touching", weapon, stance.markThenStepBack).hits,
          0);
      const float gap = stance.range - qel::PLAYER_WIDTH / 2.0f - 0.4f;
      EXPECT_GT(mash(qel::Input::attack, gap, "left_at_its_range", weapon).hits, 0);
      continue;
    }
    const Felling left = mash(qel::Input::attack, 0.0f, "left_touching", weapon);
    EXPECT_GT(left.hits, 0);
    // The weapons whose trails strike fell it; shots alone are measured.
    if (!rows.empty()) {
      EXPECT_TRUE(left.felled);
    }
  }
}

// Without physics: every trail of every weapon, sampled over its window on
// the generated armature as the game samples it, crosses the line straight
// ahead of the fighter between its body and the blade's reach, lies
// straight ahead at the middle of its window, and at a body's height.
TEST_F(StrikeTest, EveryTrailSweepsTheLineStraightAhead) {
  constexpr int SAMPLES = 32;
  const float body = qel::PLAYER_WIDTH / 2.0f;
  for (const std::string& weapon : everyWeapon()) {
    build(weapon);
    const std::vector<qel::TrailRow> trails = rows;
    clear();
    for (const qel::TrailRow& row : trails) {
      SCOPED_TRACE(weapon + " " + row.animation + " " + row.bone + " from " +
                   std::to_string(row.start));
      auto list = armature->animationList();
      wux::video::TrajectoryPosition position{row.base, row.tip, armature->boneTree(), row.bone};
      wux::video::TrajectoryTime time{row.start, row.end,
                                      list->items().at(list->indexOf(row.animation))};
      const wux::video::TrajectoryVertices ribbon(position, time, SAMPLES);
      const float length = (row.tip - row.base).length();
      const float reach = body + std::max(length, std::max(std::hypot(row.tip.x, row.tip.y),
                                                           std::hypot(row.base.x, row.base.y)));
      // The blade between two samples, in steps, against the line x = 0
      // from the body out to the reach.
      auto crosses = [&](Vector3 a, Vector3 b) {
        if ((a.x > 0.0f) == (b.x > 0.0f) && std::abs(a.x) > 0.02f && std::abs(b.x) > 0.02f)
          return false;
        const float k = std::abs(a.x - b.x) < 1e-6f ? 0.5f : a.x / (a.x - b.x);
        const float y = a.y + (b.y - a.y) * std::clamp(k, 0.0f, 1.0f);
        return y >= body - 0.02f && y <= reach;
      };
      bool crossed = false;
      const auto& v = ribbon.vertices;
      for (int i = 0; i + 1 < SAMPLES && !crossed; ++i)
        for (int step = 0; step <= 8 && !crossed; ++step) {
          const float u = float(step) / 8.0f;
          const Vector3 base = v[2 * i].position * (1.0f - u) + v[2 * i + 2].position * u;
          const Vector3 tip = v[2 * i + 1].position * (1.0f - u) + v[2 * i + 3].position * u;
          crossed = crosses(base, tip);
        }
      EXPECT_TRUE(crossed);
      const int m = (SAMPLES - 1) / 2;
      const Vector3 middle = (v[2 * m].position + v[2 * m + 1].position) * 0.5f;
      EXPECT_GT(middle.y, 0.0f);
      EXPECT_LT(std::abs(std::atan2(middle.x, middle.y)), 0.6f) << "ahead at the middle";
      EXPECT_LT(std::abs(middle.z), qel::PLAYER_HEIGHT / 2.0f);
    }
  }
}

// The doll class at a dummy 4 units ahead: a charged left attack (the four
// dolls fly out beside the fighter and fire the long laser), a plain one,
// then the right attack held (the target cursor marks the dummy, the right
// dolls fly behind the fighter, on to the cursor and fire at the mark).
// What hits tells which projectile flew: the plain laser knocks back 6, the
// "tembra" left laser 3 and its right beam 4, the "inupindrel" daggers 2;
// a charged left shot deals twice a plain one, and with a special-move
// skill three times that (the "inupindrel" dagger keeps its own damage).
TEST_F(FightTest, EveryDollRunsItsChainAtADummy) {
  struct Case {
    const char* weapon;
    float left, right;  // the knock-back of the left and the right projectile
    int special;        // the special-move skill's factor on a charged left shot
  } cases[] = {
      {"mithrildoll", 6.0f, 6.0f, 3},
      {"tembra", 3.0f, 4.0f, 3},
      {"inupindrel", 2.0f, 2.0f, 1},
  };
  struct Hits {
    std::vector<float> knockbacks;
    int damage = 0;  // the most one hit dealt
  };
  Ground ground(*scene);
  const Vector3 mark(0.0f, 4.0f, 0.7f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weapon);
    Hits hits;
    // A fighter whose ring carries the attack skill given (its shots take
    // it when their pools make them, as the fighter is built; a unique
    // weapon's skills are its own).
    Animator* fighter = nullptr;
    auto newFighter = [&](std::string skill) {
      if (fighter != nullptr) fighter->terminate();
      qel::Equipment items[] = {qel::Equipment(c.weapon), qel::Equipment("woodring")};
      items[1].attackSkillCode = std::move(skill);
      fighter = qel::createPlayer(qel::playerHooks(), fighters, "dalvek", items, qel::CookBonus{},
                                  Animator::Event());
      Animator::Starter s;
      s.position = Vector3(0.0f, 0.0f, 0.05f);
      s.group = qel::CollisionGroup::players;
      fighter->enter(&s);
      fighter->input->cursor = mark;
    };
    // A fresh dummy for each attack: the hits knock the last one away.
    Animator* dummy = nullptr;
    auto newDummy = [&] {
      if (dummy != nullptr) dummy->terminate();
      dummy = Animator::create(*scene, nullptr, "stand", qeltest::standTable(),
                               qel::characterController(0.4f, 1.4f));
      dummy->life.set(1000000);
      dummy->collision.handler = [&hits](Animator*, Animator::CollisionContext h) {
        if (h.result == qel::CollisionResult::none || h.other == nullptr) return;
        hits.knockbacks.push_back(h.other->attack.knockback);
        hits.damage = std::max(hits.damage, h.damage);
      };
      Animator::Starter d;
      d.position = Vector3(0.0f, 4.0f, 0.05f);
      d.group = qel::CollisionGroup::enemies;
      dummy->enter(&d);
    };
    // Runs n frames with the buttons as given, the cursor at aim.
    auto play = [&](int n, bool left, bool right, Vector3 aim) {
      qel::Input& input = *fighter->input;
      input.cursor = aim;
      for (int f = 0; f < n; ++f) {
        input.buttons[qel::Input::attack] = left;
        input.buttons[qel::Input::special] = right;
        dummy->life.fill();
        drawnFrame();
      }
      input.buttons[qel::Input::attack] = false;
      input.buttons[qel::Input::special] = false;
    };
    // The fighter runs to the cursor while it stands and no button is
    // held: at rest the cursor stays just above it.
    auto rest = [&](int n) {
      play(n, false, false, fighter->position + Vector3(0.0f, 0.0f, 0.7f));
    };
    // The hits of one attack, until its shots have gone (the left
    // "inupindrel" daggers stay four seconds). The cursor is at the mark
    // when the attack starts and at moveTo from the third frame on.
    auto attack = [&](int held, int after, bool left, bool right, Vector3 moveTo) {
      hits = Hits();
      newDummy();
      play(2, left, right, mark);
      play(held - 2, left, right, moveTo);
      play(after, false, false, moveTo);
      rest(150);
      return hits;
    };

    newFighter("");
    // The left attacks turn the fighter to the cursor until the dolls are out.
    const Hits charged = attack(40, 30, true, false, mark);
    const Hits plain = attack(2, 30, true, false, mark);
    // The mark is where the cursor was when the target cursor appeared; the
    // input cursor then moves aside, where the dolls fly to fire at the mark.
    const Hits right = attack(30, 0, false, true, Vector3(2.5f, 2.0f, 0.7f));
    EXPECT_FALSE(charged.knockbacks.empty());
    EXPECT_FALSE(plain.knockbacks.empty());
    EXPECT_FALSE(right.knockbacks.empty());
    for (float k : charged.knockbacks) EXPECT_FLOAT_EQ(k, c.left);
    for (float k : plain.knockbacks) EXPECT_FLOAT_EQ(k, c.left);
    for (float k : right.knockbacks) EXPECT_FLOAT_EQ(k, c.right);
    EXPECT_NEAR(charged.damage, 2 * plain.damage, 1);
    RecordProperty(
        std::string("hits_") + c.weapon,
        int(charged.knockbacks.size() + plain.knockbacks.size() + right.knockbacks.size()));

    // One picture mid-attack for review: the right dolls out at the cursor.
    newDummy();
    play(2, false, true, mark);
    play(10, false, true, Vector3(2.5f, 2.0f, 0.7f));
    save(c.weapon);
    rest(150);

    newFighter("hissatsu");
    const Hits special = attack(40, 30, true, false, mark);
    EXPECT_FALSE(special.knockbacks.empty());
    EXPECT_NEAR(special.damage, c.special * charged.damage, c.special);
    fighter->terminate();
    dummy->terminate();
    drawnFrame();
  }
}

}  // namespace
