// The player event table row by row: every weapon hook is
// a recording spawner, so the rows a fighter binds (animation, frame, what
// they start) read as the table, and firing them shows when each fires.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "qel/core/input.h"
#include "qel/players/fighter.h"
#include "qel/players/playerevents.h"
#include "tests/qel/core/animator_fixture.h"
#include "wux/file/path.h"

namespace {

using qel::Animator;
using qel::Vector3;
using Factory = Animator::SpawnerFactory;

struct Row {
  std::string animation;
  int frame;
  std::string label;
  friend bool operator==(const Row&, const Row&) = default;
};
std::ostream& operator<<(std::ostream& o, const Row& r) {
  return o << r.animation << "@" << r.frame << " " << r.label;
}

struct Fired {
  std::string label;
  std::string animation;
  double time;
  Vector3 offset;     // in the fighter's frame
  Vector3 direction;  // likewise
};

std::string nameOf(const Animator* a) {
  for (const auto& [name, index] : a->timer.indices)
    if (index == a->timer.position.index) return name;
  return "";
}

Vector3 local(const Animator* a, Vector3 v) {
  const auto& o = a->orientation;
  return Vector3(v.dot(o.right), v.dot(o.front), v.dot(o.up));
}

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// A placeholder record for the unique weapons' states: the tables only
// hand its pointer to the hooks, which record it.
template <class T>
std::shared_ptr<T> placeholder() {
  auto storage = std::make_shared<int>(0);
  return std::shared_ptr<T>(storage, reinterpret_cast<T*>(storage.get()));
}

class PlayerEventsTest : public qeltest::AnimatorTest {
 protected:
  void SetUp() override {
    AnimatorTest::SetUp();
    wux::file::Path::initialize(QEL_PROGRAM_DIR "/qel-datagen");
    loop->step = 1.0 / 30.0;
    fighters = qel::SceneFighters::of(*scene, 8);
    hooks = qel::playerHooks();
    hooks.trails = {};
    hooks.motions = {};
    qel::WeaponHooks& w = hooks.weapons;
    w.sound = [this](std::string_view p) { return record("SE " + std::string(p)); };
    w.smoke = [this](std::string_view p) { return record("smoke " + std::string(p)); };
    w.runSmoke = record("runSmoke");
    w.avoidSmoke = record("avoidSmoke");
    w.stampSmoke = record("stampSmoke");
    w.shotArrow = record("shotArrow");
    w.chargeShotEffect = record("chargeShotEffect");
    w.chargeShot = record("chargeShot");
    w.shotVolmitarL = record("shotVolmitarL");
    w.shotVolmitarR = record("shotVolmitarR");
    w.volmitarLCharge = record("volmitarLCharge");
    w.volmitarRCharge = record("volmitarRCharge");
    w.starBullet = record("starBullet");
    w.backImpulse = [this](float v) { return record("backImpulse " + number(v)); };
    w.strikeImpulse = [this](float v) { return record("strikeImpulse " + number(v)); };
    // Only a dagger fighter has a dagger state; the others' throws do nothing.
    w.throwDagger = [this](qel::DaggerState* s) {
      return record(s ? "throwDagger" : "throwDagger none");
    };
    w.daggerTurningPoint = [this](qel::DaggerState* s) {
      return record(s ? "turningPoint" : "turningPoint none");
    };
    w.dollL = [this](std::string mesh, qel::Fraction* charge, std::string unique) {
      EXPECT_NE(charge, nullptr);
      return record("dollL " + unique + " " + mesh);
    };
    w.dollR = [this](std::string mesh, Vector3** target, std::string unique) {
      EXPECT_NE(target, nullptr);
      return record("dollR " + unique + " " + mesh);
    };
    w.targetCursor = [this](Vector3** target, qel::NearestEnemy finder) {
      EXPECT_NE(target, nullptr);
      return record(finder ? "targetCursor seeking" : "targetCursor");
    };
    w.krandoShock = record("krandoShock");
    w.gerskFire = [this](qel::FractionOf damage) {
      EXPECT_TRUE(damage);
      return record("FIRE");
    };
    w.gerskFireParticle = record("gerskFireParticle");
    w.preDokan = record("preDokan");
    w.kyu = record("kyu");
    w.dokan = record("dokan");
    w.fourKPreDokan = record("4kPreDokan");
    w.fourKLaser = record("4kLaser");
    w.fourKLaserEffect = record("4kLaserEffect");
    w.fourKGersk = [this](int32_t i) { return record("4kGersk " + std::to_string(i)); };
    w.pirrakShot = record("pirrakShot");
    w.udrelLWind = [this](float side) { return record("udrelLWind " + number(side)); };
    w.udrelRWind = record("udrelRWind");
    w.udrelRWind3 = record("udrelRWind3");
    w.killerLTrajectory = [this](int32_t i) {
      return record("killerLTrajectory " + std::to_string(i));
    };
    w.killerDaggerREffect = record("killerDaggerREffect");
    w.killerThrow = [this](qel::KillerDaggerState*) { return record("killerThrow"); };
    w.killerRattack = [this](qel::KillerDaggerState*) { return record("rattack"); };
    w.killerRattackB = [this](qel::KillerDaggerState*) { return record("rattackB"); };
    w.scytheRAttack = record("scytheRAttack");
    w.fostrabellinSpark = [this](int32_t kind) {
      return record("fostrabellinSpark " + std::to_string(kind));
    };
    w.fbLaser = record("fbLaser");
    w.fostrabellinLaserEffect = record("fbLaserEffect");
    w.tablets = [this](qel::SotobaManager* m, Vector3** target) {
      EXPECT_NE(m, nullptr);
      EXPECT_NE(target, nullptr);
      return record("tablets");
    };
    hooks.charger = [](qel::PlayerBuild& b) {
      b.chargerDamage = [](Animator*) { return qel::Fraction{1, 1}; };
    };
    hooks.killerDagger = [](qel::PlayerBuild& b) {
      b.killerDagger = placeholder<qel::KillerDaggerState>();
      b.chains.daggerFree = [](int32_t*, Animator*, Animator::Context*) { return false; };
      b.chains.daggerCross = b.chains.daggerFree;
    };
    hooks.tablets = [](qel::PlayerBuild& b) { b.tablets = placeholder<qel::SotobaManager>(); };
  }

  // A spawner factory that records its binding as a table row and each
  // firing with the pose it was given.
  Factory record(std::string label) {
    return [this, label](Animator* owner) -> Animator::Spawner {
      const double frame = owner->timer.position.time * 30.0 + 1.0;
      bound.push_back(Row{nameOf(owner), int(std::lround(frame)), label});
      return [this, label, owner](Animator::Starter* s) -> Animator* {
        fired.push_back(Fired{label, nameOf(owner), owner->timer.position.time,
                              local(owner, s->position - owner->position),
                              local(owner, s->orientation.front)});
        return nullptr;
      };
    };
  }

  Animator* build(std::string_view weapon) {
    bound.clear();
    fired.clear();
    const qel::Equipment items[] = {qel::Equipment(weapon), qel::Equipment("woodring")};
    fighter =
        qel::createPlayer(hooks, fighters, "dalvek", items, qel::CookBonus{}, Animator::Event());
    Animator::Starter s;
    s.group = qel::CollisionGroup::players;
    fighter->enter(&s);
    return fighter;
  }
  // Starts the animation at time t (as a transition would) and runs n frames.
  void run(const std::string& animation, double t, int n) {
    fighter->timer.update({fighter->animationIndex(animation), t});
    frames(n);
  }

  qel::SceneFighters* fighters = nullptr;
  qel::PlayerHooks hooks;
  Animator* fighter = nullptr;
  std::vector<Row> bound;
  std::vector<Fired> fired;
};

const std::string SWING = "SE $LIB/se/swing.wav";
const std::string GREATSWING = "SE $LIB/se/greatswing.wav";
const std::string R1 = "SE $LIB/player/twinblade/r1.wav";

// The rows every fighter has, in the order they are added, in three parts
// between which the rows of the uniques go.
std::vector<Row> commonRows() {
  std::vector<Row> t = {
      {"run", 5, "runSmoke"},
      {"run", 17, "runSmoke"},
      {"run_greatsword", 5, "runSmoke"},
      {"run_greatsword", 11, "runSmoke"},
      {"run_scythe", 5, "runSmoke"},
      {"run_scythe", 17, "runSmoke"},
      {"strike0", 0, SWING},
      {"strike1", 0, SWING},
      {"strike2", 0, SWING},
      {"counter0", 0, "SE $LIB/se/guardswing.wav"},
      {"counter1", 0, SWING},
      {"counter1", 10, SWING},
      {"twinblade_l0", 0, SWING},
      {"twinblade_l1", 0, SWING},
      {"twinblade_l2", 0, SWING},
      {"twinblade_l3", 0, SWING},
      {"twinblade_l4", 0, SWING},
      {"twinblade_l5", 4, SWING},
      {"onehandsword_l0", 1, SWING},
      {"onehandsword_l1", 7, SWING},
      {"onehandsword_l2", 7, SWING},
      {"onehandsword_l3", 13, GREATSWING},
  };
  return t;
}

std::vector<Row> laterRows() {
  std::vector<Row> t = {
      {"onehandsword_r", 1, "pirrakShot"},
      {"udrel_l0", 1, "udrelLWind 1"},
      {"udrel_l1", 2, "udrelLWind -1"},
      {"udrel_l1", 6, "udrelLWind -1"},
  };
  for (int i = 2; i <= 59; i += 3) t.push_back({"udrel_l2", i, "udrelLWind 1"});
  t.insert(t.end(), {{"udrel_r", 12, "udrelRWind"}, {"udrel_r", 54, "udrelRWind3"}});
  return t;
}

// `throwing` is the dagger throw, `mesh` the weapon's mesh file, `unique`
// its key, `cursor` the doll's target cursor.
std::vector<Row> closingRows(const std::string& throwing, const std::string& turning,
                             const std::string& unique, const std::string& mesh,
                             const std::string& cursor,
                             const std::vector<std::string>& volmitarCharge) {
  std::vector<Row> t = {
      {"greatsword_l", 6, GREATSWING},
      {"greatsword_l1", 6, GREATSWING},
      {"greatsword_r1", 10, GREATSWING},
      {"greatsword_l", 15, "stampSmoke"},
      {"greatsword_r1", 15, "stampSmoke"},
      {"scythe_l0", 6, GREATSWING},
      {"scythe_l1", 6, GREATSWING},
      {"scythe_r", 10, GREATSWING},
      {"scythe_r", 15, "scytheRAttack"},
      {"dagger_l", 0, SWING},
      {"dagger_l1", 0, SWING},
      {"dagger_l", 2, throwing},
      {"dagger_l1", 2, throwing},
      {"dagger_r", 1, turning},
      {"dagger_r", 1, "SE $LIB/se/dagger_r.wav"},
      {"dagger_r1", 1, turning},
      {"dagger_r1", 1, "SE $LIB/se/dagger_r.wav"},
      {"shot", 11, "shotArrow"},
      {"doll_l1", 3, "dollL " + unique + " " + mesh},
      {"doll_l1", 4, "dollL " + unique + " " + mesh},
      {"doll_l1", 5, "dollL " + unique + " " + mesh},
      {"doll_l1", 6, "dollL " + unique + " " + mesh},
      {"doll_r", -4, cursor},
      {"doll_r", 2, "dollR " + unique + " " + mesh},
      {"doll_r", 2, "SE $LIB/se/doll.wav"},
      {"doll_r1", 2, "dollR " + unique + " " + mesh},
      {"doll_r1", 2, "SE $LIB/se/doll.wav"},
  };
  for (const std::string& c : volmitarCharge) t.push_back({"volmitar_l", 18, c});
  for (auto [frame, v] : {std::pair{34, "5"}, std::pair{55, "5"}, std::pair{73, "7"}}) {
    t.push_back({"volmitar_l", frame, "shotVolmitarL"});
    t.push_back({"volmitar_l", frame, std::string("backImpulse ") + v});
  }
  t.insert(t.end(), {
                        {"volmitar_r", 5, SWING},
                        {"volmitar_r", 17, "volmitarRCharge"},
                        {"volmitar_r", 60, "shotVolmitarR"},
                        {"twinblade_r1", 0, "smoke $LIB/player/twinblade/r1.wav"},
                        {"chargeshot0", 5, "chargeShotEffect"},
                        {"chargeshot2", 0, "chargeShot"},
                        {"avoid", 0, "avoidSmoke"},
                    });
  return t;
}

std::vector<Row> concat(std::vector<std::vector<Row>> parts) {
  std::vector<Row> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

const std::string IRON_SWORD = "$LIB/player/sword/iron/body.wuxm";

TEST_F(PlayerEventsTest, APlainFighterBindsTheCommonRowsInOrder) {
  build("ironsword");
  const std::vector<Row> expected =
      concat({commonRows(), laterRows(),
              closingRows("throwDagger none", "turningPoint none", "", IRON_SWORD, "targetCursor",
                          {"volmitarLCharge"})});
  EXPECT_EQ(bound.size(), expected.size());
  for (size_t k = 0; k < std::min(bound.size(), expected.size()); ++k)
    EXPECT_EQ(bound[k], expected[k]) << "row " << k;
}

TEST_F(PlayerEventsTest, UniqueWeaponsAddTheirRows) {
  std::vector<Row> gersk = {
      {"onehandsword_l1", 8, "FIRE"},  {"onehandsword_l2", 8, "FIRE"},
      {"onehandsword_l2", 10, "FIRE"}, {"onehandsword_l3", 16, "FIRE"},
      {"onehandsword_l3", 18, "FIRE"}, {"onehandsword_l3", 20, "FIRE"},
      {"dokan", 9, "preDokan"},        {"dokan", 33, "kyu"},
      {"dokan", 33, "dokan"},          {"four_of_a_kind", 1, "SE $LIB/se/killer.wav"}};
  for (int i = 0; i < 3; ++i)
    gersk.push_back({"four_of_a_kind", 6 * i + 6, "4kGersk " + std::to_string(i)});
  for (int i = 0; i < 16; ++i) {
    gersk.push_back({"four_of_a_kind", 2 * i + 33, "4kLaser"});
    gersk.push_back({"four_of_a_kind", 2 * i + 33, "4kLaserEffect"});
    if (i % 2 == 0) gersk.push_back({"four_of_a_kind", 2 * i + 33, "gerskFireParticle"});
    gersk.push_back({"four_of_a_kind", 2 * i + 33, R1});
  }
  gersk.push_back({"four_of_a_kind", 66, "4kPreDokan"});
  gersk.push_back({"four_of_a_kind", 99, "dokan"});

  std::vector<Row> killer = {{"killerdagger_l0", 1, SWING},
                             {"killerdagger_l1", 2, SWING},
                             {"killerdagger_l1", 4, SWING},
                             {"killerdagger_l2", 2, "killerLTrajectory 0"},
                             {"killerdagger_l2", 12, "killerLTrajectory 1"},
                             {"killerdagger_l2", 14, "killerLTrajectory 2"},
                             {"killerdagger_r0", 0, "killerDaggerREffect"},
                             {"killerdagger_r1", 0, "rattackB"},
                             {"killerdagger_r1", 1, "rattack"},
                             {"killerdagger_r1", 1, R1},
                             {"killerdagger_r1", 2, "rattackB"},
                             {"killerdagger_r1", 3, "rattack"},
                             {"killerdagger_r1", 3, R1}};
  std::vector<Row> tirmo = {{"fostrabellin", 1, "fostrabellinSpark 0"},
                            {"fostrabellin", 1, "fostrabellinSpark 1"}};
  for (int j = 0; j < 8; ++j) {
    tirmo.push_back({"fostrabellin", 3 * j + 19, "smoke $LIB/player/twinblade/r1.wav"});
    tirmo.push_back({"fostrabellin", 3 * j + 19, "fbLaser"});
    tirmo.push_back({"fostrabellin", 3 * j + 19, "fbLaserEffect"});
  }
  tirmo.push_back({"fostrabellin", 51, "smoke $LIB/se/greatswing.wav"});
  std::vector<Row> sotobaff;
  for (int f : {0, 10, 20}) {
    sotobaff.push_back({"kaopan", f, "strikeImpulse 5"});
    sotobaff.push_back({"kaopan", f + 2, f < 20 ? SWING : GREATSWING});
  }
  sotobaff.push_back({"shotsotoba0", -4, "targetCursor seeking"});
  sotobaff.push_back({"shotsotoba1", -100, "tablets"});

  struct Variant {
    const char* weapon;
    std::vector<Row> afterCommon, afterLater, atEnd;
    std::string throwing = "throwDagger none", mesh, cursor = "targetCursor";
    std::string turning = "turningPoint none";
    std::vector<std::string> volmitarCharge = {"volmitarLCharge"};
  } variants[] = {
      {.weapon = "krando",
       .afterCommon = {{"onehandsword_l3", 16, "krandoShock"}},
       .mesh = "$LIB/player/onehandsword/krando/body.wuxm"},
      {.weapon = "gersk", .afterCommon = gersk, .mesh = "$LIB/player/onehandsword/gersk/body.wuxm"},
      {.weapon = "killerdagger",
       .afterLater = killer,
       .throwing = "killerThrow",
       .mesh = "$LIB/player/dagger/killerdagger/body.wuxm",
       .turning = "turningPoint"},
      {.weapon = "tirmo", .atEnd = tirmo, .mesh = "$LIB/player/twinblade/tirmo/body.wuxm"},
      {.weapon = "sotobaff", .atEnd = sotobaff, .mesh = "$LIB/player/doll/sotobaff/body.wuxm"},
      {.weapon = "tembra",
       .mesh = "$LIB/player/doll/tembra/body.wuxm",
       .cursor = "targetCursor seeking"},
      {.weapon = "mini",
       .mesh = "$LIB/player/volmitar/mini/body.wuxm",
       .volmitarCharge = {"volmitarLCharge", "starBullet"}},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.weapon);
    build(v.weapon);
    const std::string unique = v.weapon;
    std::vector<Row> expected = concat(
        {commonRows(), v.afterCommon, laterRows(), v.afterLater,
         closingRows(v.throwing, v.turning, unique, v.mesh, v.cursor, v.volmitarCharge), v.atEnd});
    EXPECT_EQ(bound.size(), expected.size());
    for (size_t k = 0; k < std::min(bound.size(), expected.size()); ++k)
      EXPECT_EQ(bound[k], expected[k]) << "row " << k;
  }
}

TEST_F(PlayerEventsTest, EachRowFiresOncePerRunAtItsFrame) {
  build("ironsword");
  run("volmitar_l", 0.0, 80);
  std::vector<std::pair<std::string, double>> got;
  for (const Fired& f : fired) {
    ASSERT_EQ(f.animation, "volmitar_l");
    got.push_back({f.label, f.time});
  }
  const std::vector<std::string> labels = {"volmitarLCharge", "shotVolmitarL", "backImpulse 5",
                                           "shotVolmitarL",   "backImpulse 5", "shotVolmitarL",
                                           "backImpulse 7"};
  ASSERT_EQ(got.size(), labels.size());
  const int frames[] = {18, 34, 34, 55, 55, 73, 73};
  for (size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].first, labels[k]);
    // The first frame whose time reaches the row's time.
    // (The row's time is kept in single precision: a frame may fall just short.)
    EXPECT_GE(got[k].second, qel::f2t(frames[k]) - 1e-6);
    EXPECT_LE(got[k].second, qel::f2t(frames[k]) + 1.0 / 30.0 + 1e-6);
    EXPECT_EQ(fired[k].offset, Vector3(0.0f, 0.9f, 0.0f));
  }
  // A second run fires them all again, once each.
  fired.clear();
  run("volmitar_l", 0.0, 80);
  EXPECT_EQ(fired.size(), labels.size());

  // Offsets and directions are the fighter's own frame.
  fired.clear();
  run("scythe_r", 0.0, 20);
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_EQ(fired[1].label, "scytheRAttack");
  EXPECT_EQ(fired[1].offset, Vector3(-1.0f, -1.0f, 0.0f));
  EXPECT_NEAR(fired[1].direction.x, -0.707107f, 1e-5f);
  EXPECT_NEAR(fired[1].direction.y, 0.707107f, 1e-5f);
}

TEST_F(PlayerEventsTest, TheUniqueRowsFireOncePerRunAtTheirFrames) {
  // Each animation runs once from its first frame to its end: every row
  // the weapon bound to it fires once, in the order of the frames, in the
  // first frame whose time reaches the row's time.
  struct Case {
    const char* weapon;
    std::vector<std::string> animations;
  } cases[] = {
      {"krando", {"onehandsword_l3", "onehandsword_r"}},
      {"gersk",
       {"onehandsword_l1", "onehandsword_l2", "onehandsword_l3", "dokan", "four_of_a_kind"}},
      {"udrel", {"udrel_l0", "udrel_l1", "udrel_l2", "udrel_r"}},
      {"killerdagger",
       {"killerdagger_l0", "killerdagger_l1", "killerdagger_l2", "killerdagger_r0",
        "killerdagger_r1", "dagger_l"}},
      {"deathscythe", {"scythe_r"}},
      {"tirmo", {"fostrabellin"}},
      {"sotobaff", {"kaopan", "shotsotoba0", "shotsotoba1"}},
  };
  for (const Case& c : cases) {
    build(c.weapon);
    const std::vector<Row> rows = bound;
    for (const std::string& animation : c.animations) {
      SCOPED_TRACE(std::string(c.weapon) + " " + animation);
      std::vector<Row> expected;
      for (const Row& r : rows)
        if (r.animation == animation) expected.push_back(r);
      std::stable_sort(expected.begin(), expected.end(),
                       [](const Row& a, const Row& b) { return a.frame < b.frame; });
      ASSERT_FALSE(expected.empty());
      const int index = fighter->animationIndex(animation);
      const int length = int(std::floor(fighter->timer.length(index) * 30.0 + 1e-6));
      ASSERT_GE(length, expected.back().frame) << "the data holds the last row's frame";
      fired.clear();
      run(animation, 0.0, length);
      // One run: what fires after the animation wrapped belongs to the next.
      std::vector<Fired> got;
      for (const Fired& f : fired) {
        if (f.animation != animation) continue;
        if (!got.empty() && f.time < got.back().time) break;
        got.push_back(f);
      }
      ASSERT_EQ(got.size(), expected.size());
      for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].label, expected[k].label) << "row " << k;
        const double due = std::max(qel::f2t(expected[k].frame), 0.0);
        EXPECT_GE(got[k].time, due - 1e-6) << expected[k];
        EXPECT_LE(got[k].time, due + 1.0 / 30.0 + 1e-6) << expected[k];
      }
    }
  }
}

TEST_F(PlayerEventsTest, AnEntryBeforeTheFirstFrameFiresWhatLiesAtOrBeforeIt) {
  build("ironsword");
  // strike0 from a stand starts four frames early: its swing (frame 0, at
  // -1/30 s) sounds three frames after the press.
  fighter->input->buttons[qel::Input::attack] = true;
  int pressed = -1;
  for (int k = 0; k < 8 && fired.empty(); ++k) {
    frame();
    if (pressed < 0 && nameOf(fighter) == "strike0") pressed = k;
  }
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].label, SWING);
  EXPECT_NEAR(fired[0].time, -1.0 / 30.0, 1e-6);

  // The doll's right attack puts its cursor up at its first frame (-4).
  fired.clear();
  build("mithrildoll");
  fighter->input->buttons[qel::Input::special] = true;
  frame();
  ASSERT_EQ(nameOf(fighter), "doll_r");
  EXPECT_TRUE(fired.empty());
  frame();
  ASSERT_FALSE(fired.empty());
  EXPECT_EQ(fired[0].label, "targetCursor");
  EXPECT_NEAR(fired[0].time, -4.0 / 30.0, 1e-6);
}

TEST_F(PlayerEventsTest, TheDollRowsFireAtTheirFramesAndOffsets) {
  build("mithrildoll");
  const std::string mesh = "$LIB/player/doll/mithril/body.wuxm";
  const std::string dollL = "dollL  " + mesh, dollR = "dollR  " + mesh;
  const std::string dollSe = "SE $LIB/se/doll.wav";
  const Vector3 below(0.0f, -0.2f, 0.0f);
  struct Expected {
    std::string label;
    int frame;
    Vector3 offset;
  };
  struct Case {
    const char* animation;
    int start;  // entered at start / 30 s, as its transition does
    std::vector<Expected> rows;
  } cases[] = {
      {"doll_l1",
       0,
       {{dollL, 3, Vector3(0.5f, 0.4f, 0.0f)},
        {dollL, 4, Vector3(-0.5f, 0.4f, 0.0f)},
        {dollL, 5, Vector3(1.0f, 0.2f, 0.0f)},
        {dollL, 6, Vector3(-1.0f, 0.2f, 0.0f)}}},
      {"doll_r", -4, {{"targetCursor", -4, below}, {dollR, 2, below}, {dollSe, 2, below}}},
      {"doll_r1", 0, {{dollR, 2, below}, {dollSe, 2, below}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.animation);
    for (int pass = 0; pass < 2; ++pass) {  // once per run
      fired.clear();
      run(c.animation, c.start / 30.0, 11 - c.start);
      ASSERT_EQ(fired.size(), c.rows.size());
      for (size_t k = 0; k < c.rows.size(); ++k) {
        const Expected& e = c.rows[k];
        EXPECT_EQ(fired[k].label, e.label);
        EXPECT_EQ(fired[k].animation, c.animation);
        // The first frame whose time reaches the row's, or the entry.
        const double at = std::max(qel::f2t(e.frame), c.start / 30.0);
        EXPECT_GE(fired[k].time, at - 1e-6);
        EXPECT_LE(fired[k].time, at + 1.0 / 30.0 + 1e-6);
        EXPECT_NEAR(fired[k].offset.x, e.offset.x, 1e-5f);
        EXPECT_NEAR(fired[k].offset.y, e.offset.y, 1e-5f);
        EXPECT_NEAR(fired[k].offset.z, e.offset.z, 1e-5f);
      }
    }
  }
}

TEST_F(PlayerEventsTest, UdrelL2FiresItsTwentyWinds) {
  build("udrel");
  run("udrel_l2", 0.0, 70);
  int winds = 0;
  for (const Fired& f : fired) winds += f.label == "udrelLWind 1" && f.animation == "udrel_l2";
  EXPECT_EQ(winds, 20);
}

TEST_F(PlayerEventsTest, TheKaopanSwingsSoundLightTwiceThenHeavy) {
  build("sotobaff");
  run("kaopan", 0.0, 30);
  std::vector<std::pair<std::string, int>> sounds;
  for (const Fired& f : fired)
    if (f.label.rfind("SE ", 0) == 0)
      sounds.push_back({f.label, int(std::lround(f.time * 30.0 + 1.0))});
  const std::vector<std::pair<std::string, int>> expected = {
      {SWING, 2}, {SWING, 12}, {GREATSWING, 22}};
  ASSERT_EQ(sounds.size(), expected.size());
  for (size_t k = 0; k < sounds.size(); ++k) {
    EXPECT_EQ(sounds[k].first, expected[k].first);
    EXPECT_NEAR(sounds[k].second, expected[k].second, 1);
  }
}

}  // namespace
